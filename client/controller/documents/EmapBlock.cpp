// The picture-map document's fetch: length, bounded buffer, and the same-length check.

#include "client/controller/documents/EmapBlock.h"

#include <vector>

namespace emapblock {

int fetch(const BlockReader& read, const DocumentSink& deliver) {
    const int length = read(nullptr, 0);
    if (length < 1 || length > kMaxDocumentBytes) {
        return 0;
    }
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    if (read(text.data(), length) != length) {
        return 0;
    }
    deliver(text.data());
    return 1;
}

}  // namespace emapblock
