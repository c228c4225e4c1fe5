/*
 * Grabs one preview frame of a movie file through FFmpeg, using a single process-wide reader
 * (format context, decoder and stream index) that every function locks through one recursive
 * mutex. OpenVideoFile releases any earlier reader, opens the file, reads its stream info and
 * calls SelectVideoStream. SelectVideoStream opens a decoder for the first video stream and stores
 * its format in the process-wide record that CurrentVideoFormat returns. GetVideoFrameBitmap then
 * seeks, decodes up to the requested time and scales that frame into an RGB32 QImage.
 * GetMoviePreviewFrame chains these for one path, turning the position word into a time taken from
 * the duration.
 */
#include "common/MoviePreview.h"

#include "common/Helpers.h"

#include <QFile>

#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace tamsel {

namespace {

// The open file, its decoder and the index of the chosen video stream, where -1 means no stream is
// chosen.
struct Reader {
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    int stream = -1;
};

// Recursive because the public functions call one another while holding it (OpenVideoFile calls
// SelectVideoStream, which calls GetVideoFormat; GetMoviePreviewFrame calls several of them), and
// a plain mutex would block on the inner lock.
std::recursive_mutex& readerMutex() {
    static std::recursive_mutex m;
    return m;
}

Reader& reader() {
    static Reader r;
    return r;
}

// The format SelectVideoStream last stored; releaseReader does not reset it, so CurrentVideoFormat
// still returns it after the file is closed.
VideoFormat& processFormat() {
    static VideoFormat f;
    return f;
}

// The decoder is freed before the input is closed; both FFmpeg calls set their pointer to null, so
// a second release finds nothing left to free.
void releaseReader() {
    Reader& r = reader();
    if (r.decoder) avcodec_free_context(&r.decoder);
    if (r.format) avformat_close_input(&r.format);
    r.stream = -1;
}

// a*b/c rounded to the nearest integer, or -1 when c is 0; e.g. mulDiv(720, 4, 3) = (2880 + 1) / 3
// = 960.
qint64 mulDiv(qint64 a, qint64 b, qint64 c) {
    if (c == 0) return -1;
    return (a * b + c / 2) / c;
}

// A time base of 1/10,000,000 s, which is the 100-ns unit of every public time.
constexpr AVRational kHundredNs{1, 10000000};

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

}  // namespace

// A ratio above 1 widens the rect and a ratio below 1 makes it taller; the result always starts at
// 0,0. E.g. 720x480 with 4:3 sets right to 960 - 1, giving a rect 960 wide; with 3:4 it sets
// bottom to mulDiv(480, 4, 3) - 1 = 639.
QRect CorrectAspectRatio(const QRect& rect, int numerator, int denominator) {
    QRect r(0, 0, rect.width(), rect.height());
    if (numerator <= 0 || denominator <= 0 || numerator == denominator) return r;
    if (numerator > denominator)
        r.setRight(int(mulDiv(rect.width(), numerator, denominator)) - 1);
    else
        r.setBottom(int(mulDiv(rect.height(), denominator, numerator)) - 1);
    return r;
}

int GetVideoFormat(VideoFormat* format) {
    std::lock_guard lock(readerMutex());
    const Reader& r = reader();
    if (!r.format || !r.decoder || r.stream < 0) return kVideoNotInitialized;
    const AVStream* st = r.format->streams[r.stream];
    // The opened decoder's size is preferred; the container's parameters fill in while the decoder
    // still reports 0.
    const int w = r.decoder->width ? r.decoder->width : st->codecpar->width;
    const int h = r.decoder->height ? r.decoder->height : st->codecpar->height;
    if (w <= 0 || h <= 0) return kVideoUnexpected;
    VideoFormat f;
    f.width = quint32(w);
    f.height = quint32(h);
    f.topDown = true;  // frames are converted top-down
    // The stream's sample aspect ratio is preferred, and the codec parameters' ratio is used when
    // the stream has none; a missing or square ratio keeps the coded size.
    AVRational sar = st->sample_aspect_ratio.num ? st->sample_aspect_ratio : st->codecpar->sample_aspect_ratio;
    if (sar.num <= 0 || sar.den <= 0 || sar.num == sar.den)
        f.pictureRect = QRect(0, 0, w, h);
    else
        f.pictureRect = CorrectAspectRatio(QRect(0, 0, w, h), sar.num, sar.den);
    if (format) *format = f;
    return 0;
}

VideoFormat CurrentVideoFormat() {
    std::lock_guard lock(readerMutex());
    return processFormat();
}

int SelectVideoStream() {
    std::lock_guard lock(readerMutex());
    Reader& r = reader();
    if (!r.format) return kVideoNotInitialized;
    r.stream = -1;
    for (unsigned i = 0; i < r.format->nb_streams; ++i)
        if (r.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            r.stream = int(i);
            break;
        }
    if (r.stream < 0) return AVERROR_STREAM_NOT_FOUND;
    const AVStream* st = r.format->streams[r.stream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return AVERROR_DECODER_NOT_FOUND;
    // A decoder left from an earlier selection is freed before the new one is allocated.
    if (r.decoder) avcodec_free_context(&r.decoder);
    r.decoder = avcodec_alloc_context3(codec);
    if (!r.decoder) return AVERROR(ENOMEM);
    int rc = avcodec_parameters_to_context(r.decoder, st->codecpar);
    if (rc < 0) return rc;
    r.decoder->thread_count = 1;
    rc = avcodec_open2(r.decoder, codec, nullptr);
    if (rc < 0) return rc;
    // The process-wide format is refreshed only after the decoder has opened.
    return GetVideoFormat(&processFormat());
}

int OpenVideoFile(const QString& path) {
    std::lock_guard lock(readerMutex());
    // Any earlier file is released first, so an empty path leaves no reader open.
    releaseReader();
    if (path.isEmpty()) return AVERROR(ENOENT);
    av_log_set_level(AV_LOG_QUIET);
    Reader& r = reader();
    const QByteArray local = QFile::encodeName(path);
    int rc = avformat_open_input(&r.format, local.constData(), nullptr, nullptr);
    if (rc < 0) {
        // FFmpeg frees the context of a failed open itself, so only the pointer is cleared here.
        r.format = nullptr;
        return rc;
    }
    rc = avformat_find_stream_info(r.format, nullptr);
    if (rc < 0) {
        releaseReader();
        return rc;
    }
    rc = SelectVideoStream();
    if (rc < 0) releaseReader();
    return rc;
}

void CloseVideoFile() {
    std::lock_guard lock(readerMutex());
    releaseReader();
}

int GetVideoDuration(qint64* duration) {
    std::lock_guard lock(readerMutex());
    const Reader& r = reader();
    if (!r.format) return kVideoNotInitialized;
    qint64 d = AV_NOPTS_VALUE;
    // The container duration, in microseconds, is preferred; e.g. 2,000,000 µs becomes 20,000,000
    // units. A missing or non-positive value falls back to the video stream's duration in that
    // stream's own time base.
    if (r.format->duration != AV_NOPTS_VALUE && r.format->duration > 0)
        d = av_rescale_q(r.format->duration, AV_TIME_BASE_Q, kHundredNs);
    else if (r.stream >= 0 && r.format->streams[r.stream]->duration != AV_NOPTS_VALUE)
        d = av_rescale_q(r.format->streams[r.stream]->duration, r.format->streams[r.stream]->time_base, kHundredNs);
    if (d == AV_NOPTS_VALUE) return AVERROR(ENODATA);
    if (duration) *duration = d;
    return 0;
}

int CanSeekVideo(bool* canSeek) {
    std::lock_guard lock(readerMutex());
    const Reader& r = reader();
    if (!r.format) return kVideoNotInitialized;
    // The file counts as seekable only when its I/O context supports ordinary seeks; with no I/O
    // context the answer is false.
    if (canSeek) *canSeek = r.format->pb && (r.format->pb->seekable & AVIO_SEEKABLE_NORMAL);
    return 0;
}

int GetVideoFrameBitmap(qint64 position, QImage* image, int maxWidth, int maxHeight, int* width, int* height) {
    std::lock_guard lock(readerMutex());
    // The image is cleared first, so every failing return leaves a null image.
    if (image) *image = QImage();
    bool seekable = false;
    int rc = CanSeekVideo(&seekable);
    if (rc < 0) return rc;
    Reader& r = reader();
    if (!r.format || !r.decoder || r.stream < 0) return kVideoNotInitialized;
    qint64 duration = 0;
    rc = GetVideoDuration(&duration);
    if (rc < 0) return rc;
    if (position > duration && duration > 0) position = duration;

    AVStream* st = r.format->streams[r.stream];
    const qint64 startTime = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // Converts the position to the stream's time base and adds the stream's start time. E.g. 1 s
    // (10,000,000 units) with a 1/90000 time base and a start of 0 gives a target of 90000. A
    // negative position counts as 0.
    const qint64 target = av_rescale_q(std::max<qint64>(position, 0), kHundredNs, st->time_base) + startTime;
    // A failed seek does not end the grab: the next frame the file delivers is taken.
    av_seek_frame(r.format, r.stream, target, AVSEEK_FLAG_BACKWARD);
    // Drops frames buffered from before the seek, so the frames received next come from the seek
    // point on.
    avcodec_flush_buffers(r.decoder);

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> best(av_frame_alloc());
    if (!packet || !frame || !best) return AVERROR(ENOMEM);
    bool haveFrame = false;
    bool done = false;
    bool flushing = false;
    // Decode from the key frame before the position up to the frame shown at the position; at
    // the end of the stream the last frame is taken.
    for (int reads = 0; !done && reads < 100000; ++reads) {
        if (!flushing) {
            rc = av_read_frame(r.format, packet.get());
            if (rc == AVERROR_EOF) {
                flushing = true;
                // A null packet puts the decoder in draining mode, in which it hands out the
                // frames it still holds.
                avcodec_send_packet(r.decoder, nullptr);
            } else if (rc < 0) {
                return rc;
            } else {
                if (packet->stream_index == r.stream) avcodec_send_packet(r.decoder, packet.get());
                av_packet_unref(packet.get());
            }
        }
        for (;;) {
            rc = avcodec_receive_frame(r.decoder, frame.get());
            if (rc == AVERROR(EAGAIN)) break;
            if (rc == AVERROR_EOF) {
                done = true;
                break;
            }
            if (rc < 0) return rc;
            const qint64 pts = frame->best_effort_timestamp;
            // Each received frame replaces the previous one in best, so when decoding ends before
            // the target, the last frame decoded is kept; a frame without a timestamp is taken as
            // it is.
            av_frame_unref(best.get());
            av_frame_move_ref(best.get(), frame.get());
            haveFrame = true;
            if (pts == AV_NOPTS_VALUE || pts >= target) {
                done = true;
                break;
            }
        }
    }
    if (!haveFrame) return kVideoNoFrame;

    const int fw = best->width, fh = best->height;
    if (fw <= 0 || fh <= 0) return kVideoNoFrame;
    // The frame is fitted into maxWidth x maxHeight without enlarging it: with a 320x320 limit,
    // 1920x1080 gives 320x180, and 1080x1920 first gives 320x568, then 180x320.
    qint64 ow = std::min(maxWidth, fw);
    qint64 oh = ow * fh / fw;
    if (oh > maxHeight) {
        oh = maxHeight;
        ow = qint64(fw) * maxHeight / fh;
    }
    if (ow < 1 || oh < 1) return kVideoNoFrame;

    QImage out(int(ow), int(oh), QImage::Format_RGB32);
    if (out.isNull()) return AVERROR(ENOMEM);
    // SWS_AREA averages the source pixels when downscaling. BGRA bytes match the 0xAARRGGBB words
    // of RGB32 on a little-endian machine.
    SwsContext* sws = sws_getContext(fw, fh, AVPixelFormat(best->format), int(ow), int(oh), AV_PIX_FMT_BGRA, SWS_AREA,
                                     nullptr, nullptr, nullptr);
    if (!sws) return kVideoUnexpected;
    uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(out.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, best->data, best->linesize, 0, fh, dst, dstStride);
    sws_freeContext(sws);
    // RGB32 keeps its alpha byte at 0xff.
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) line[x] |= 0xff000000u;
    }
    if (image) *image = std::move(out);
    if (width) *width = int(ow);
    if (height) *height = int(oh);
    (void)seekable;
    return 0;
}

QImage GetMoviePreviewFrame(const QString& path, const QString& position, int size) {
    std::lock_guard lock(readerMutex());
    // Opening replaces any reader that is already open, and the new one stays open after this
    // call.
    if (!IsMovieFileName(path) || OpenVideoFile(path) < 0) return QImage();
    qint64 at = 0;
    qint64 duration = 0;
    if (GetVideoDuration(&duration) >= 0) {
        // "middle" matches in any case, while "end" must match exactly. For a 60 s movie
        // (600,000,000 units), "middle" gives 300,000,000 and "end" gives 597,500,000. Without a
        // duration, the position stays 0.
        if (position.compare(QLatin1String("middle"), Qt::CaseInsensitive) == 0)
            at = duration / 2;
        else if (position == QLatin1String("end"))
            at = duration - 2500000;
    }
    QImage image;
    int w = 0, h = 0;
    // kVideoNoFrame (1) also counts as a failure here and gives a null image.
    if (GetVideoFrameBitmap(at, &image, size, size, &w, &h) != 0) return QImage();
    return image;
}

}  // namespace tamsel
