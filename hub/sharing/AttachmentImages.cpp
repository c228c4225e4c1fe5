/*
 * Turns a photo or movie attachment into a new JPEG in the private temporary folder when its
 * request asks for margins, crop, size, rotation or a movie still. PrepareAttachment checks
 * NeedsPreparation, loads the photo and runs ApplyImageSteps on it (or takes a movie frame),
 * reserves a free name with MakeTempJpegPath and writes the file with SaveJpeg90. Only after that
 * write does sentPath point at the new file. RemovePreparedFile later deletes that file and never
 * the source.
 */
#include "hub/sharing/AttachmentImages.h"

#include "common/Helpers.h"
#include "common/ImageHelpers.h"
#include "common/MoviePreview.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>
#include <chrono>
#include <climits>
#include <memory>
#include <mutex>

namespace tamsel::hub {

namespace {

// File names stay well below the 255-byte limit of the file systems, with room for the tick
// count that a second file of the same name gets.
constexpr int kMaxNameBytes = 200;

// Serialises the name reservation loop of MakeTempJpegPath across threads.
std::mutex tempMutex;

// Strips every leading and trailing brace, not only one pair: "{{photo}}" becomes "photo", while
// the inner braces of "a{b}c" stay.
QString withoutEndBraces(QString s) {
    while (!s.isEmpty() && (s.front() == u'{' || s.front() == u'}')) s.remove(0, 1);
    while (!s.isEmpty() && (s.back() == u'{' || s.back() == u'}')) s.chop(1);
    return s;
}

// No separator, no control character: the name stays one name inside the folder.
QString plainName(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c != u'/' && c != u'\\' && c.unicode() >= 0x20 && c.unicode() != 0x7F) out += c;
    return out;
}

// The longest start of s whose UTF-8 form fits in maxBytes, without splitting a character.
QString fitUtf8(const QString& s, int maxBytes) {
    if (s.toUtf8().size() <= maxBytes) return s;
    QString out;
    int used = 0;
    // A surrogate pair is measured and copied as one unit, so a character is kept whole or
    // dropped. For example, "ab€" with maxBytes 4 gives "ab", because 2 + 3 bytes is more than 4.
    for (qsizetype i = 0; i < s.size(); ++i) {
        qsizetype n = (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
        const int bytes = int(s.mid(i, n).toUtf8().size());
        if (used + bytes > maxBytes) break;
        out += s.mid(i, n);
        used += bytes;
        // Skips the low surrogate that was already copied.
        i += n - 1;
    }
    return out;
}

// Steady clock, so within one run the values never go back; they serve only as name suffixes.
qint64 tickCount() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool hasAny(std::initializer_list<int> values) {
    for (int v : values)
        if (v > 0) return true;
    return false;
}

}  // namespace

bool SaveJpeg90(const QImage& image, const QString& path) {
    QByteArray format;
    if (FindEncoderClsid(&format) < 0) return false;
    QImageWriter writer(path, format);
    writer.setQuality(90);
    return writer.write(image);
}

QString MakeTempJpegPath(const QString& baseName, const QString& name) {
    const QString folder = PrivateTempFolder();
    if (folder.isEmpty()) return {};
    QString base = plainName(baseName);
    QString suffix = plainName(withoutEndBraces(name));
    if (!suffix.isEmpty()) suffix.prepend(u'_');
    // The base gets at most half of the budget (100 bytes), and the suffix gets whatever the base
    // leaves. A 30-byte base leaves 170 bytes for the suffix, so base plus suffix stays within 200
    // bytes before the tick and ".jpg".
    base = fitUtf8(base, kMaxNameBytes / 2);
    suffix = fitUtf8(suffix, kMaxNameBytes - int(base.toUtf8().size()));
    const QString stem = folder + u'/' + base + suffix;

    // The name is taken by creating the file, so two preparations never share one.
    std::lock_guard lock(tempMutex);
    QString path = stem + QStringLiteral(".jpg");
    for (qint64 tick = tickCount();; ++tick) {
        QFile f(path);
        // NewOnly fails when anything already bears the name. Success leaves an empty file that
        // holds the name until SaveJpeg90 writes it.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return path;
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return {};  // the folder cannot be written
        // The following tries are stem_<tick>.jpg, stem_<tick+1>.jpg and so on.
        path = stem + u'_' + QString::number(tick) + QStringLiteral(".jpg");
    }
}

// Only files named as JPEGs or movies are prepared; any other file, or one with attach false, goes
// out unchanged. A photo needs at least one positive margin, crop or size value, or a nonzero
// rotate.
bool NeedsPreparation(const CAttachmentInfo& a) {
    if (!a.attach) return false;
    if (IsJpegFileName(a.sourcePath))
        return hasAny({a.marginTop, a.marginLeft, a.marginBottom, a.marginRight, a.cropX, a.cropY, a.cropWidth,
                       a.cropHeight, a.maxWidth, a.maxHeight}) ||
               a.rotate != 0;
    return IsMovieFileName(a.sourcePath) && !a.previewMode.isEmpty();
}

void ApplyImageSteps(QImage& image, const CAttachmentInfo& a) {
    if (hasAny({a.marginTop, a.marginLeft, a.marginBottom, a.marginRight})) {
        // A negative margin counts as 0. For example, a 1000×800 photo with left 50 and right 100
        // gives x 50 and w 850.
        const int x = a.marginLeft > 0 ? a.marginLeft : 0;
        const int y = a.marginTop > 0 ? a.marginTop : 0;
        const int w = image.width() - x - (a.marginRight > 0 ? a.marginRight : 0);
        const int h = image.height() - y - (a.marginBottom > 0 ? a.marginBottom : 0);
        CropBitmapToRect(image, QRect(x, y, w, h));  // a rectangle without area leaves the photo
    }
    if (hasAny({a.cropX, a.cropY, a.cropWidth, a.cropHeight})) {
        const int W = image.width(), H = image.height();
        // A negative origin becomes 0, and a size at or above the image's is clamped. The
        // rectangle is then intersected with the image: cropX 900 with cropWidth 300 on a width of
        // 1000 leaves a cut 100 wide.
        const int x = a.cropX < 0 ? 0 : a.cropX;
        const int y = a.cropY < 0 ? 0 : a.cropY;
        const int w = a.cropWidth >= W ? W : a.cropWidth;
        const int h = a.cropHeight >= H ? H : a.cropHeight;
        const QRect cut = QRect(x, y, w, h).intersected(QRect(0, 0, W, H));
        if (!cut.isEmpty()) CropBitmapToRect(image, cut);
    }
    // Only shrinks, and only when both limits are given; a smaller photo is never enlarged.
    if (a.maxWidth > 0 && a.maxHeight > 0 && (image.width() > a.maxWidth || image.height() > a.maxHeight))
        ScaleBitmapToFit(image, a.maxWidth, a.maxHeight);
    // Any other value, such as 45 or -90, leaves the photo unturned.
    if (a.rotate == 90 || a.rotate == 180 || a.rotate == 270)
        image = image.transformed(QTransform().rotate(a.rotate));  // clockwise on screen
}

bool PrepareAttachment(CAttachmentInfo& a, bool autoRotateJpegs, const PrepareLog& log, QString* error) {
    if (!NeedsPreparation(a)) return true;
    const QString base = QFileInfo(a.sourcePath).completeBaseName();
    QImage image;
    if (IsJpegFileName(a.sourcePath)) {
        QImageReader reader(a.sourcePath);
        // The orientation tag turns the pixels upright first, so the request's values refer
        // to the upright photo.
        reader.setAutoTransform(autoRotateJpegs);
        image = reader.read();
        if (image.isNull() || image.width() == 0 || image.height() == 0) return true;  // sent as it is
        ApplyImageSteps(image, a);
    } else {
        image = GetMoviePreviewFrame(a.sourcePath, a.previewMode, a.maxWidth > 0 ? a.maxWidth : INT_MAX);
        if (image.isNull()) {
            // Logged only; a missing frame is not reported through error.
            if (log) log(QStringLiteral("Error creating preview of movie file: ") + a.sourcePath);
            return true;  // the movie itself goes
        }
    }
    const QString path = MakeTempJpegPath(base, a.name);
    // A name that was reserved but not written is removed so no empty JPEG remains; sentPath stays
    // on the source.
    if (path.isEmpty() || !SaveJpeg90(image, path)) {
        if (!path.isEmpty()) QFile::remove(path);
        if (error) *error = QStringLiteral("Error saving prepared image of ") + a.sourcePath;
        return false;
    }
    a.sentPath = path;
    return true;
}

void RemovePreparedFile(const CAttachmentInfo& a) {
    // An attachment never prepared has sentPath equal to the source or empty, so nothing is
    // deleted for it.
    if (!a.sentPath.isEmpty() && a.sentPath != a.sourcePath) QFile::remove(a.sentPath);
}

}  // namespace tamsel::hub
