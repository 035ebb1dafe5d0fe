// The "rights" attribute of devices, decoders and servers.

#include <cstring>

#include "common/xml/OrganizationTree.h"
#include "common/xml/XmlText.h"

namespace {

// Parse ignores codes outside this inclusive range, and Format walks it upwards, so printed
// entries come out in code order whatever order they were read in.
constexpr int kFirstCode = 9001;
constexpr int kLastCode = 9010;

// A channel list reads numbers at most four characters at a time: when four are collected and
// another character arrives, the four are taken as one number and the arriving one is dropped.
void ParseChannelList(const char* begin, const char* end, CYQRights* rights, int code) {
    // Four characters plus the terminating zero that take() writes, so collected must never pass
    // 4.
    char number[5] = {};
    int collected = 0;
    auto take = [&] {
        number[collected] = '\0';
        const uint32_t channel = xmltext::ReadUInt32(number);
        // Tested while still unsigned, so a huge value cannot turn negative in the cast to int.
        if (channel >= 1 && channel <= CYQRights::kChannels)
            rights->SetChannel(code, static_cast<int>(channel));
        collected = 0;
    };
    for (const char* p = begin; p < end; ++p) {
        if (*p == ',') {
            // Empty pieces, as in "1,,2", add no number. After a cut they also occur: "00051,7"
            // takes 0005, drops the 1, then meets the comma with nothing collected.
            if (collected > 0)
                take();
        } else if (collected == 4) {
            take();
        } else {
            number[collected++] = *p;
        }
    }
    // The last number has no comma after it, so it is taken here.
    if (collected > 0)
        take();
}

}  // namespace

int CYQRights::FlagSlot(int code) {
    for (int i = 0; i < 10; ++i) {
        if (kFlagCodes[i] == code)
            return i;
    }
    return -1;
}

// Returns -1 for a code without a channel list; callers must test for it before indexing channels.
int CYQRights::ListSlot(int code) {
    for (int i = 0; i < 8; ++i) {
        if (kListCodes[i] == code)
            return i;
    }
    return -1;
}

bool CYQRights::Has(int code) const {
    const int slot = FlagSlot(code);
    return slot >= 0 && flags[slot] != 0;
}

// Channels count from 1 but are stored from 0, so channel 1 sits at index 0.
bool CYQRights::HasChannel(int code, int channel) const {
    const int slot = ListSlot(code);
    return slot >= 0 && channel >= 1 && channel <= kChannels && channels[slot][channel - 1] != 0;
}

void CYQRights::Set(int code) {
    const int slot = FlagSlot(code);
    if (slot >= 0)
        flags[slot] = 1;
}

// Leaves the code's flag alone. Format skips codes whose flag is unset, so Set must be called too
// for the channels to be printed.
void CYQRights::SetChannel(int code, int channel) {
    const int slot = ListSlot(code);
    if (slot >= 0 && channel >= 1 && channel <= kChannels)
        channels[slot][channel - 1] = 1;
}

// A union: rights are only added, never cleared.
void CYQRights::Merge(const CYQRights& other) {
    hasRights |= other.hasRights;
    for (int i = 0; i < 10; ++i) flags[i] |= other.flags[i];
    for (int i = 0; i < 8; ++i) {
        for (int c = 0; c < kChannels; ++c) channels[i][c] |= other.channels[i][c];
    }
}

void CYQRights::Parse(const char* text) {
    Parse(text, text ? std::strlen(text) : 0);
}

void CYQRights::Parse(const char* text, std::size_t length) {
    *this = CYQRights();
    if (!text)
        return;
    const char* const last = text + length;
    const char* entry = text;
    while (entry != last) {
        const void* dollar = std::memchr(entry, '$', static_cast<std::size_t>(last - entry));
        const char* end = dollar ? static_cast<const char*>(dollar) : last;
        if (end > entry) {
            // Any non-empty entry counts, even one whose code is then ignored.
            hasRights = 1;
            // The code is read from the entry itself, however long its text: the number stops
            // at ':' or '$' on its own.
            const uint32_t code =
                xmltext::ReadUInt32(entry, static_cast<std::size_t>(last - entry));
            if (code >= kFirstCode && code <= kLastCode) {
                const int c = static_cast<int>(code);
                Set(c);
                // The search stops at this entry's end; in "9001$9002:3" the colon must not be
                // credited to 9001.
                const void* colon = std::memchr(entry, ':', static_cast<std::size_t>(end - entry));
                if (colon && ListSlot(c) >= 0)
                    ParseChannelList(static_cast<const char*>(colon) + 1, end, this, c);
            }
        }
        // Steps over '$' but stays on last at the end, since the loop tests for equality and would
        // otherwise run past the text.
        entry = end != last ? end + 1 : end;
    }
}

std::string CYQRights::Format() const {
    std::string text;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        if (!Has(code))
            continue;
        if (!text.empty())
            text += '$';
        text += std::to_string(code);
        const int slot = ListSlot(code);
        if (slot < 0)
            continue;
        // Channels 1 and 5 print as ":1,5"; with none set, the code stands alone without a colon.
        char separator = ':';
        for (int ch = 1; ch <= kChannels; ++ch) {
            if (channels[slot][ch - 1]) {
                text += separator;
                text += std::to_string(ch);
                separator = ',';
            }
        }
    }
    return text;
}
