// Text requests and the rules of a text message: the text_info element of a request file,
// phone numbers, the message body with its photo link, the photo's upload name and the
// messaging service's request and reply.
//
//   TextRequest r;
//   QString error = readTextInfo(doc, path, "+1", r);   // "" when the request is complete
//   QString body = composeTextBody(r.message, r.type, r.number, photoUrl, kMaxTextLength);
//   QByteArray form = messagingForm(r.number, from, body, mediaUrl);
//   QString failure = messagingReplyError(response);    // "" when the message was created
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <pugixml.hpp>

namespace tamsel::hub {

struct HttpResponse;

// The longest message body, in UTF-16 code units.
inline constexpr int kMaxTextLength = 160;
// The longest photo side sent when the request gives none (or one below 10 pixels).
inline constexpr int kDefaultTextPhotoSide = 500;

// The photo of a text request: the first child of attachments when it is a file element.
struct TextPhoto {
    QString fileText;  // the path relative to the request's folder, as written
    QString md5;
    int maxWidth = -1, maxHeight = -1;
    int cropX = -1, cropY = -1, cropWidth = -1, cropHeight = -1;
    int rotate = -1;
};

struct TextRequest {
    QString rawTo;    // as stored (maybe ":" + cipher hex)
    QString number;   // decrypted and normalised (set as soon as it is read)
    QString message;  // as written, tokens not yet expanded
    QString type;     // "SMS" when the element is missing
    int marginTop = -1, marginLeft = -1, marginBottom = -1, marginRight = -1;
    enum class Attachment {
        None,     // an SMS: attachments is not read
        Empty,    // attachments has no child element: the request can never be sent
        NotFile,  // the first child of attachments is not a file: no photo is sent
        File,     // photo holds the file
    };
    Attachment attachment = Attachment::None;
    TextPhoto photo;

    bool wantsPhoto() const { return type != QLatin1String("SMS"); }
};

// Reads text_info of a loaded request, in the order of its checks: root, text_info, to (then
// the number is decrypted, normalised and checked), message, type and, for every type but
// "SMS", the margins and the photo. Returns "" when the request is complete, else the error
// text of the first failure. out.number is set as soon as the number is known.
QString readTextInfo(const pugi::xml_document& doc, const QString& path, const QString& countryPrefix,
                     TextRequest& out);

// A phone number as the messaging service takes it: a first "0" dropped, the country prefix
// put in front unless it begins with "+", white space at the ends and every blank removed.
QString normalisePhoneNumber(const QString& number, const QString& countryPrefix);
// A phone number as log lines show it: every character but a leading "+" and the last three
// replaced by "*" (control characters too).
QString maskPhoneNumber(const QString& number);

// The message body: the photo's link added for "SMS+image" (a line break and the short link,
// unless the message places {url} itself), {to}, {url} and the function tokens expanded, a
// {url} left without a photo removed, double blanks made single, white space at the ends
// removed, and the whole cut to maxLength (cutTextMessage).
QString composeTextBody(QString message, const QString& type, const QString& number, const QString& photoUrl,
                        int maxLength);
// The first maxLength UTF-16 code units of a body (0 or less: no limit), but never part of a
// link (http:// or https:// up to the next white space) and never half a surrogate pair: a
// body that ends in a link keeps it whole, the text before it shortened; a link the cut would
// split elsewhere is left out whole.
QString cutTextMessage(const QString& body, int maxLength);

// The name of the photo on the media upload server: the file's creation date (local, as
// yyyyMMdd), "_", the SHA-256 hex of md5 + sizeText + fileText, and the extension of fullPath
// with its dot; empty when longer than 127 characters.
QString textUploadName(const QDateTime& created, const QString& md5, const QString& sizeText, const QString& fileText,
                       const QString& fullPath);
// The answer to the media server's challenge: SHA-1 hex of the challenge and the size text.
QString textUploadAuth(const QString& challenge, const QString& sizeText);

// The form of the messaging request: To, From, Body and, when not empty, MediaUrl, each UTF-8
// and percent-encoded.
QByteArray messagingForm(const QString& to, const QString& from, const QString& body, const QString& mediaUrl);
// "Basic " + Base64 of account + ":" + token.
QByteArray messagingAuthorization(const QString& accountSid, const QString& authToken);
// The error text of a messaging reply; "" when the message was created (201 and a
// TwilioResponse without RestException).
QString messagingReplyError(const HttpResponse& reply);

}  // namespace tamsel::hub
