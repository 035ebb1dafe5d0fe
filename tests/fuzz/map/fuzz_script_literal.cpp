// Any text through the map page's quoting: it must come back unchanged through a JSON string
// reader of the tests' own, as one literal with no raw line break, control character, U+2028,
// U+2029 or "</"; a call with two such texts must read back as exactly its two arguments. The
// seeds also run as an ordinary test (test_map_page_script).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "client/services/map/script/MapPageScript.h"
#include "tests/client/services/map/ScriptLiteralTestSupport.h"

namespace {

bool SafeForScript(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c == '<' && i + 1 < text.size() && text[i + 1] == '/')
            return false;
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string quoted = mappagescript::literal(text);
    if (!SafeForScript(quoted)) {
        __builtin_trap();
    }
    const auto back = sendral::test::ReadWholeJsonString(quoted);
    if (!back || *back != text) {
        __builtin_trap();
    }

    // Two arguments, split at the first zero byte (or the whole text and nothing), in one call.
    const size_t cut = std::min(text.find('\0'), text.size());
    const std::string second = cut < text.size() ? text.substr(cut + 1) : std::string();
    const std::string script = mappagescript::drawPolygon(7, 0, text.substr(0, cut), second);
    const std::string head = "drawPolygon(\"7\",\"0\",";
    if (script.compare(0, head.size(), head) != 0 || script.back() != ')' ||
        !SafeForScript(script)) {
        __builtin_trap();
    }
    size_t pos = head.size();
    const auto a = sendral::test::ReadJsonString(script, pos);
    if (!a || *a != text.substr(0, cut) || pos >= script.size() || script[pos] != ',') {
        __builtin_trap();
    }
    ++pos;
    const auto b = sendral::test::ReadJsonString(script, pos);
    if (!b || *b != second || pos + 1 != script.size()) {
        __builtin_trap();
    }
    return 0;
}
