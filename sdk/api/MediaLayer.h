#pragma once
// The media layer as the library's start and clear-up install it: the parts the core reaches
// media through (its processors and direct device access), the recorder library and the shared
// decode channels. Tests may put stand-in parts in place of the whole media layer.

class IMediaParts;

namespace medialayer {

// Threads: the start and stop functions run under the library's start and clear-up lock, in
// the order P_Client_Init and P_Client_ClearUp call them.

// Before the core is created: starts direct device access and returns the parts to give the
// core. With stand-ins set, starts nothing of the media layer and returns them.
IMediaParts* Start();
// Once the core runs: creates the shared decode channels (not with stand-ins).
void StartDecoding();
// Right after the core's UnInit, when every processor that uses a recorder visitor has stopped:
// ends direct device access.
void StopDeviceAccess();
// Last step of the clear-up: destroys the shared decode channels.
void StopDecoding();

// Stand-in parts that every following start gives its core instead of the media layer (null:
// the media layer again). Set them while the library is cleared up; the object must outlive
// every core given it.
void UseStandIns(IMediaParts* parts);

}  // namespace medialayer
