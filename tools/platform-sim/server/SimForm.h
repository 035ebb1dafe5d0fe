#pragma once
// Reading the form bodies that the simulated servers receive outside the message classes: the
// large uploads, whose pairs are followed by a payload that may hold any byte.

#include <map>
#include <string>

struct SimForm {
    std::map<std::string, std::string> pairs;  // the pairs before the payload
    std::string payload;                       // empty when the payload key is missing
};

// Splits "k1=v1&k2=v2&<payloadKey>=<payload>" (zero bytes after the payload are padding). The
// payload is cut to the number in the pair lengthKey when that is given and present, else at its
// first zero byte.
SimForm ReadLargeForm(const char* body, int length, const char* payloadKey,
                      const char* lengthKey = nullptr);
