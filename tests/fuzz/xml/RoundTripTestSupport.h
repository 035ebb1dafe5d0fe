#pragma once
// The round trip the server-fed documents' fuzz drivers check: a text of any shape, as the SDK
// hands a data block over (zero-terminated), is read; what was read must print, the print must
// read back without error, and its print must be the same text. Character references may not
// come back byte for byte (line ends among them), so texts holding "&#" are only read back.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fuzzxml {

// Prints into a buffer that grows until the text fits. False for any other refusal than "does
// not fit" when `refusalAllowed` says the document may refuse to print (its own code), else a
// fault.
template <class Doc, class Refusal>
bool PrintGrowing(Doc& doc, std::string* text, Refusal refusalAllowed) {
    for (int size = 1 << 12; size <= 1 << 26; size *= 4) {
        std::vector<char> out(static_cast<std::size_t>(size));
        int length = 0;
        const int rc = doc.Print(out.data(), size, &length);
        if (rc == 0) {
            text->assign(out.data(), static_cast<std::size_t>(length));
            return true;
        }
        if (rc != -102) {
            if (refusalAllowed(rc))
                return false;
            break;
        }
    }
    __builtin_trap();
}

template <class Doc, class Refusal>
void CheckRoundTrip(const uint8_t* data, std::size_t size, Refusal refusalAllowed) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Doc doc;
    doc.Parse(text.c_str());
    std::string printed;
    if (!PrintGrowing(doc, &printed, refusalAllowed))
        return;
    Doc back;
    if (back.Parse(printed.c_str()) != 0)
        __builtin_trap();
    std::string again;
    if (!PrintGrowing(back, &again, refusalAllowed))
        __builtin_trap();
    if (printed.find("&#") == std::string::npos && again != printed)
        __builtin_trap();
}

inline bool NoRefusal(int) {
    return false;
}

}  // namespace fuzzxml
