#pragma once
// A mail as an SMTP test server received it, split into its header lines and its body.

#include <string>
#include <vector>

namespace sendral::test {

// Splits a received message's content into its header lines (unfolded) and its body.
struct ReceivedParts {
    std::vector<std::string> headers;  // "Name: value", in order
    std::string body;
    // The value of the first header of that name (case-insensitive), or "" with *found false.
    std::string header(const std::string& name, bool* found = nullptr) const;
    int count(const std::string& name) const;
};
ReceivedParts SplitMessage(const std::string& content);

}  // namespace sendral::test
