// Reading media URLs and alternate addresses, and the device and PTZ codes of texts and commands.

#include "sdk/core/servers/AddressHelpers.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdk/protocol/base/FieldText.h"

namespace {

// Decimal value of a text with C atoi rules (blanks, sign, digits), clamped to the int range.
long DecimalValue(const char* text) {
    // Null and text without a leading number both give 0, so callers cannot tell them from a real
    // "0". Where long is wider than int, a value outside the int range also becomes 0, not the
    // nearest limit.
    if (!text) {
        return 0;
    }
    long v = strtol(text, nullptr, 10);
    if (v > INT_MAX || v < INT_MIN) {
        return 0;
    }
    return v;
}

struct NamedCode {
    const char* name;
    int32_t code;
};

// Names are tried first, ignoring case, then the text is read as a number and accepted only from
// low to high. Null, unknown and out-of-range texts all give 0.
int32_t CodeFromText(const char* text, const NamedCode* names, size_t count, long low, long high) {
    if (!text) {
        return 0;
    }
    for (size_t i = 0; i < count; ++i) {
        if (strcasecmp(text, names[i].name) == 0) {
            return names[i].code;
        }
    }
    long v = DecimalValue(text);
    return (v >= low && v <= high) ? static_cast<int32_t>(v) : 0;
}

}  // namespace

int ParseUrlHostPort(char* host, size_t hostSize, const char* url, int* port) {
    if (!host || hostSize == 0 || !url || !port) {
        return -1;
    }
    memset(host, 0, hostSize);
    const char* slashes = strstr(url, "//");
    if (!slashes) {
        return -1;
    }
    const char* hostStart = slashes + 2;
    const char* colon = strchr(hostStart, ':');
    // One byte of the buffer is kept back for the terminator: the copy below adds none and relies
    // on the zeroed buffer.
    size_t hostLimit = hostSize - 1 < kUrlHostMax ? hostSize - 1 : kUrlHostMax;
    if (!colon || static_cast<size_t>(colon - hostStart) > hostLimit) {
        return -2;
    }
    const char* portStart = colon + 1;
    const char* slash = strchr(portStart, '/');
    if (!slash || slash - portStart > 10) {
        return -3;
    }
    memcpy(host, hostStart, static_cast<size_t>(colon - hostStart));
    uint32_t value = 0;
    // Stops at the first character that is not a digit, so "554x/" gives 554 and an empty port
    // gives 0.
    for (const char* p = portStart; p < slash && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    }
    *port = static_cast<int>(value);
    return 0;
}

// "a|b" fills first with "a" and second with "b". Without a bar, or with null text, second is left
// as it was, so the caller must set it beforehand.
void SplitAlternateAddress(char* first, size_t firstSize, const char* text, char* second,
                           size_t secondSize) {
    if (!text) {
        fieldtext::CutToFitZeroed(first, firstSize, nullptr);
        return;
    }
    const char* bar = strchr(text, '|');
    if (!bar) {
        fieldtext::CutToFitZeroed(first, firstSize, text);
        return;
    }
    fieldtext::CutToFitZeroed(first, firstSize, text, static_cast<size_t>(bar - text));
    fieldtext::CutToFitZeroed(second, secondSize, bar + 1);
}

// Unknown text gives 0, the same code as the first name; "2" and "HIK" both give 2.
int32_t VendorCodeFromText(const char* text) {
    static const NamedCode kVendors[] = {{"xiongmai", 0}, {"hik", 2}, {"weiqian", 3}};
    return CodeFromText(text, kVendors, 3, 0, 3);
}

// The accepted numbers start at 1, so 0 means that the type was not recognised.
int32_t DeviceTypeFromText(const char* text) {
    static const NamedCode kTypes[] = {
        {"device.type.IPC", 1}, {"device.type.NVS", 2}, {"device.type.MCD", 3}};
    return CodeFromText(text, kTypes, 3, 1, 3);
}

bool IsCleanMediaUrl(const char* url) {
    if (url == nullptr || *url == '\0') {
        return false;
    }
    // Read as unsigned, since bytes from 0x80 up would be negative in a signed char and fail the
    // test as if they were control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p; ++p) {
        if (*p <= 0x20 || *p == 0x7F) {
            return false;
        }
    }
    return true;
}

// Commands 1 to 8 shift down by one, to 0 to 7. From 9 on the order differs, hence the table: 12
// is index 3 and gives 9. Anything else gives -1.
int32_t PtzApiToDeviceCode(int32_t command) {
    // Commands 9..14: zoom, focus and iris in the interface's order, the recorder's codes.
    static const int32_t kZoomFocusIris[] = {8, 10, 12, 9, 11, 13};
    if (command >= 1 && command <= 8) {
        return command - 1;
    }
    if (command >= 9 && command <= 14) {
        return kZoomFocusIris[command - 9];
    }
    return -1;
}

// A dotted address is accepted as it stands, without a lookup; any other name goes to the
// resolver, which may block. On failure out is not written.
bool ResolveIPv4(const char* name, char* out, size_t size) {
    if (name == nullptr || name[0] == '\0' || size == 0) {
        return false;
    }
    in_addr address{};
    if (inet_pton(AF_INET, name, &address) == 1) {
        // A caller may pass the same buffer for both; snprintf must not copy a string onto itself,
        // and the text is already in place.
        if (out != name) {
            std::snprintf(out, size, "%s", name);
        }
        return true;
    }
    addrinfo hints{};
    // Restricting the family to IPv4 is what makes the sockaddr_in cast below valid. Only the
    // first address found is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    char text[INET_ADDRSTRLEN] = {};
    const bool ok = inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    if (ok) {
        std::snprintf(out, size, "%s", text);
    }
    return ok;
}
