// One email composed with GMime: subject, sender, recipients, an HTML body (with an optional
// plain-text alternative), related files that the HTML refers to as "cid:<id>", and
// attachments. Files are read only when the message is written, straight from disk, so a
// message of large photos costs no more memory than a small one.
//
//   MimeEmail m;  m.setSubject(...); m.setFrom(...); m.addTo(...);
//   QString cid = m.addRelatedFile(path);            // <img src="cid:...">
//   m.setHtmlBody(html);  m.addFileAttachment(other);
//   m.writeMime(file, &error);                        // CRLF line ends, ready for SMTP
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

typedef struct _GMimeMultipart GMimeMultipart;

namespace tamsel::hub {

class MimeEmail {
public:
    void setSubject(const QString& subject) { subject_ = subject; }
    void setFrom(const QString& address) { from_ = address; }
    void addTo(const QString& address) { to_ << address; }
    void addCc(const QString& address) { cc_ << address; }
    // A file shown inside the HTML; returns its content id (without "cid:"), empty when the
    // file cannot be read.
    QString addRelatedFile(const QString& path);
    void setHtmlBody(const QString& html) { html_ = html; }
    void setPlainBody(const QString& text) { plain_ = text; }
    // A file attached under its own name (changeable below); false when it cannot be read.
    bool addFileAttachment(const QString& path);
    int attachmentCount() const { return int(attachments_.size()); }
    QString attachmentFilename(int index) const;
    void setAttachmentFilename(int index, const QString& name);

    const QString& subject() const { return subject_; }
    const QString& from() const { return from_; }
    const QStringList& to() const { return to_; }
    const QStringList& cc() const { return cc_; }

    // Writes the whole message to path (owner-only). False with *error when a file could not
    // be read or the message not written.
    bool writeMime(const QString& path, QString* error) const;
    // Writes the whole message to an open file descriptor, which stays the caller's.
    bool writeMimeTo(int fd, QString* error) const;

private:
    friend class MimeStream;
    struct FilePart {
        QString path;
        QString filename;
        QString contentId;
    };
    // The message built (not written); with files set aside, each file part holds a marker in
    // place of its content (see MimeStream).
    struct Composition;
    bool compose(Composition& c, QString* error) const;
    template <typename Files>
    static bool addFileParts(GMimeMultipart* multipart, const Files& files, const char* disposition, QString* error,
                             Composition& c);

    QString subject_, from_, html_, plain_;
    QStringList to_, cc_;
    QList<FilePart> related_;
    QList<FilePart> attachments_;
};

// A message taken piece by piece as the reader asks for it, with no thread of its own and no
// copy of the files: GMime writes the message once with a marker in place of each file's
// content, and the reader then gets that text up to a marker, then the file, read from disk and
// encoded (base64, CRLF line ends) as GMime would write it, and so on. Sending starts at once.
class MimeStream {
public:
    explicit MimeStream(MimeEmail mail);
    ~MimeStream();
    MimeStream(const MimeStream&) = delete;
    MimeStream& operator=(const MimeStream&) = delete;

    // Composes the message (the files are opened, not read). A message that cannot be composed
    // fails at the first read, as one that breaks off later does.
    void start();
    // Up to size bytes; 0 once the whole message has been read; -1 when the message could not
    // be written whole (error() says why): the reader must then not end the message as sent.
    qint64 read(char* buffer, qint64 size);
    QString error() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    MimeEmail mail_;
};

// Content type by file name ("image/jpeg" for .jpg, "application/octet-stream" when unknown).
QString contentTypeForFile(const QString& fileName);

}  // namespace tamsel::hub
