#pragma once
// The picture-map document's fetch from the SDK's data block 2, bounded and checked.

#include <functional>

namespace emapblock {

// The data block that holds the picture-map document.
constexpr int kEmapBlock = 2;
// The longest document taken from the SDK; a longer one is refused (16 MiB).
constexpr int kMaxDocumentBytes = 16 << 20;

// Reads the block as P_Client_GetDataInfo(kEmapBlock, buffer, size) does: a null buffer asks
// for the length, otherwise the bytes copied (0 when the buffer is too small).
using BlockReader = std::function<int(char* buffer, int size)>;
// Receives the zero-terminated document; the text is valid only during the call.
using DocumentSink = std::function<void(char* text)>;

// Asks the length, refuses one below 1 or above kMaxDocumentBytes, reads the block into a
// buffer of that length plus a zero byte and hands it to the sink only when the read returned
// exactly that length (the block can change between the two calls). 1 when the sink got a
// document, else 0.
int fetch(const BlockReader& read, const DocumentSink& deliver);

}  // namespace emapblock
