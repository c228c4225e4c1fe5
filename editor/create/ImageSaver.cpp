#include "editor/create/ImageSaver.h"

#include "common/JobPool.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QThread>

#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>

#include <png.h>
#include <zlib.h>

namespace tamsel::editor {

namespace {

void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    try {
        out->append(reinterpret_cast<const char*>(data), qsizetype(length));
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flushNothing(png_structp) {}

}  // namespace

QByteArray EncodePng(const QImage& source) {
    // Screens are mostly transparent or flat: each row as the difference to its left
    // neighbour and fast run-length deflate is several times quicker than the adaptive
    // filters at the default level, for files about as small.
    const bool premultiplied = source.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage image = source.format() == QImage::Format_ARGB32 || premultiplied
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return {};
    QByteArray out;
    const QByteArray clearRow(qsizetype(image.width()) * 4, '\0');
    QImage straightRow;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendPngBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    // QImage's ARGB32 lies in memory as B, G, R, A on little-endian machines, A, R, G, B
    // on big-endian ones.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        png_set_bgr(png);
    else
        png_set_swap_alpha(png);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        // Straight alpha for the file; a clear row is the same in both forms.
        if (premultiplied && std::memcmp(line, clearRow.constData(), size_t(clearRow.size())) != 0) {
            straightRow = QImage(line, image.width(), 1, image.bytesPerLine(), QImage::Format_ARGB32_Premultiplied)
                              .convertToFormat(QImage::Format_ARGB32);
            line = straightRow.constBits();
        }
        png_write_row(png, const_cast<png_bytep>(reinterpret_cast<const png_byte*>(line)));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

QByteArray EncodeImage(const QImage& image, const char* format, int quality) {
    if (std::strcmp(format, "png") == 0) return EncodePng(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image)) return {};
    return bytes;
}

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool ok = file.write(bytes) == bytes.size();
    return file.flush() && ok;
}

}  // namespace

struct ImageSaver::State {
    struct Image {
        QImage image;
        QStringList paths;
        const char* format;
        int quality;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Image> waiting;  // queued, not begun
    int encoding = 0;           // begun, not written yet
    int encoders = 0;           // jobs on the pool that take waiting images (queued or running)
    int written = 0;
    QString firstFailure;

    // Encodes and writes the first waiting image (lock held on entry and on return).
    void saveNext(std::unique_lock<std::mutex>& held) {
        QString failed;
        int done = 0;
        {
            const Image next = std::move(waiting.front());
            waiting.pop_front();
            ++encoding;
            held.unlock();
            const QByteArray bytes = EncodeImage(next.image, next.format, next.quality);
            for (const QString& path : next.paths) {
                if (bytes.isEmpty() || !writeBytes(path, bytes)) {
                    if (failed.isEmpty()) failed = path;
                } else {
                    ++done;
                }
            }
        }  // the image and its bytes go before its place counts as free
        held.lock();
        written += done;
        if (!failed.isEmpty() && firstFailure.isEmpty()) firstFailure = failed;
        --encoding;
        changed.notify_all();
    }
};

ImageSaver::ImageSaver(int threads)
    : state_(std::make_shared<State>()), threads_(threads > 0 ? threads : std::max(1, QThread::idealThreadCount())) {
    // A few screens wait at most: each holds a full-screen canvas, and fresh memory for
    // further canvases costs more than the encoders gain from a longer queue.
    maxPending_ = std::min(threads_, 4) + 1;
}

ImageSaver::~ImageSaver() { Finish(); }

void ImageSaver::SavePng(const QImage& image, const QStringList& paths) { queue(image, paths, "png", -1); }

void ImageSaver::SaveJpeg(const QImage& image, const QString& path, int quality) {
    queue(image, {path}, "jpeg", quality);
}

void ImageSaver::queue(const QImage& image, const QStringList& paths, const char* format, int quality) {
    State& s = *state_;
    std::unique_lock<std::mutex> held(s.lock);
    while (int(s.waiting.size()) + s.encoding >= maxPending_) {
        // Nothing moves: the pool has no thread free for the images, so this thread takes one.
        if (s.encoding == 0)
            s.saveNext(held);
        else
            s.changed.wait(held);
    }
    // The copy shares the pixels until the caller draws again; the caller's next drawing
    // detaches its own image, never this one.
    s.waiting.push_back({image, paths, format, quality});
    if (s.encoders >= threads_) return;
    ++s.encoders;
    try {
        JobPool::shared().run([state = state_] {
            std::unique_lock<std::mutex> held(state->lock);
            while (!state->waiting.empty()) state->saveNext(held);
            --state->encoders;
        });
    } catch (const std::system_error&) {
        --s.encoders;  // this thread writes the image itself when it next waits
    }
}

QString ImageSaver::Finish() {
    State& s = *state_;
    std::unique_lock<std::mutex> held(s.lock);
    for (;;) {
        if (!s.waiting.empty())
            s.saveNext(held);  // nothing else to do here meanwhile
        else if (s.encoding > 0)
            s.changed.wait(held);
        else
            return s.firstFailure;
    }
}

int ImageSaver::written() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->written;
}

}  // namespace tamsel::editor
