// Outline and route texts of any shape through the outline walk: it must stay within the text,
// hand out only points whose two number texts stand in the text as they are (never a byte of a
// delimiter in them), with polygon indices that never fall and never exceed the braces seen.
// The seeds also run as an ordinary test (test_map_page_script).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "client/services/map/script/OutlineWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text at exactly its size, so that any step past it is caught.
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    if (size) {
        std::memcpy(bytes.get(), data, size);
    }
    const std::string_view text(bytes.get(), size);
    size_t braces = 0;
    for (const char c : text) {
        braces += (c == '{' || c == '}') ? 1 : 0;
    }
    int lastPolygon = 0;
    for (const auto& point : outlinewalk::walk(text)) {
        if (point.polygon < lastPolygon || point.polygon < 0 ||
            static_cast<size_t>(point.polygon) > braces) {
            __builtin_trap();
        }
        lastPolygon = point.polygon;
        for (const std::string* number : {&point.first, &point.second}) {
            if (number->find_first_of("(),{}") != std::string::npos ||
                text.find(*number) == std::string_view::npos) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
