// Splitting a message as an SMTP server received it into its headers and its body.

#include "tests/support/ReceivedMail.h"

#include <algorithm>
#include <cctype>

namespace sendral::test {

namespace {

// Cuts received content into header lines and a body, then looks headers up by name. SplitMessage
// fills the parts; header and count scan its lines in order, comparing upper-cased text so that
// letter case does not matter. A name that is absent gives an empty value or a count of zero.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

std::string ReceivedParts::header(const std::string& name, bool* found) const {
    // The colon keeps a name from matching a longer one: "TO:" does not equal "TOP", the start of
    // "Topic: x".
    const std::string wanted = upper(name) + ":";
    for (const std::string& line : headers) {
        if (upper(line.substr(0, wanted.size())) == wanted) {
            if (found) {
                *found = true;
            }
            size_t start = wanted.size();
            while (start < line.size() && line[start] == ' ') {
                ++start;
            }
            return line.substr(start);
        }
    }
    if (found) {
        *found = false;
    }
    return {};
}

int ReceivedParts::count(const std::string& name) const {
    const std::string wanted = upper(name) + ":";
    return static_cast<int>(std::count_if(
        headers.begin(), headers.end(),
        [&](const std::string& l) { return upper(l.substr(0, wanted.size())) == wanted; }));
}

ReceivedParts SplitMessage(const std::string& content) {
    ReceivedParts parts;
    size_t at = 0;
    while (at < content.size()) {
        const size_t end = content.find("\r\n", at);
        const std::string line =
            content.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? content.size() : end + 2;
        // The first empty line ends the headers: in "A: 1\r\n\r\nhi" it is found at 6, and the
        // body starts at 8.
        if (line.empty()) {
            parts.body = content.substr(at);
            return parts;
        }
        // A folded line keeps its leading blank, so "Subject: a" and " b" join as "Subject: a b".
        if ((line[0] == ' ' || line[0] == '\t') && !parts.headers.empty()) {
            parts.headers.back() += line;  // unfolded
        } else {
            parts.headers.push_back(line);
        }
    }
    return parts;
}

}  // namespace sendral::test
