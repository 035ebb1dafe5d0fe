#pragma once
// Direct device access as the library starts and clears it up: the device path of live video
// (IDeviceLiveAccess over the recorder visitors) and the recorder library.

// Installs the live device path and starts the recorder library (P_Client_Init).
void StartDeviceAccess();
// Cleans up the visitor table and deletes the manager; no serial callback runs afterwards. Call
// once every processor that uses the visitors has stopped (P_Client_ClearUp, after the core's
// UnInit). The live device path stays installed: a live processor that is deleted later still
// stops its streams through it.
void StopDeviceAccess();
