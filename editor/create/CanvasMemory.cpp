/*
 * Builds QImage canvases on an anonymous private mapping, which starts zeroed and is sized in
 * whole 2 MiB pages advised for huge pages. The image's cleanup callback unmaps it; when mapping
 * fails, an ordinary zero-filled QImage is returned instead.
 */
#include "editor/create/CanvasMemory.h"

#include <sys/mman.h>

#include <cstddef>

namespace tamsel::editor {

namespace {

struct Mapping {
    void* address;
    size_t length;
};

void unmap(void* info) {
    auto* m = static_cast<Mapping*>(info);
    ::munmap(m->address, m->length);
    delete m;
}

}  // namespace

QImage NewCanvasImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0) return {};
    const size_t bytesPerLine = size_t(width) * 4;
    const size_t largePage = size_t(2) << 20;
    // Rounds up to whole 2 MiB pages: 1000 x 1000 needs 4,000,000 bytes, giving 4,194,304.
    const size_t length = (bytesPerLine * size_t(height) + largePage - 1) / largePage * largePage;
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) {
        QImage image(width, height, format);
        image.fill(0);
        return image;
    }
    ::madvise(address, length, MADV_HUGEPAGE);
    // Once no copy of the image uses the buffer, QImage calls unmap with the new Mapping, freeing
    // both.
    return QImage(static_cast<uchar*>(address), width, height, qsizetype(bytesPerLine), format, unmap,
                  new Mapping{address, length});
}

}  // namespace tamsel::editor
