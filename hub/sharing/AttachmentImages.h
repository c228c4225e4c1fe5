// Attachment images: before an email goes out, each photo may lose its print margins, be
// cropped, shrunk and turned (and turned upright by its orientation tag), and a movie may be
// replaced by one still frame. The result is a new JPEG in the process's private temporary
// folder (PrivateTempFolder); the downloaded files themselves are never changed.
//
//   CAttachmentInfo a; a.sourcePath = ...; a.sentPath = a.sourcePath; a.maxWidth = 1200; ...
//   QString error;
//   if (!PrepareAttachment(a, autoRotate, log, &error)) ...;   // only a failed save is an error
//   ... send a.sentPath ...
//   if (a.sentPath != a.sourcePath) QFile::remove(a.sentPath);
#pragma once

#include "hub/sharing/PrivateTempFolder.h"
#include "platform/LogSink.h"

#include <QString>
#include <functional>

class QImage;

namespace tamsel::hub {

// One attachment of a request. Margin, crop and size values of 0 or less mean "not given".
struct CAttachmentInfo {
    QString sourcePath;   // the file in the downloads folder
    QString sentPath;     // what is inlined or attached: the source or a prepared JPEG
    int index = 0;        // inline image number ({image<index>}; 1 also answers {image})
    QString name;         // text of the HTML replaced by the inline reference
    bool attach = true;   // false: checked, but neither prepared, inlined nor attached
    QString previewMode;  // for a movie: take a still ("middle", "end", other: first frame)
    bool inlined = false;
    int marginTop = -1, marginLeft = -1, marginBottom = -1, marginRight = -1;
    int cropX = -1, cropY = -1, cropWidth = -1, cropHeight = -1;
    int maxWidth = -1, maxHeight = -1;
    int rotate = 0;  // 90, 180 or 270 clockwise; other values do nothing

    bool operator==(const CAttachmentInfo&) const = default;
};

// A free path for a temporary JPEG in the private folder: baseName + "_" + name (braces at
// its ends, path separators and control characters removed) + ".jpg", with a tick count added
// while a file of that name exists. The name never leaves the folder.
QString MakeTempJpegPath(const QString& baseName, const QString& name);

// True when the attachment would be turned into a new JPEG (a .jpg with margins, crop, size
// or rotation asked for; a movie with a preview mode).
bool NeedsPreparation(const CAttachmentInfo& a);

// Writes the image as a JPEG of quality 90.
bool SaveJpeg90(const QImage& image, const QString& path);

// The image steps on a loaded photo, in order: margins, crop, size limit, rotation (the
// orientation tag is applied while loading). Exposed for tests.
void ApplyImageSteps(QImage& image, const CAttachmentInfo& a);

using PrepareLog = LogSink;
// Prepares one attachment: may set sentPath to a new temporary JPEG. An image that cannot be
// loaded, or a movie without a frame, is sent as it is. Returns false (with *error) only when
// the prepared JPEG could not be written; sentPath then stays on the source.
bool PrepareAttachment(CAttachmentInfo& a, bool autoRotateJpegs, const PrepareLog& log, QString* error);

// Deletes the prepared JPEG of each attachment (those whose sentPath is not the source).
template <typename Container>
void RemovePreparedFiles(const Container& attachments);
void RemovePreparedFile(const CAttachmentInfo& a);

template <typename Container>
void RemovePreparedFiles(const Container& attachments) {
    for (const CAttachmentInfo& a : attachments) RemovePreparedFile(a);
}

}  // namespace tamsel::hub
