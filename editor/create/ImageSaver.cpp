#include "editor/create/ImageSaver.h"

#include "common/JobPool.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QThread>

#include <csetjmp>
#include <cstring>
#include <new>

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

// The saver's own instance of the blocking-job pool, not the programs' shared one: its thread
// count is the number of encoders asked for, whatever other jobs hold the shared pool's threads.
ImageSaver::ImageSaver(int threads)
    : pool_(std::make_unique<JobPool>(threads > 0 ? threads : std::max(1, QThread::idealThreadCount()))) {
    const int n = pool_->maxThreads();
    // A few screens wait at most: each holds a full-screen canvas, and fresh memory for
    // further canvases costs more than the encoders gain from a longer queue.
    maxPending_ = std::min(n, 4) + 1;
}

ImageSaver::~ImageSaver() {
    Finish();
    pool_.reset();  // its threads end before the lock they last touched goes
}

void ImageSaver::SavePng(const QImage& image, const QStringList& paths) { queue(image, paths, "png", -1); }

void ImageSaver::SaveJpeg(const QImage& image, const QString& path, int quality) {
    queue(image, {path}, "jpeg", quality);
}

void ImageSaver::queue(const QImage& image, const QStringList& paths, const char* format, int quality) {
    {
        std::unique_lock<std::mutex> g(lock_);
        changed_.wait(g, [this] { return pending_ < maxPending_; });
        ++pending_;
    }
    // The copy shares the pixels until the caller draws again; the caller's next drawing
    // detaches its own image, never this one.
    const QImage copy = image;
    pool_->run([this, copy, paths, format, quality] {
        const QByteArray bytes = EncodeImage(copy, format, quality);
        QString failed;
        int done = 0;
        for (const QString& path : paths) {
            if (bytes.isEmpty() || !writeBytes(path, bytes)) {
                if (failed.isEmpty()) failed = path;
            } else {
                ++done;
            }
        }
        std::lock_guard<std::mutex> g(lock_);
        written_ += done;
        if (!failed.isEmpty() && firstFailure_.isEmpty()) firstFailure_ = failed;
        --pending_;
        changed_.notify_all();
    });
}

QString ImageSaver::Finish() {
    std::unique_lock<std::mutex> g(lock_);
    changed_.wait(g, [this] { return pending_ == 0; });
    return firstFailure_;
}

int ImageSaver::written() const {
    std::lock_guard<std::mutex> g(lock_);
    return written_;
}

}  // namespace tamsel::editor
