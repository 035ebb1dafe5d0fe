#pragma once
// The device-configuration pass-throughs that CClient forwards: decoder configuration, password.

#include <QString>

// The SDK's device-configuration calls as the controller makes them (CClient forwards its
// methods of the same names here). Any thread: the server calls run them on a worker.
namespace deviceconfig {

// Decoder configuration (type 12): index -1 for all outputs; a buffer smaller than the block
// (619,264 or 19,352 bytes) is refused with -52. The block is zeroed first; an answer of another
// length than the block fails with P_CLIENT_ERR_CONFIG_SIZE.
int getDecoderConfig(const QString& deviceId, int index, void* buffer, int bufferSize);
// A write the decoder leaves unanswered is followed by a read of the same block: when the
// decoder holds the bytes written, the write counts as made (0); otherwise the time-out
// (P_CLIENT_ERR_DEVICE_TIMEOUT) stands for an outcome nobody knows.
int setDecoderConfig(const QString& deviceId, int index, void* buffer, int bufferSize);
// The split record {mode, value} (type 13), the mode 1..7 from the window count.
int setDecoderConfig13(const QString& deviceId, int windowCount, int value);
int splitModeOf(int windowCount);
// P_Client_ModifyPassword with both texts in the wire code page; the copies are wiped after.
int modifyPassword(const QString& oldPassword, const QString& newPassword);

}  // namespace deviceconfig
