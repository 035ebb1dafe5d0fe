#include "platform/players/SourceBuffer.h"

#include <algorithm>
#include <cstring>

namespace sendral::players {

SourceBuffer::SourceBuffer(size_t capacity) : data_(capacity) {}

bool SourceBuffer::Write(const uint8_t* data, size_t length) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (length > data_.size() - size_) {
            return false;
        }
        size_t tail = (head_ + size_) % data_.size();
        size_t first = std::min(length, data_.size() - tail);
        std::memcpy(data_.data() + tail, data, first);
        std::memcpy(data_.data(), data + first, length - first);
        size_ += length;
        written_ += length;
    }
    readable_.notify_all();
    return true;
}

size_t SourceBuffer::ReadLocked(uint8_t* out, size_t length) {
    size_t n = std::min(length, size_);
    size_t first = std::min(n, data_.size() - head_);
    std::memcpy(out, data_.data() + head_, first);
    std::memcpy(out + first, data_.data(), n - first);
    head_ = (head_ + n) % data_.size();
    size_ -= n;
    return n;
}

size_t SourceBuffer::Read(uint8_t* out, size_t length) {
    std::unique_lock<std::mutex> lock(mutex_);
    readerWaiting_ = true;
    readable_.wait(lock, [&] { return aborted_ || size_ > 0; });
    readerWaiting_ = false;
    if (aborted_) {
        return 0;
    }
    return ReadLocked(out, length);
}

size_t SourceBuffer::TryRead(uint8_t* out, size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    return aborted_ ? 0 : ReadLocked(out, length);
}

void SourceBuffer::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    head_ = 0;
    size_ = 0;
}

void SourceBuffer::Abort() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        aborted_ = true;
    }
    readable_.notify_all();
}

void SourceBuffer::ClearAbort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = false;
}

size_t SourceBuffer::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
}

bool SourceBuffer::ReaderWaiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return readerWaiting_ && size_ == 0;
}

uint64_t SourceBuffer::TotalWritten() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

}  // namespace sendral::players
