#pragma once
// Finds the visitor of a directly reached recorder, logging in with the address, port, user and
// password of the device's organisation node when it has none yet.

#include <string>

class CDataStore;
class CDeviceVisitor;

// Results besides 0 (the visitor, with a reference for the caller, is in *out).
enum DeviceVisitorLookup : int {
    kVisitorUnknownDevice = 8,  // the device is not in the store's index
    kVisitorLoginFailed = 28,   // the recorder refused or did not answer the login
};

// Who may be logged in to when the manager has no visitor of the device yet.
enum class VisitorLogin {
    kMakerZeroOnly,  // only devices of maker code 0; others get no visitor (the usual lookup)
    kAnyMaker,       // every device (the live device path)
};

// Threads: any. The organisation lock is held only while the node's fields are copied, never
// across the login.
int GetDeviceVisitor(CDeviceVisitor** out, const std::string& deviceId, CDataStore& store,
                     VisitorLogin who = VisitorLogin::kMakerZeroOnly);
