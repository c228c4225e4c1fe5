/*
 * Cuts a byte stream into frames that start at '{' and end at a 0 byte. feed works on one chunk
 * and reports through *consumed how far it read, so the caller feeds the rest of the chunk again.
 * A partial frame is kept in buffer_ across calls while open_ is set.
 */
#include "cam/link/FrameAssembler.h"

#include <cstring>

namespace tamsel::cam {

void FrameAssembler::reset() {
    open_ = false;
    buffer_.clear();
    frame_.clear();
}

FrameAssembler::Result FrameAssembler::feed(const char* data, std::size_t size, std::size_t* consumed) {
    frame_.clear();
    std::size_t at = 0;
    if (!open_) {
        // With no frame open, bytes before the first '{' are skipped, and a chunk without one is
        // consumed whole.
        const void* brace = size ? std::memchr(data, '{', size) : nullptr;
        if (!brace) {
            *consumed = size;
            return Result::NeedMore;
        }
        at = std::size_t(static_cast<const char*>(brace) - data);
        open_ = true;
        buffer_.clear();
    }
    const void* nul = std::memchr(data + at, '\0', size - at);
    const std::size_t end = nul ? std::size_t(static_cast<const char*>(nul) - data) : size;
    // The frame's length so far, the 0 byte included when it has come.
    const std::size_t length = std::size_t(buffer_.size()) + (end - at) + (nul ? 1 : 0);
    // On overflow the partial frame is dropped and reading resumes after its 0 byte, or after the
    // chunk if that byte has not come yet.
    if (length > max_) {
        *consumed = nul ? end + 1 : size;
        reset();
        return Result::Overflow;
    }
    buffer_.append(data + at, qsizetype(end - at));
    if (!nul) {
        *consumed = size;
        return Result::NeedMore;
    }
    *consumed = end + 1;
    open_ = false;
    // Needs at least five bytes before the 0 byte and a closing '}': "{a:1}" is accepted, while
    // "{}" is rejected.
    const bool accepted = buffer_.size() + 1 >= 6 && buffer_.endsWith('}');
    if (accepted) frame_.swap(buffer_);
    buffer_.clear();
    return accepted ? Result::Frame : Result::Rejected;
}

}  // namespace tamsel::cam
