/*
 * Reads a text request's XML into a TextRequest and builds the text that goes out. The phone
 * number is decrypted if needed, normalised, and masked wherever it appears in an error.
 * composeTextBody expands tokens and hands the result to cutTextMessage, which keeps a closing
 * link whole. The upload name and auth answer feed MediaUpload. The form, the Basic authorization
 * and the reading of error replies serve the messaging service's HTTP interface.
 */
#include "hub/text/TextMessage.h"

#include "common/Cipher.h"
#include "common/Helpers.h"
#include "common/Tokens.h"
#include "hub/sharing/HttpClient.h"
#include "hub/sharing/RequestFile.h"

#include <QFileInfo>
#include <QUrl>
#include <string_view>

namespace tamsel::hub {

namespace {

// Text and comment nodes are skipped; a parent with no element child gives a null node.
pugi::xml_node firstElement(pugi::xml_node parent) {
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element) return n;
    return {};
}

struct Span {
    qsizetype start, end;
};

// The links of a text: "http://" or "https://" (any case) up to the next white space.
QList<Span> linksOf(const QString& text) {
    QList<Span> out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype http = text.indexOf(QLatin1String("http://"), i, Qt::CaseInsensitive);
        const qsizetype https = text.indexOf(QLatin1String("https://"), i, Qt::CaseInsensitive);
        qsizetype start = http < 0 ? https : (https < 0 ? http : qMin(http, https));
        if (start < 0) break;
        qsizetype end = start;
        while (end < text.size() && !text[end].isSpace()) ++end;
        out.append({start, end});
        // The search goes on after the link, so each link is listed once.
        i = end;
    }
    return out;
}

QString trimmedRight(QString s) {
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

}  // namespace

QString normalisePhoneNumber(const QString& number, const QString& countryPrefix) {
    QString n = number;
    // Only one leading zero is dropped. With prefix "+44", "07700 900" becomes "+447700 900" and
    // then "+447700900".
    if (n.startsWith(u'0')) n.remove(0, 1);
    if (!n.startsWith(u'+')) n.prepend(countryPrefix);
    n = n.trimmed();
    n.remove(u' ');
    return n;
}

QString maskPhoneNumber(const QString& number) {
    QString out = number;
    // All but the last three characters become '*', except a leading '+': "+15551234" gives
    // "+*****234". Numbers of three characters or fewer stay readable, but control characters are
    // starred anywhere.
    const qsizetype keepFrom = out.size() - 3;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const bool control = out[i].unicode() < 0x20 || out[i].unicode() == 0x7F;
        if (control || (i < keepFrom && !(i == 0 && out[i] == u'+'))) out[i] = u'*';
    }
    return out;
}

// Returns an empty string on success, otherwise the error to log; out is filled up to the point
// where reading stops.
QString readTextInfo(const pugi::xml_document& doc, const QString& path, const QString& countryPrefix,
                     TextRequest& out) {
    QString error;
    const pugi::xml_node info = requestInfo(doc, "text_info", path, &error);
    if (!info) return error;
    const pugi::xml_node to = info.child("to");
    if (!to) return QStringLiteral("<to> tag not found: ") + path;
    out.rawTo = elementText(to);
    // rawTo keeps the text as it stands in the file; the decrypted and normalised number is the
    // one that is checked.
    out.number = normalisePhoneNumber(DecryptIfEncrypted(out.rawTo), countryPrefix);
    if (out.number.isEmpty() || !IsInternationalPhoneNumber(out.number))
        return QStringLiteral("Invalid phone number: ") + maskPhoneNumber(out.number);
    const pugi::xml_node message = info.child("message");
    if (!message) return QStringLiteral("<message> tag not found: ") + path;
    out.message = elementText(message);
    const pugi::xml_node type = info.child("type");
    out.type = type ? elementText(type) : QStringLiteral("SMS");
    // Without a photo, margins and attachments are not read at all.
    if (!out.wantsPhoto()) return {};

    if (const pugi::xml_node m = info.child("printer_margins")) {
        out.marginTop = intAttribute(m, "top");
        out.marginLeft = intAttribute(m, "left");
        out.marginBottom = intAttribute(m, "bottom");
        out.marginRight = intAttribute(m, "right");
    }
    const pugi::xml_node attachments = info.child("attachments");
    // An empty attachments element, or one whose first element is not "file", is still a success;
    // the caller decides from attachment.
    if (!attachments) return QStringLiteral("<attachments> tag not found: ") + path;
    const pugi::xml_node file = firstElement(attachments);
    if (!file) {
        out.attachment = TextRequest::Attachment::Empty;
        return {};
    }
    if (std::string_view(file.name()) != "file") {
        out.attachment = TextRequest::Attachment::NotFile;
        return {};
    }
    out.attachment = TextRequest::Attachment::File;
    TextPhoto& p = out.photo;
    // The booth's layout may put line breaks around the name.
    p.fileText = elementText(file).trimmed();
    p.md5 = QString::fromUtf8(file.attribute("md5").value());
    const pugi::xml_attribute mw = file.attribute("max_width");
    const pugi::xml_node size = file.child("max_size");
    // The max_size child counts only when max_width is missing or empty. Otherwise both limits
    // come from the attributes.
    if ((!mw || !*mw.value()) && size) {
        p.maxWidth = intAttribute(size, "w");
        p.maxHeight = intAttribute(size, "h");
    } else {
        p.maxWidth = leadingInt(mw.value());
        p.maxHeight = leadingInt(file.attribute("max_height").value());
    }
    // The crop is stored as given; prepareTextPhoto applies it only when it is complete.
    if (const pugi::xml_node c = file.child("crop")) {
        p.cropX = intAttribute(c, "x");
        p.cropY = intAttribute(c, "y");
        p.cropWidth = intAttribute(c, "w");
        p.cropHeight = intAttribute(c, "h");
    }
    if (const pugi::xml_node r = file.child("rotate")) p.rotate = leadingInt(elementText(r).toUtf8().constData());
    return {};
}

QString composeTextBody(QString message, const QString& type, const QString& number, const QString& photoUrl,
                        int maxLength) {
    static const QString url = QStringLiteral("{url}");
    TokenMap tokens;
    tokens.insert(QStringLiteral("{to}"), number);
    if (!photoUrl.isEmpty()) {
        tokens.insert(url, photoUrl);
        // An "SMS+image" text that does not place the photo itself gets a new line with a short
        // form of it.
        if (type == QLatin1String("SMS+image") && !message.contains(url))
            message += QStringLiteral("\n{tinyUrl,{url}}");
    }
    ExpandTextTokens(tokens, message);
    // A {url} left over, for example when there is no photo, is dropped from the text.
    message.remove(url);
    while (message.contains(QLatin1String("  "))) message.replace(QLatin1String("  "), QLatin1String(" "));
    return cutTextMessage(message.trimmed(), maxLength);
}

QString cutTextMessage(const QString& body, int maxLength) {
    // A length of zero or less means no limit.
    if (maxLength <= 0 || body.size() <= maxLength) return body;
    const QList<Span> links = linksOf(body);
    // A body that ends in a link (the photo's): the link stays whole, the text before it is shortened.
    if (!links.isEmpty() && links.back().end == body.size()) {
        const Span last = links.back();
        const QString link = body.mid(last.start);
        if (link.size() <= maxLength) {
            const QString before = body.left(last.start);
            const QString head = trimmedRight(before);
            const QString gap = before.mid(head.size());
            const int room = maxLength - int(link.size()) - int(gap.size());
            const QString shortened = room > 0 ? trimmedRight(cutTextMessage(head, room)) : QString();
            // With no room left, the link is sent alone and the gap is dropped.
            return shortened.isEmpty() ? link : shortened + gap + link;
        }
    }
    for (const Span& s : links)
        if (s.start < maxLength && s.end > maxLength) return trimmedRight(body.left(s.start));
    QString cut = body.left(maxLength);
    // The cut never keeps the first half of a surrogate pair.
    if (cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

QString textUploadName(const QDateTime& created, const QString& md5, const QString& sizeText, const QString& fileText,
                       const QString& fullPath) {
    // The date alone goes through the formatter; the rest is appended as it stands.
    const QString suffix = QFileInfo(fullPath).suffix();
    // The hex digest is 64 characters, so date, underscore and digest make 73. With the dot, a
    // suffix longer than 53 characters passes 127 and gives an empty name.
    const QString name = created.toString(QStringLiteral("yyyyMMdd")) + u'_' + Sha256Hex(md5 + sizeText + fileText) +
                         (suffix.isEmpty() ? QString() : u'.' + suffix);
    return name.size() > 127 ? QString() : name;
}

QString textUploadAuth(const QString& challenge, const QString& sizeText) { return Sha1Hex(challenge + sizeText); }

// Fields go in the order To, From, Body, then MediaUrl only when there is a photo. Each value is
// UTF-8 and percent-encoded.
QByteArray messagingForm(const QString& to, const QString& from, const QString& body, const QString& mediaUrl) {
    QByteArray form;
    auto add = [&form](const char* name, const QString& value) {
        if (!form.isEmpty()) form += '&';
        form += name;
        form += '=';
        form += QUrl::toPercentEncoding(value);
    };
    add("To", to);
    add("From", from);
    add("Body", body);
    if (!mediaUrl.isEmpty()) add("MediaUrl", mediaUrl);
    return form;
}

QByteArray messagingAuthorization(const QString& accountSid, const QString& authToken) {
    // Basic authorization is the Base64 form of "sid:token".
    return "Basic " + Base64EncodeString(accountSid + u':' + authToken).toLatin1();
}

QString messagingReplyError(const HttpResponse& reply) {
    if (!reply.received) return QStringLiteral("Exception uploading file, error code=%1").arg(reply.errorCode);
    QString error;
    // Any status other than 201 is an error. On a 201 reply, the empty string returned at the end
    // means success.
    if (reply.status != 201) {
        error = QStringLiteral("Error, server returned %1").arg(reply.status);
        if (!reply.statusText.isEmpty()) error += u' ' + QString::fromUtf8(reply.statusText);
    }
    pugi::xml_document doc;
    // A reply whose body is not XML with the service's root element counts as an error, even with
    // status 201, and replaces any status text.
    if (!doc.load_buffer(reply.body.constData(), size_t(reply.body.size())) ||
        std::string_view(doc.document_element().name()) != "TwilioResponse")
        return QStringLiteral("Unexpected exception uploading file");
    if (const pugi::xml_node e = doc.document_element().child("RestException")) {
        if (const QString m = elementText(e.child("Message")); !m.isEmpty()) error += QStringLiteral(", ") + m;
        if (const QString d = elementText(e.child("Detail")); !d.isEmpty()) error += QStringLiteral(", ") + d;
    }
    return error;
}

}  // namespace tamsel::hub
