// Cruise lists of any shape as the CMS answers them: read as the PTZ processor reads the load
// answer (its fixed field, NUL-terminated), printed as a save sends them, stepped as the cruise
// thread steps them. Whatever was read must print, and the print must read back to the same
// cruises and points.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/xml/CruiseConfig.h"

namespace {

// The xml field of the CMS's cruise answer.
constexpr size_t kAnswerField = 7168;

// Prints into a buffer that grows until the text fits; any other result is a fault.
std::string Print(const XMLCruiseConfigParser& list) {
    for (int size = 1 << 12; size <= 1 << 24; size *= 4) {
        std::vector<char> out(static_cast<size_t>(size));
        int length = 0;
        const int rc = list.Print(out.data(), size, &length);
        if (rc == 0) {
            return std::string(out.data(), static_cast<size_t>(length));
        }
        if (rc != -102) {
            break;
        }
    }
    __builtin_trap();
}

// A value as it reads back from its print: the print is unsigned and the reading stops at the
// largest int, so a negative value comes back as that.
int Reread(int value) {
    return value >= 0 ? value : std::numeric_limits<int>::max();
}

// Every cruise with its points, as text, in list order, each value as it reads back. Each
// point read advances a cruise's point counter, so a list read back from a print has its
// counter ahead by its points: the counter is given as it stood before the points were read
// (`read` true) or as it is.
std::string Describe(XMLCruiseConfigParser& list, bool read) {
    std::string text;
    for (CruiseInfo* c = list.GetFirstCruise(); c != nullptr; c = list.GetNextCruise()) {
        const uint32_t counter = static_cast<uint32_t>(c->GetPointCounter()) -
                                 (read ? static_cast<uint32_t>(c->GetPointCount()) : 0u);
        text += std::to_string(Reread(c->GetId())) + " " + c->GetName() + " " +
                std::to_string(Reread(static_cast<int>(counter))) + ":";
        for (CruisePoint* p = c->GetFirstPoint(); p != nullptr; p = c->GetNextPoint()) {
            text += " " + std::to_string(Reread(p->GetId())) + "/" +
                    std::to_string(Reread(p->GetCode())) + "/" +
                    std::to_string(Reread(p->GetStay()));
        }
        text += "\n";
    }
    return text;
}

// The cruise thread's walk: the first point, then round the list twice.
void Step(XMLCruiseConfigParser& list) {
    for (CruiseInfo* c = list.GetFirstCruise(); c != nullptr; c = list.GetNextCruise()) {
        if (c->FirstPoint() == nullptr) {
            continue;
        }
        int code = 0;
        int stay = 0;
        for (int i = 0; i < 2 * c->GetPointCount() + 2 && c->NextStep(&code, &stay); ++i) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t n = size < kAnswerField - 1 ? size : kAnswerField - 1;
    std::vector<char> field(kAnswerField, '\0');
    std::memcpy(field.data(), data, n);

    XMLCruiseConfigParser list;
    list.Parse(field.data());
    const std::string printed = Print(list);
    XMLCruiseConfigParser back;
    if (back.Parse(printed.c_str()) != 0) {
        __builtin_trap();
    }
    // Character references may not come back byte for byte (line ends among them).
    if (printed.find("&#") == std::string::npos && Describe(back, true) != Describe(list, false)) {
        __builtin_trap();
    }
    Step(list);
    return 0;
}
