#include "hub/email/MimeEmail.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
// glib names a member "signals", which Qt defines as a word of its own.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")
#include <mutex>

namespace tamsel::hub {

namespace {

void initGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owns one reference of a GObject.
template <typename T>
class Ref {
public:
    explicit Ref(T* p = nullptr) : p_(p) {}
    ~Ref() {
        if (p_) g_object_unref(p_);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_;
};

QByteArray u8(const QString& s) {
    return s.toUtf8();
}

// A part whose content is the file at path, base64-encoded when written; the file is opened
// now and read when the message is written.
GMimePart* filePart(const QString& path, const QString& filename, const char* disposition, QString* error) {
    GError* err = nullptr;
    GMimeStream* stream = g_mime_stream_fs_open(QFile::encodeName(path).constData(), O_RDONLY, 0, &err);
    if (!stream) {
        if (err) g_error_free(err);
        if (error) *error = QStringLiteral("unable to read ") + path;
        return nullptr;
    }
    const QByteArray type = u8(contentTypeForFile(filename.isEmpty() ? path : filename));
    const qsizetype slash = type.indexOf('/');
    GMimePart* part = g_mime_part_new_with_type(type.left(slash).constData(), type.mid(slash + 1).constData());
    GMimeDataWrapper* content = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_object_unref(stream);
    g_mime_part_set_content(part, content);
    g_object_unref(content);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(part), disposition);
    if (!filename.isEmpty()) g_mime_part_set_filename(part, u8(filename).constData());
    return part;
}

GMimeObject* textPart(const char* subtype, const QString& text) {
    GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype);
    g_mime_text_part_set_text(part, u8(text).constData());
    GMimePart* p = GMIME_PART(part);
    g_mime_part_set_content_encoding(p, g_mime_part_get_best_content_encoding(p, GMIME_ENCODING_CONSTRAINT_7BIT));
    return GMIME_OBJECT(part);
}

void addAddresses(GMimeMessage* msg, GMimeAddressType type, const QStringList& addresses) {
    for (const QString& a : addresses) g_mime_message_add_mailbox(msg, type, "", u8(a).constData());
}

}  // namespace

QString contentTypeForFile(const QString& fileName) {
    static const QMimeDatabase db;
    const QMimeType t = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!t.isValid() || t.isDefault()) return QStringLiteral("application/octet-stream");
    return t.name();
}

QString MimeEmail::addRelatedFile(const QString& path) {
    QFileInfo fi(path);
    if (!fi.isFile() || !fi.isReadable()) return {};
    const QString id = QStringLiteral("part%1.%2@tamsel.hub")
                           .arg(related_.size() + 1)
                           .arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
    related_.append({path, fi.fileName(), id});
    return id;
}

bool MimeEmail::addFileAttachment(const QString& path) {
    QFileInfo fi(path);
    if (!fi.isFile() || !fi.isReadable()) return false;
    attachments_.append({path, fi.fileName(), {}});
    return true;
}

QString MimeEmail::attachmentFilename(int index) const {
    return index >= 0 && index < attachments_.size() ? attachments_[index].filename : QString();
}

void MimeEmail::setAttachmentFilename(int index, const QString& name) {
    if (index >= 0 && index < attachments_.size()) attachments_[index].filename = name;
}

namespace {

// A new multipart of subtype holding part (whose reference it takes over).
GMimeObject* wrap(const char* subtype, GMimeObject* part) {
    GMimeMultipart* multipart = g_mime_multipart_new_with_subtype(subtype);
    g_mime_multipart_add(multipart, part);
    g_object_unref(part);
    return GMIME_OBJECT(multipart);
}

}  // namespace

template <typename Files>
bool MimeEmail::addFileParts(GMimeMultipart* multipart, const Files& files, const char* disposition, QString* error) {
    for (const FilePart& f : files) {
        GMimePart* part = filePart(f.path, f.filename, disposition, error);
        if (!part) return false;
        if (!f.contentId.isEmpty()) g_mime_object_set_content_id(GMIME_OBJECT(part), u8(f.contentId).constData());
        g_mime_multipart_add(multipart, GMIME_OBJECT(part));
        g_object_unref(part);
    }
    return true;
}

bool MimeEmail::writeMimeTo(int fd, bool pipe, QString* error) const {
    initGMime();
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };

    Ref<GMimeMessage> msg(g_mime_message_new(TRUE));
    g_mime_message_set_subject(msg.get(), u8(subject_).constData(), "utf-8");
    if (!from_.isEmpty()) addAddresses(msg.get(), GMIME_ADDRESS_TYPE_FROM, {from_});
    addAddresses(msg.get(), GMIME_ADDRESS_TYPE_TO, to_);
    addAddresses(msg.get(), GMIME_ADDRESS_TYPE_CC, cc_);
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(msg.get(), now);
    g_date_time_unref(now);
    const qsizetype at = from_.lastIndexOf(u'@');
    const QByteArray domain = at >= 0 && at + 1 < from_.size() ? u8(from_.mid(at + 1)) : QByteArray("localhost");
    char* messageId = g_mime_utils_generate_message_id(domain.constData());
    g_mime_message_set_message_id(msg.get(), messageId);
    g_free(messageId);

    // html, with the files it shows beside it, with a plain-text alternative before it, and
    // the attachments around all of it.
    GMimeObject* body = textPart("html", html_);
    QString why;
    if (!related_.isEmpty()) {
        body = wrap("related", body);
        g_mime_object_set_content_type_parameter(body, "type", "text/html");
        if (!addFileParts(GMIME_MULTIPART(body), related_, GMIME_DISPOSITION_INLINE, &why)) {
            g_object_unref(body);
            return fail(why);
        }
    }
    if (!plain_.isEmpty()) {
        GMimeMultipart* alternative = g_mime_multipart_new_with_subtype("alternative");
        GMimeObject* plain = textPart("plain", plain_);
        g_mime_multipart_add(alternative, plain);
        g_object_unref(plain);
        g_mime_multipart_add(alternative, body);
        g_object_unref(body);
        body = GMIME_OBJECT(alternative);
    }
    if (!attachments_.isEmpty()) {
        body = wrap("mixed", body);
        if (!addFileParts(GMIME_MULTIPART(body), attachments_, GMIME_DISPOSITION_ATTACHMENT, &why)) {
            g_object_unref(body);
            return fail(why);
        }
    }
    g_mime_message_set_mime_part(msg.get(), body);
    g_object_unref(body);

    // The descriptor stays the caller's.
    Ref<GMimeStream> target(pipe ? g_mime_stream_pipe_new(fd) : g_mime_stream_fs_new(fd));
    if (pipe)
        g_mime_stream_pipe_set_owner(GMIME_STREAM_PIPE(target.get()), FALSE);
    else
        g_mime_stream_fs_set_owner(GMIME_STREAM_FS(target.get()), FALSE);
    Ref<GMimeStream> out(g_mime_stream_buffer_new(target.get(), GMIME_STREAM_BUFFER_BLOCK_WRITE));
    GMimeFormatOptions* options = g_mime_format_options_clone(g_mime_format_options_get_default());
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    const ssize_t written = g_mime_object_write_to_stream(GMIME_OBJECT(msg.get()), options, out.get());
    g_mime_format_options_free(options);
    const bool flushed = g_mime_stream_flush(out.get()) == 0 && g_mime_stream_flush(target.get()) == 0;
    if (written < 0 || !flushed) return fail(QStringLiteral("unable to write the message"));
    return true;
}

bool MimeEmail::writeMime(const QString& path, QString* error) const {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = QStringLiteral("unable to write ") + path;
        return false;
    }
    QString why;
    const bool written = writeMimeTo(fd, false, &why);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        if (error) *error = why.isEmpty() ? QStringLiteral("unable to write ") + path : why;
        return false;
    }
    return true;
}

struct MimeStream::State {
    int readFd = -1;
    int writeFd = -1;
    std::thread writer;
    std::mutex mutex;
    bool ok = false;
    QString error;
};

MimeStream::MimeStream(MimeEmail mail) : state_(std::make_shared<State>()), mail_(std::move(mail)) {}

MimeStream::~MimeStream() {
    // A writer still writing gets EPIPE once the reading end has gone, and stops.
    if (state_->readFd >= 0) ::close(state_->readFd);
    if (state_->writer.joinable()) state_->writer.join();
}

bool MimeStream::start(QString* error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        if (error) *error = QStringLiteral("unable to make a pipe");
        return false;
    }
    ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);  // fewer turns between writer and reader
    state_->readFd = fds[0];
    state_->writeFd = fds[1];
    const std::shared_ptr<State> st = state_;
    const MimeEmail mail = mail_;
    // A thread of its own, not a job on the blocking-job pool: the reader (often a pool job
    // itself, like the test email) waits for this writer, and a writer queued behind busy
    // readers in a bounded pool would never start.
    st->writer = std::thread([st, mail] {
        // A failed write to the closed pipe raises SIGPIPE for this thread: kept blocked, it
        // cannot end the program, and it is taken before the thread ends.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        QString why;
        const bool ok = mail.writeMimeTo(st->writeFd, true, &why);
        ::close(st->writeFd);
        const timespec zero{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &zero);
        std::lock_guard lock(st->mutex);
        st->ok = ok;
        st->error = why;
    });
    return true;
}

qint64 MimeStream::read(char* buffer, qint64 size) {
    ssize_t n;
    do {
        n = ::read(state_->readFd, buffer, size_t(size));
    } while (n < 0 && errno == EINTR);
    if (n > 0) return n;
    if (n < 0) {
        std::lock_guard lock(state_->mutex);
        state_->error = QStringLiteral("unable to read the message");
        return -1;
    }
    // The end of the pipe: the writer is done, whole or not.
    if (state_->writer.joinable()) state_->writer.join();
    std::lock_guard lock(state_->mutex);
    return state_->ok ? 0 : -1;
}

QString MimeStream::error() const {
    std::lock_guard lock(state_->mutex);
    return state_->error;
}

}  // namespace tamsel::hub
