// Request files: the XML documents the booth uploads for every email and text a guest asks for
// (root element tamsel_systems_photobooth), read here and written back with one status entry
// per send attempt under send_status.
//
//   pugi::xml_document doc;
//   if (loadRequestFile(doc, path, maxBytes) != RequestLoad::Ok) ...;
//   EmailInfo info; QString error = readEmailInfo(doc, path, info);      // "" when complete
//   pugi::xml_node status = ensureSendStatus(doc.document_element().child("email_info"));
//   appendStatusEntry(status, "sent", QDateTime::currentDateTime());
//   saveRequestFile(doc, path);                                           // atomic
//
// A hub that adds its status to a request writes it only over the file it read
// (loadRequestFile's loaded, saveRequestFileOver): a request the booth uploads again meanwhile
// stays as the booth wrote it.
//
// The document keeps its declaration, comments and white space, so a rewritten file differs
// from the booth's only by what the hub appended.
#pragma once

#include "hub/sharing/AttachmentImages.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <pugixml.hpp>

namespace tamsel::hub {

inline constexpr char kRequestRootTag[] = "tamsel_systems_photobooth";
// The largest request file read (a booth's request is a few kilobytes; HTML with pictures in
// it a few hundred).
inline constexpr qint64 kDefaultMaxRequestFileBytes = 8 * 1024 * 1024;

// Which file stands at a path: a new upload, or a write under a temporary name and a rename, is
// another file (a new inode, size or modification time), whatever its name.
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = -1;  // -1: no file
    bool operator==(const FileStamp&) const = default;
    bool exists() const { return modifiedNs >= 0; }
    static FileStamp of(const QString& path);
    static FileStamp ofOpen(int fd);  // the file open as fd
};

enum class RequestLoad { Ok, Unreadable, TooLarge, Invalid };
// loaded, when given: the file read (whatever stands at the path by the time the call returns).
RequestLoad loadRequestFile(pugi::xml_document& doc, const QString& path, qint64 maxBytes = kDefaultMaxRequestFileBytes,
                            FileStamp* loaded = nullptr);
// Parses bytes already read as loadRequestFile parses a file (Ok or Invalid). The buffer is
// parsed in place and must outlive the document.
RequestLoad parseRequestBuffer(pugi::xml_document& doc, char* data, size_t size);
// loadRequestFile for a sender's thread: "" when the file is loaded, else the text that says
// why ("Send <kind> thread: invalid XML file: " + path, or "... request file too large: ").
QString loadRequestForSending(pugi::xml_document& doc, const QString& path, qint64 maxBytes, const QString& kind,
                              FileStamp* loaded = nullptr);
// Writes the whole document to path under a temporary name and renames it into place.
bool saveRequestFile(const pugi::xml_document& doc, const QString& path, QString* error = nullptr);

enum class RequestWrite {
    Written,
    Failed,
    Replaced,  // another file stands at the path (the booth uploaded the request again): left as it is
};
// saveRequestFile over the file the document was read from only: the new file replaces the one
// at path while that is still file (the one loaded, or last written), checked right before the
// rename; file is then the one written. A hub never puts back what it read over a request the
// booth uploaded meanwhile.
RequestWrite saveRequestFileOver(const pugi::xml_document& doc, const QString& path, FileStamp& file,
                                 QString* error = nullptr);

// The text of an element: all its direct text and CDATA children, in order.
QString elementText(pugi::xml_node element);

// The element a request of one kind carries its details in (infoTag: "email_info",
// "text_info"): a null node when the root is not a request's or the element is missing; error,
// when given, then names what is missing ("<tamsel_systems_photobooth> tag not found: " + path
// or "<" + infoTag + "> tag not found: " + path).
pugi::xml_node requestInfo(const pugi::xml_document& doc, const char* infoTag, const QString& path = {},
                           QString* error = nullptr);
// An integer as the C library's atoi reads it: blanks, a sign, leading digits; anything else
// (and a missing value) is 0. Values beyond int saturate.
int leadingInt(const char* text);
// An attribute of n read as leadingInt reads it; -1 when n has no such attribute.
int intAttribute(pugi::xml_node n, const char* name);
// send_status under owner, added empty as owner's last child when there is none.
pugi::xml_node ensureSendStatus(pugi::xml_node owner);
// Appends <status date="%Y/%m/%d" time="%H:%M:%S">text</status> (local time); returns it.
pugi::xml_node appendStatusEntry(pugi::xml_node sendStatus, const QString& text, const QDateTime& localTime);
// Gives a status entry that text, date and time in place of its own.
void setStatusEntry(pugi::xml_node entry, const QString& text, const QDateTime& localTime);
// True when an element child of sendStatus has the text (compared without regard to case).
bool hasStatusEntry(pugi::xml_node sendStatus, const QString& text);
int statusEntryCount(pugi::xml_node sendStatus);
// What a request is, apart from its status entries: the SHA-256 (hex) of its element (info:
// email_info, text_info) as written, without its send_status. A file the booth uploads again
// unchanged has the digest of the request this hub sent from the one before.
QString requestDigest(pugi::xml_node info);
// The copy addresses of an email_info element, as stored (maybe ":"+hex), trimmed, empty ones
// left out: each cc element's own text, then the texts of its child elements, in order.
QStringList readCopyAddresses(pugi::xml_node emailInfo);
QString statusDate(const QDateTime& localTime);
QString statusTime(const QDateTime& localTime);

// One file element of an email request, as written.
struct RequestFileEntry {
    QString text;  // the path relative to the request's folder
    QString md5;
    CAttachmentInfo info;  // every field but sourcePath and sentPath
};

// The email_info element of a request.
struct EmailInfo {
    QString subject;
    QString html;
    QStringList to;  // as stored (maybe ":"+hex), trimmed, empty ones left out
    QStringList cc;
    std::optional<QString> from;  // nothing when there is no from element
    QList<RequestFileEntry> files;
};

// Reads email_info of a loaded request. Returns "" when the request is complete, else the
// error text naming the first missing part ("<subject> tag not found: " + path, ...).
QString readEmailInfo(const pugi::xml_document& doc, const QString& path, EmailInfo& out);

}  // namespace tamsel::hub
