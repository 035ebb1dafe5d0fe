// Reads a large upload's form pairs and the payload that follows them.

#include "tools/platform-sim/server/SimForm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Walks the body from pair to pair until one starts with the payload key, then takes the rest as
// payload, so '&' and '=' inside it do no harm. Keys and values are stored as they came, without
// URL decoding.
SimForm ReadLargeForm(const char* body, int length, const char* payloadKey, const char* lengthKey) {
    SimForm form;
    if (body == nullptr || length <= 0) {
        return form;
    }
    const std::string text(body, static_cast<size_t>(length));
    const std::string payloadStart = std::string(payloadKey) + "=";
    size_t pos = 0;
    while (pos < text.size()) {
        if (text.compare(pos, payloadStart.size(), payloadStart) == 0) {
            std::string payload = text.substr(pos + payloadStart.size());
            // The length pair counts only when it stands before the payload: "n=3&data=abcdef"
            // gives "abc".
            auto declared = lengthKey ? form.pairs.find(lengthKey) : form.pairs.end();
            if (declared != form.pairs.end()) {
                size_t n = std::strtoul(declared->second.c_str(), nullptr, 10);
                // A declared length beyond the received bytes keeps what there is.
                payload.resize(std::min(n, payload.size()));
            } else {
                payload.resize(strnlen(payload.c_str(), payload.size()));
            }
            form.payload = std::move(payload);
            break;
        }
        size_t end = text.find('&', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string token = text.substr(pos, end - pos);
        const size_t eq = token.find('=');
        if (eq != std::string::npos) {
            // A repeated key keeps its last value; a token without '=' is skipped.
            form.pairs[token.substr(0, eq)] = token.substr(eq + 1);
        }
        pos = end + 1;
    }
    return form;
}
