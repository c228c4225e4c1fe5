/*
 * Reads a booth's request XML, keeping every node and all white space, and writes it back whole as
 * UTF-8 through writeFileAtomically. Callers load a request with loadRequestFile, which also
 * returns the FileStamp of the file read, edit its send_status, then call saveRequestFileOver with
 * that stamp. The stamp is compared with the file at the path just before the rename and then
 * becomes the stamp of the file written, so each later write is checked against the file before
 * it. The other functions read email_info into plain structs, read and edit status entries, and
 * digest a request element.
 */
#include "hub/sharing/RequestFile.h"

#include "platform/AtomicFile.h"

#include <sys/stat.h>
#include <QCryptographicHash>
#include <QFile>
#include <climits>
#include <sstream>

namespace tamsel::hub {

namespace {

// Everything the booth wrote stays: declaration, comments, processing instructions and the
// white space between elements.
constexpr unsigned kParseFlags = pugi::parse_full | pugi::parse_ws_pcdata;

}  // namespace

RequestLoad loadRequestFile(pugi::xml_document& doc, const QString& path, qint64 maxBytes, FileStamp* loaded) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return RequestLoad::Unreadable;
    // The stamp comes from the open handle, so it describes the file actually read; on Unreadable
    // it is left untouched, but on TooLarge or Invalid it is still set.
    if (loaded) *loaded = FileStamp::ofOpen(f.handle());
    if (f.size() > maxBytes) return RequestLoad::TooLarge;
    // Reading one byte past the limit catches a file that grew after the size check: with maxBytes
    // 100, a file that grew to 150 gives 101 bytes, which is TooLarge.
    const QByteArray bytes = f.read(maxBytes + 1);
    if (bytes.size() > maxBytes) return RequestLoad::TooLarge;
    const pugi::xml_parse_result r = doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParseFlags);
    // A file that parses but has no root element, such as one holding only a comment, is Invalid.
    if (!r || !doc.document_element()) return RequestLoad::Invalid;
    return RequestLoad::Ok;
}

RequestLoad parseRequestBuffer(pugi::xml_document& doc, char* data, size_t size) {
    // pugixml parses the buffer in place and the nodes point into it.
    const pugi::xml_parse_result r = doc.load_buffer_inplace(data, size, kParseFlags);
    if (!r || !doc.document_element()) return RequestLoad::Invalid;
    return RequestLoad::Ok;
}

QString loadRequestForSending(pugi::xml_document& doc, const QString& path, qint64 maxBytes, const QString& kind,
                              FileStamp* loaded) {
    // Unreadable has no case of its own and takes the invalid-XML text of the default branch.
    switch (loadRequestFile(doc, path, maxBytes, loaded)) {
    case RequestLoad::Ok: return {};
    case RequestLoad::TooLarge:
        return QStringLiteral("Send ") + kind + QStringLiteral(" thread: request file too large: ") + path;
    default: return QStringLiteral("Send ") + kind + QStringLiteral(" thread: invalid XML file: ") + path;
    }
}

namespace {

// Prints each top-level node raw and puts a newline after it. The declaration is printed from a
// copy in a scratch document because doc is const. An encoding such as "ISO-8859-1" becomes
// "utf-8", "UTF-8" keeps its spelling, and a declaration with no encoding stays without one.
QByteArray requestFileText(const pugi::xml_document& doc) {
    // The file is written as UTF-8, whatever the booth's declaration said; the nodes around
    // the root (declaration, comments) stand on lines of their own, as a booth writes them.
    std::ostringstream out;
    for (pugi::xml_node n : doc.children()) {
        if (n.type() == pugi::node_declaration) {
            pugi::xml_document decl;
            pugi::xml_node copy = decl.append_copy(n);
            const pugi::xml_attribute enc = copy.attribute("encoding");
            if (enc && QByteArray(enc.value()).toLower() != "utf-8") copy.attribute("encoding").set_value("utf-8");
            copy.print(out, "", pugi::format_raw, pugi::encoding_utf8);
        } else {
            n.print(out, "", pugi::format_raw, pugi::encoding_utf8);
        }
        out << '\n';
    }
    const std::string text = out.str();
    return QByteArray(text.data(), qsizetype(text.size()));
}

}  // namespace

bool saveRequestFile(const pugi::xml_document& doc, const QString& path, QString* error) {
    return writeFileAtomically(path, requestFileText(doc), error);
}

RequestWrite saveRequestFileOver(const pugi::xml_document& doc, const QString& path, FileStamp& file, QString* error) {
    bool replaced = false;
    FileStamp written;
    // replaced records whether the file now at path differs from the one loaded or last written.
    // written is the stamp of the new file, so on success file becomes that file. If the write
    // fails before this check runs, replaced stays false and the result is Failed.
    const auto stillLoaded = [&](int newFile) {
        replaced = FileStamp::of(path) != file;
        written = FileStamp::ofOpen(newFile);
        return !replaced;
    };
    if (writeFileAtomically(path, requestFileText(doc), stillLoaded, error)) {
        file = written;
        return RequestWrite::Written;
    }
    return replaced ? RequestWrite::Replaced : RequestWrite::Failed;
}

// Text inside child elements is not included: <a>x<b>y</b>z</a> gives "xz".
QString elementText(pugi::xml_node element) {
    std::string text;
    for (pugi::xml_node n : element.children())
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Skips the blanks that C's isspace accepts, then reads an optional sign and digits. "  -42abc"
// gives -42 and "abc" gives 0.
int leadingInt(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Capping at INT_MAX+1 keeps the long long from overflowing on any number of digits. After
        // negation, "-2147483648" gives exactly INT_MIN, and longer digit strings clamp to INT_MAX
        // or INT_MIN.
        if (v > INT_MAX) v = qint64(INT_MAX) + 1;  // saturates without overflowing
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

pugi::xml_node ensureSendStatus(pugi::xml_node owner) {
    pugi::xml_node status = owner.child("send_status");
    if (!status) status = owner.append_child("send_status");
    return status;
}

QString statusDate(const QDateTime& localTime) { return localTime.toString(QStringLiteral("yyyy/MM/dd")); }

QString statusTime(const QDateTime& localTime) { return localTime.toString(QStringLiteral("HH:mm:ss")); }

pugi::xml_node appendStatusEntry(pugi::xml_node sendStatus, const QString& text, const QDateTime& localTime) {
    pugi::xml_node entry = sendStatus.append_child("status");
    setStatusEntry(entry, text, localTime);
    return entry;
}

// Existing date and time attributes are reused, so their places in the element stay. Every child
// node, including elements, is removed before the single text node is added.
void setStatusEntry(pugi::xml_node entry, const QString& text, const QDateTime& localTime) {
    auto attribute = [&entry](const char* name) {
        pugi::xml_attribute a = entry.attribute(name);
        return a ? a : entry.append_attribute(name);
    };
    attribute("date").set_value(statusDate(localTime).toUtf8().constData());
    attribute("time").set_value(statusTime(localTime).toUtf8().constData());
    while (pugi::xml_node child = entry.first_child()) entry.remove_child(child);
    entry.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
}

bool hasStatusEntry(pugi::xml_node sendStatus, const QString& text) {
    for (pugi::xml_node n : sendStatus.children())
        if (n.type() == pugi::node_element && elementText(n).compare(text, Qt::CaseInsensitive) == 0) return true;
    return false;
}

int statusEntryCount(pugi::xml_node sendStatus) {
    int count = 0;
    for (pugi::xml_node n : sendStatus.children())
        if (n.type() == pugi::node_element) ++count;
    return count;
}

// Works on a copy, so the caller's document keeps its send_status. The loop removes every
// send_status child, not just the first. White space inside the element is printed raw, so a
// reindented request gets a different digest.
QString requestDigest(pugi::xml_node info) {
    pugi::xml_document copy;
    pugi::xml_node element = copy.append_copy(info);
    while (pugi::xml_node status = element.child("send_status")) element.remove_child(status);
    std::ostringstream out;
    element.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string text = out.str();
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())), QCryptographicHash::Sha256)
            .toHex());
}

namespace {

FileStamp stampOf(const struct stat& st) {
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

// A path that cannot be stat'ed gives the default stamp, which does not exist; two such stamps
// compare equal.
FileStamp FileStamp::of(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return stampOf(st);
}

FileStamp FileStamp::ofOpen(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return stampOf(st);
}

int intAttribute(pugi::xml_node n, const char* name) {
    const pugi::xml_attribute a = n.attribute(name);
    return a ? leadingInt(a.value()) : -1;
}

namespace {

RequestFileEntry readFileEntry(pugi::xml_node file) {
    RequestFileEntry e;
    // The booth's layout may put line breaks around the name (which ends in its extension).
    e.text = elementText(file).trimmed();
    e.md5 = QString::fromUtf8(file.attribute("md5").value());
    CAttachmentInfo& a = e.info;
    a.index = leadingInt(file.attribute("index").value());
    a.name = QString::fromUtf8(file.attribute("name").value());
    // attach is true unless the attribute reads "false" in any case; a missing attribute counts as
    // true.
    a.attach =
        QString::fromUtf8(file.attribute("attach").value()).compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    a.previewMode = QString::fromUtf8(file.attribute("preview").value());
    const pugi::xml_attribute mw = file.attribute("max_width");
    const pugi::xml_attribute mh = file.attribute("max_height");
    // max_width and max_height are used only when both are present and non-empty. Otherwise a
    // max_size child supplies w and h, each -1 when missing. With neither, the fields keep
    // CAttachmentInfo's own values.
    if (mw && mh && *mw.value() && *mh.value()) {
        a.maxWidth = leadingInt(mw.value());
        a.maxHeight = leadingInt(mh.value());
    } else if (pugi::xml_node size = file.child("max_size")) {
        a.maxWidth = intAttribute(size, "w");
        a.maxHeight = intAttribute(size, "h");
    }
    if (pugi::xml_node m = file.child("printer_margins")) {
        // A margin or crop attribute that is missing reads as -1, not 0.
        a.marginTop = intAttribute(m, "top");
        a.marginLeft = intAttribute(m, "left");
        a.marginBottom = intAttribute(m, "bottom");
        a.marginRight = intAttribute(m, "right");
    }
    if (pugi::xml_node c = file.child("crop")) {
        a.cropX = intAttribute(c, "x");
        a.cropY = intAttribute(c, "y");
        a.cropWidth = intAttribute(c, "w");
        a.cropHeight = intAttribute(c, "h");
    }
    if (pugi::xml_node r = file.child("rotate")) a.rotate = leadingInt(elementText(r).toUtf8().constData());
    return e;
}

void addTrimmed(QStringList& list, const QString& value) {
    const QString v = value.trimmed();
    if (!v.isEmpty()) list << v;
}

}  // namespace

QStringList readCopyAddresses(pugi::xml_node emailInfo) {
    QStringList cc;
    for (pugi::xml_node n : emailInfo.children("cc")) {
        addTrimmed(cc, elementText(n));
        for (pugi::xml_node c : n.children())
            if (c.type() == pugi::node_element) addTrimmed(cc, elementText(c));
    }
    return cc;
}

pugi::xml_node requestInfo(const pugi::xml_document& doc, const char* infoTag, const QString& path, QString* error) {
    const pugi::xml_node root = doc.document_element();
    const char* missing = nullptr;
    pugi::xml_node info;
    // A document with no root has an empty root name, so it too is reported as missing the
    // request's root tag; info then stays null.
    if (std::string_view(root.name()) != kRequestRootTag)
        missing = kRequestRootTag;
    else if (info = root.child(infoTag); !info)
        missing = infoTag;
    if (missing && error)
        *error = QStringLiteral("<") + QString::fromLatin1(missing) + QStringLiteral("> tag not found: ") + path;
    return info;
}

QString readEmailInfo(const pugi::xml_document& doc, const QString& path, EmailInfo& out) {
    QString error;
    const pugi::xml_node info = requestInfo(doc, "email_info", path, &error);
    // Checks stop at the first missing part. out keeps whatever was filled before that point. Its
    // lists are appended to, not cleared.
    if (!info) return error;
    const pugi::xml_node subject = info.child("subject");
    if (!subject) return QStringLiteral("<subject> tag not found: ") + path;
    out.subject = elementText(subject);
    const pugi::xml_node html = info.child("html_text");
    if (!html) return QStringLiteral("<html_text> tag not found: ") + path;
    out.html = elementText(html);

    for (pugi::xml_node n : info.children("to")) addTrimmed(out.to, elementText(n));
    out.cc = readCopyAddresses(info);
    // to and cc are read before this check, so out.cc is filled even when there is no usable to
    // address.
    if (out.to.isEmpty()) return QStringLiteral("<to> tag not found: ") + path;

    if (const pugi::xml_node from = info.child("from")) out.from = elementText(from);
    const pugi::xml_node attachments = info.child("attachments");
    if (!attachments) return QStringLiteral("<attachments> tag not found: ") + path;
    // An attachments element with no file children still makes a complete request.
    for (pugi::xml_node f : attachments.children("file")) out.files << readFileEntry(f);
    return {};
}

}  // namespace tamsel::hub
