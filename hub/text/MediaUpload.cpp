/*
 * Puts a text request's photo on the media upload server and returns its address. uploadTextPhoto
 * posts the photo's name and size; the server either names a copy it already holds or answers with
 * a challenge. In the second case the same form goes again with the challenge's answer and the
 * file. For a ".jpg" that file is the temporary JPEG from prepareTextPhoto, which is deleted once
 * that post is done. Only a first post with no reply sets failure; other problems leave photoUrl
 * empty.
 */
#include "hub/text/MediaUpload.h"

#include "common/Helpers.h"
#include "hub/sharing/AttachmentImages.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace tamsel::hub {

namespace {

// A server's answer as it may stand in a log line: one line, not too long.
QString loggable(const QByteArray& body) {
    // At most 300 bytes are decoded, and control characters become spaces, so an answer of many
    // lines still fits one log line.
    QString text = QString::fromUtf8(body.left(300));
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u' ';
    return text;
}

QDateTime creationTime(const QString& path) {
    const QFileInfo fi(path);
    // The birth time is not recorded on every file system; the last modification stands in then.
    // Local time makes the name's date the local calendar date.
    const QDateTime born = fi.birthTime();
    return (born.isValid() ? born : fi.lastModified()).toLocalTime();
}

}  // namespace

QString prepareTextPhoto(const TextPhotoUpload& upload, const QString& auth, const LogSink& log) {
    const TextPhoto& p = upload.photo;
    CAttachmentInfo a;
    a.sourcePath = upload.fullPath;
    // Any limit below 10, including an unset one (-1 or 0), means the default side.
    a.maxWidth = p.maxWidth < 10 ? kDefaultTextPhotoSide : p.maxWidth;
    a.maxHeight = p.maxHeight < 10 ? kDefaultTextPhotoSide : p.maxHeight;
    a.marginTop = upload.marginTop;
    a.marginLeft = upload.marginLeft;
    a.marginBottom = upload.marginBottom;
    a.marginRight = upload.marginRight;
    // The crop counts only when its corner and its size are all given.
    if (p.cropX >= 0 && p.cropY >= 0 && p.cropWidth >= 1 && p.cropHeight >= 1) {
        a.cropX = p.cropX;
        a.cropY = p.cropY;
        a.cropWidth = p.cropWidth;
        a.cropHeight = p.cropHeight;
    }
    a.rotate = p.rotate;

    QImageReader reader(upload.fullPath);
    reader.setAutoTransform(true);  // upright by the orientation tag, always
    QImage image = reader.read();
    // An unreadable photo returns empty, so the caller uploads the original file instead.
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        log(QStringLiteral("Error loading JPEG: ") + upload.fullPath);
        return {};
    }
    ApplyImageSteps(image, a);
    const QString path = MakeTempJpegPath(auth, QString());
    // A file that was created but could not be written whole is removed, so no temporary file is
    // left behind.
    if (path.isEmpty() || !SaveJpeg90(image, path)) {
        if (!path.isEmpty()) QFile::remove(path);
        log(QStringLiteral("Error saving temporary file"));
        return {};
    }
    return path;
}

TextPhotoUploadResult uploadTextPhoto(const TextPhotoUpload& upload, const TextServiceSettings& service,
                                      const LogSink& log) {
    TextPhotoUploadResult result;
    const QString sizeText = QString::number(QFileInfo(upload.fullPath).size());
    const QString name = textUploadName(creationTime(upload.fullPath), upload.photo.md5, sizeText,
                                        upload.photo.fileText, upload.fullPath);
    HttpRequest request;
    request.url = service.uploadUrl();
    request.userAgent = GetUserAgent();
    request.form = {{"name", name.toUtf8(), {}}, {"size", sizeText.toUtf8(), {}}, {"id", "HUB", {}}};

    const HttpResponse first = httpRequest(request, service.transport);
    // No reply at all: the failure text and the unreachable flag go to the caller, which keeps the
    // text from being sent.
    if (!first.received) {
        result.failure = QStringLiteral("Error: ") + first.error;
        result.notConnected = first.notConnected;
        return result;
    }
    const QString body = QString::fromUtf8(first.body);
    // Both prefixes are six characters, so mid(6) is the rest of the answer: "FILE: x.jpg" gives
    // the base address + "x.jpg".
    if (body.startsWith(QLatin1String("FILE: "))) {
        result.photoUrl = service.mediaBaseUrl() + body.mid(6);
        return result;
    }
    // Any other answer is logged, and the message goes without a photo.
    if (!body.startsWith(QLatin1String("AUTH: "))) {
        log(QStringLiteral("Error uploading file: ") + loggable(first.body));
        return result;
    }
    const QString auth = textUploadAuth(body.mid(6), sizeText);
    // The form keeps name, size and id from the first post and gains auth and the file.
    request.form.append({"auth", auth.toUtf8(), {}});
    // A non-JPEG, or a JPEG that could not be prepared, is sent from its own path.
    const QString prepared = IsJpegFileName(upload.fullPath) ? prepareTextPhoto(upload, auth, log) : QString();
    request.form.append({"fileToUpload", {}, prepared.isEmpty() ? upload.fullPath : prepared});

    const HttpResponse second = httpRequest(request, service.transport);
    // The temporary file is removed whether or not the second post got a reply.
    if (!prepared.isEmpty()) QFile::remove(prepared);
    // No reply to the second post returns an empty result with nothing logged and no failure.
    if (!second.received) return result;
    if (second.body.startsWith("FILE: "))
        result.photoUrl = service.mediaBaseUrl() + QString::fromUtf8(second.body.mid(6));
    else
        log(QStringLiteral("Error uploading JPEG: ") + upload.fullPath);
    return result;
}

}  // namespace tamsel::hub
