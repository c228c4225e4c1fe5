// The photo of a text message on the media upload server. The server hosts the photo under a
// name the hub chooses (creation date and a digest of the file), so that the message can carry
// a link to it:
//   1. POST image_upload.php with name, size, id=HUB. "FILE: <name>" means the server holds the
//      photo already; "AUTH: <challenge>" asks for it.
//   2. The same form with auth = SHA-1 hex of challenge + size, and the photo as fileToUpload
//      (a ".jpg" re-encoded first: upright, margins and crop taken off, at most 500 x 500 pixels
//      unless the request says otherwise). "FILE: <name>" means it is there.
// The photo's address is then the server's base address + that name.
#pragma once

#include "hub/text/TextMessage.h"
#include "hub/text/TextService.h"
#include "platform/LogSink.h"

#include <QString>
#include <functional>

namespace tamsel::hub {

struct TextPhotoUpload {
    QString fullPath;  // the photo in the request's folder
    TextPhoto photo;   // the file element (its text, md5, limits, crop, rotation)
    int marginTop = -1, marginLeft = -1, marginBottom = -1, marginRight = -1;
};

struct TextPhotoUploadResult {
    QString photoUrl;           // empty when the photo is not on the server
    QString failure;            // set when the first request got no reply: the text is not sent
    bool notConnected = false;  // ... because the server could not be reached at all
};

// Runs the upload; the photo's problems are logged and leave photoUrl empty (the message goes
// without the photo), only a first request without any reply is a failure.
TextPhotoUploadResult uploadTextPhoto(const TextPhotoUpload& upload, const TextServiceSettings& service,
                                      const LogSink& log);

// The JPEG that is sent for a ".jpg" photo, written to a temporary file named after auth; empty
// when the photo is sent as it is (not loadable, or the file could not be written: both logged).
QString prepareTextPhoto(const TextPhotoUpload& upload, const QString& auth, const LogSink& log);

}  // namespace tamsel::hub
