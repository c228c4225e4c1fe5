// Writes the screens of a new event in the background: each image is encoded (PNG, or JPEG
// at a given quality) on threads of the job pool while the next screen is drawn, and its bytes
// are written to one or more files. At most a few images wait at a time, so memory stays bounded
// however many screens an event has; when the pool has no thread free for them, the calling
// thread encodes them itself rather than wait.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

namespace tamsel::editor {

class ImageSaver {
public:
    // threads: images encoded at once at most; 0: one per processor core.
    explicit ImageSaver(int threads = 0);
    ~ImageSaver();  // waits for the images in hand
    ImageSaver(const ImageSaver&) = delete;
    ImageSaver& operator=(const ImageSaver&) = delete;

    // Queues the image (a shallow copy: the caller may draw on its own image at once) to be
    // written as PNG to each path. Blocks while too many images wait.
    void SavePng(const QImage& image, const QStringList& paths);
    // The same as JPEG of the given quality (0..100).
    void SaveJpeg(const QImage& image, const QString& path, int quality);

    // Waits until every queued image is written; returns the path of the first file that
    // could not be written, empty when all were.
    QString Finish();

    // The number of images written so far (tests, tools).
    int written() const;

private:
    void queue(const QImage& image, const QStringList& paths, const char* format, int quality);

    struct State;
    std::shared_ptr<State> state_;  // shared with the encoding jobs, which may outlive the saver
    int threads_ = 0;
    int maxPending_ = 0;
};

// Encodes an image to bytes in the format ("png", "jpeg"); quality -1 for the default (PNG
// takes no quality). Empty when it cannot be encoded.
QByteArray EncodeImage(const QImage& image, const char* format, int quality);
// An 8-bit RGBA PNG of the image, made for speed.
QByteArray EncodePng(const QImage& image);

}  // namespace tamsel::editor
