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
    // The message as text (for small messages: the test email, tests).
    QByteArray toBytes(QString* error = nullptr) const;

private:
    struct FilePart {
        QString path;
        QString filename;
        QString contentId;
    };
    template <typename Files>
    static bool addFileParts(GMimeMultipart* multipart, const Files& files, const char* disposition, QString* error);

    QString subject_, from_, html_, plain_;
    QStringList to_, cc_;
    QList<FilePart> related_;
    QList<FilePart> attachments_;
};

// Content type by file name ("image/jpeg" for .jpg, "application/octet-stream" when unknown).
QString contentTypeForFile(const QString& fileName);

}  // namespace tamsel::hub
