#pragma once
// Media-address and device-code helpers shared by the server modules, the data store and the
// media sessions.

#include <cstddef>
#include <cstdint>

// A dotted IPv4 address for a server given by address or name (the first address of the name's
// lookup; a dotted address is taken as it is, and out may be name itself); false when the name is
// empty or does not resolve, and out is then left as it was.
bool ResolveIPv4(const char* name, char* out, size_t size);

// Host of a media URL: at most 64 characters.
constexpr size_t kUrlHostMax = 64;

// Takes "scheme://host:port/..." apart. host (hostSize bytes, zeroed and terminated here)
// receives the text between "//" and the next ":", port the decimal value between that ":" and
// the next "/". 0, or -1 without "//", -2 without ":" or with a host longer than 64 characters
// (or than hostSize - 1), -3 without "/" after the port or with more than 10 port characters.
int ParseUrlHostPort(char* host, size_t hostSize, const char* url, int* port);

// Splits "first|second": the part before the first "|" goes to first (zeroed beforehand), the
// part after it to second. Without "|" the whole text goes to first and second is left as it
// was. Both outputs are cut to their size and terminated.
void SplitAlternateAddress(char* first, size_t firstSize, const char* text, char* second,
                           size_t secondSize);

// Whether a media URL handed out by the CMS may go into RTSP request lines: not empty, no
// control characters and no blanks.
bool IsCleanMediaUrl(const char* url);

// Vendor code from a device's manufacturer text: "xiongmai" 0, "hik" 2, "weiqian" 3 (any case);
// otherwise the text's decimal value when it is 0..3, else 0.
int32_t VendorCodeFromText(const char* text);

// Device kind from a device's type text: "device.type.IPC" 1, "device.type.NVS" 2,
// "device.type.MCD" 3 (any case); otherwise the text's decimal value when it is 1..3, else 0.
int32_t DeviceTypeFromText(const char* text);

// The recorder's PTZ code for an interface PTZ command (1..14); -1 for any other command.
int32_t PtzApiToDeviceCode(int32_t command);
