#include "hub/email/MimeEmail.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>
// glib names a member "signals", which Qt defines as a word of its own.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")
#include <mutex>

namespace tamsel::hub {

namespace mime_detail {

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
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            if (p_) g_object_unref(p_);
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_;
};

}  // namespace mime_detail

using mime_detail::Ref;

namespace {

void initGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QByteArray u8(const QString& s) {
    return s.toUtf8();
}

// A part whose content is the file at path, base64-encoded when written; the file is opened
// now and read when the message is written. With marker, the part holds that text, already
// encoded, in place of the file, and *file gets the file's stream.
GMimePart* filePart(const QString& path, const QString& filename, const char* disposition, QString* error,
                    const QByteArray& marker = {}, GMimeStream** file = nullptr) {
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
    GMimeDataWrapper* content;
    if (file) {
        *file = stream;
        GMimeStream* held = g_mime_stream_mem_new_with_buffer(marker.constData(), size_t(marker.size()));
        content = g_mime_data_wrapper_new_with_stream(held, GMIME_CONTENT_ENCODING_BASE64);
        g_object_unref(held);
    } else {
        content = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
        g_object_unref(stream);
    }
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

struct MimeEmail::Composition {
    // A file set aside: its part, and the file's stream.
    struct File {
        GMimeObject* part;  // held by message
        Ref<GMimeStream> stream;
    };
    bool setFilesAside = false;
    QByteArray marker;  // set aside: the text each file part holds, followed by its number and "\n"
    std::vector<File> files;
    Ref<GMimeMessage> message;
};

template <typename Files>
bool MimeEmail::addFileParts(GMimeMultipart* multipart, const Files& files, const char* disposition, QString* error,
                             Composition& c) {
    for (const FilePart& f : files) {
        GMimeStream* file = nullptr;
        const QByteArray marker = c.marker + QByteArray::number(qsizetype(c.files.size())) + '\n';
        GMimePart* part = filePart(f.path, f.filename, disposition, error, marker, c.setFilesAside ? &file : nullptr);
        if (!part) return false;
        if (file) c.files.push_back({GMIME_OBJECT(part), Ref<GMimeStream>(file)});
        if (!f.contentId.isEmpty()) g_mime_object_set_content_id(GMIME_OBJECT(part), u8(f.contentId).constData());
        g_mime_multipart_add(multipart, GMIME_OBJECT(part));
        g_object_unref(part);
    }
    return true;
}

bool MimeEmail::compose(Composition& c, QString* error) const {
    initGMime();
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };

    c.message = Ref<GMimeMessage>(g_mime_message_new(TRUE));
    const Ref<GMimeMessage>& msg = c.message;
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
        if (!addFileParts(GMIME_MULTIPART(body), related_, GMIME_DISPOSITION_INLINE, &why, c)) {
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
        if (!addFileParts(GMIME_MULTIPART(body), attachments_, GMIME_DISPOSITION_ATTACHMENT, &why, c)) {
            g_object_unref(body);
            return fail(why);
        }
    }
    g_mime_message_set_mime_part(msg.get(), body);
    g_object_unref(body);
    return true;
}

namespace {

GMimeFormatOptions* crlfFormat() {
    GMimeFormatOptions* options = g_mime_format_options_clone(g_mime_format_options_get_default());
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    return options;
}

}  // namespace

bool MimeEmail::writeMimeTo(int fd, bool pipe, QString* error) const {
    Composition c;
    if (!compose(c, error)) return false;
    GMimeMessage* const msg = c.message.get();

    // The descriptor stays the caller's.
    Ref<GMimeStream> target(pipe ? g_mime_stream_pipe_new(fd) : g_mime_stream_fs_new(fd));
    if (pipe)
        g_mime_stream_pipe_set_owner(GMIME_STREAM_PIPE(target.get()), FALSE);
    else
        g_mime_stream_fs_set_owner(GMIME_STREAM_FS(target.get()), FALSE);
    Ref<GMimeStream> out(g_mime_stream_buffer_new(target.get(), GMIME_STREAM_BUFFER_BLOCK_WRITE));
    GMimeFormatOptions* options = crlfFormat();
    const ssize_t written = g_mime_object_write_to_stream(GMIME_OBJECT(msg), options, out.get());
    g_mime_format_options_free(options);
    const bool flushed = g_mime_stream_flush(out.get()) == 0 && g_mime_stream_flush(target.get()) == 0;
    if (written < 0 || !flushed) {
        if (error) *error = QStringLiteral("unable to write the message");
        return false;
    }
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

// The message as the reader takes it: pieces of the text GMime wrote, each followed by the
// content of a file part (the file through the filters GMime writes it with), or by nothing.
struct MimeStream::State {
    struct Piece {
        qsizetype from = 0, to = 0;  // of text
        Ref<GMimeStream> content;    // then this, to its end (none after the last piece)
    };
    QByteArray text;
    std::vector<Piece> pieces;
    std::size_t current = 0;
    bool failed = false;
    QString error;

    qint64 fail(const QString& why) {
        if (!failed) error = why;
        failed = true;
        return -1;
    }
};

MimeStream::MimeStream(MimeEmail mail) : state_(std::make_shared<State>()), mail_(std::move(mail)) {}

MimeStream::~MimeStream() = default;

bool MimeStream::start(QString*) {
    State& st = *state_;
    // A message that cannot be composed fails at the first read, as one that breaks off later.
    MimeEmail::Composition c;
    c.setFilesAside = true;
    c.marker = "tamsel-file-content-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1() + '-';
    QString why;
    if (!mail_.compose(c, &why)) {
        st.fail(why);
        return true;
    }
    GMimeFormatOptions* options = crlfFormat();
    Ref<GMimeStream> mem(g_mime_stream_mem_new());
    const ssize_t written = g_mime_object_write_to_stream(GMIME_OBJECT(c.message.get()), options, mem.get());
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
    if (written >= 0) st.text = QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
    qsizetype at = 0;
    for (std::size_t i = 0; written >= 0 && i < c.files.size(); ++i) {
        // The marker as GMime wrote it (its line end made "\r\n"), in the order of the parts.
        const QByteArray marker = c.marker + QByteArray::number(qsizetype(i)) + "\r\n";
        const qsizetype found = st.text.indexOf(marker, at);
        if (found < 0) break;
        Ref<GMimeStream> content(g_mime_stream_filter_new(c.files[i].stream.get()));
        GMimeFilter* encode = g_mime_filter_basic_new(GMIME_CONTENT_ENCODING_BASE64, TRUE);
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(content.get()), encode);
        g_object_unref(encode);
        GMimeFilter* lineEnds = g_mime_format_options_create_newline_filter(options, c.files[i].part->ensure_newline);
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(content.get()), lineEnds);
        g_object_unref(lineEnds);
        st.pieces.push_back({at, found, std::move(content)});
        at = found + marker.size();
    }
    g_mime_format_options_free(options);
    if (written < 0 || st.pieces.size() != c.files.size()) {
        st.pieces.clear();
        st.fail(QStringLiteral("unable to write the message"));
        return true;
    }
    st.pieces.push_back({at, st.text.size(), Ref<GMimeStream>()});
    return true;
}

qint64 MimeStream::read(char* buffer, qint64 size) {
    State& st = *state_;
    if (st.failed) return -1;
    while (st.current < st.pieces.size()) {
        State::Piece& piece = st.pieces[st.current];
        if (piece.from < piece.to) {
            const qint64 n = std::min<qint64>(size, piece.to - piece.from);
            std::memcpy(buffer, st.text.constData() + piece.from, size_t(n));
            piece.from += qsizetype(n);
            return n;
        }
        if (piece.content) {
            // A filter may take a read's bytes without giving any yet: read on until the end.
            const ssize_t n = g_mime_stream_read(piece.content.get(), buffer, size_t(size));
            if (n > 0) return n;
            if (n < 0) return st.fail(QStringLiteral("unable to write the message"));
            if (!g_mime_stream_eos(piece.content.get())) continue;
            piece.content = Ref<GMimeStream>();
        }
        ++st.current;
    }
    return 0;
}

QString MimeStream::error() const {
    return state_->error;
}

}  // namespace tamsel::hub
