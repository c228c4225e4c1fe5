// Preview frame of a movie (FFmpeg: libavformat, libavcodec, libswscale).
//
// Public API (free functions in namespace tamsel; nothing throws):
//   QImage GetMoviePreviewFrame(const QString& path, const QString& position, int size)
//            one frame of a .mp4/.mov as an RGB32 image fitting size x size (never enlarged);
//            position "middle" (any case) = half the duration, "end" = 0.25 s before the end,
//            anything else = the first frame; a null image when there is none
//   int    OpenVideoFile(const QString& path)    replace the process-wide reader (empty path: release)
//   void   CloseVideoFile()                      release the reader
//   int    GetVideoDuration(qint64* duration)    in 100-ns units
//   int    CanSeekVideo(bool* canSeek)
//   int    SelectVideoStream()                   first video stream, format into the process-wide record
//   int    GetVideoFormat(VideoFormat* format)
//   QRect  CorrectAspectRatio(const QRect& rect, int numerator, int denominator)
//   int    GetVideoFrameBitmap(qint64 position, QImage* image, int maxWidth, int maxHeight,
//                              int* width, int* height)
// Results: 0 success, kVideoNoFrame (1) success without a frame, negative failure
// (kVideoNotInitialized without a reader, kVideoUnexpected for an unusable stream, or an FFmpeg
// AVERROR code). Times are 100-ns units. The reader is one per process and guarded by a mutex,
// so calls from different threads take turns.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QtGlobal>

namespace tamsel {

inline constexpr int kVideoNoFrame = 1;
inline constexpr int kVideoNotInitialized = -0x4D464E49;
inline constexpr int kVideoUnexpected = -0x4D465558;

struct VideoFormat {
    quint32 width = 0;
    quint32 height = 0;
    bool topDown = true;
    QRect pictureRect;  // the frame corrected for its pixel aspect ratio
};

QImage GetMoviePreviewFrame(const QString& path, const QString& position, int size);
int OpenVideoFile(const QString& path);
void CloseVideoFile();
int GetVideoDuration(qint64* duration);
int CanSeekVideo(bool* canSeek);
int SelectVideoStream();
int GetVideoFormat(VideoFormat* format);
VideoFormat CurrentVideoFormat();
QRect CorrectAspectRatio(const QRect& rect, int numerator, int denominator);
int GetVideoFrameBitmap(qint64 position, QImage* image, int maxWidth, int maxHeight, int* width, int* height);

}  // namespace tamsel
