#pragma once
// Guard in front of TinyXML's recursive parser. TinyXML descends once per open element, so a
// hostile text of a few hundred kilobytes of "<a>" would exhaust the stack. ScanXmlNesting walks
// the text the way TinyXML splits it into markup (elements, end tags, comments, CDATA,
// declarations, unknown tags, quoted attribute values) and reports an upper bound of that
// descent; it also refuses texts on which TinyXML would stop abnormally or read past the end
// (an unterminated comment, CDATA section or quoted value), so that TinyXML only ever sees text
// that the scan has covered completely.

namespace xmlnesting {

// Deepest element nesting the documents of this system accept from outside.
constexpr int kMaxElementDepth = 128;

enum class ScanResult {
    kFine,     // TinyXML may parse it; *depth holds the bound
    kTooDeep,  // nesting beyond the limit
    kRefused,  // markup that TinyXML rejects or would over-read
};

// Scans the zero-terminated `text`; `depth` (may be null) receives the deepest nesting seen.
ScanResult ScanXmlNesting(const char* text, int limit = kMaxElementDepth, int* depth = nullptr);

}  // namespace xmlnesting
