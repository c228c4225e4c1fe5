// Cuts the iPad's byte stream into frames: a frame starts at a "{" (bytes before it are
// skipped) and ends at the first 0 byte. A frame is accepted when it is at least 6 bytes long,
// the "{" and the 0 included, and its last byte before the 0 is "}"; others are dropped
// without a word. A frame that grows past the bound is an overflow: the caller ends the link.
#pragma once

#include <QByteArray>
#include <cstddef>

namespace tamsel::cam {

inline constexpr std::size_t kMaxJsonFrameBytes = 64 * 1024;

class FrameAssembler {
public:
    enum class Result { NeedMore, Frame, Rejected, Overflow };

    explicit FrameAssembler(std::size_t maxFrameBytes = kMaxJsonFrameBytes) : max_(maxFrameBytes) {}

    // Takes bytes from data until a frame ends (or all are taken). *consumed gets the count
    // taken. With Frame, frame() holds the frame's text (without the 0 byte) until the next call.
    Result feed(const char* data, std::size_t size, std::size_t* consumed);

    const QByteArray& frame() const { return frame_; }
    // A frame has started and not yet ended.
    bool midFrame() const { return open_; }
    void reset();

private:
    std::size_t max_;
    bool open_ = false;
    QByteArray buffer_;
    QByteArray frame_;
};

}  // namespace tamsel::cam
