#include "hub/email/MimeEmail.h"

#include "common/Cipher.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>
#include <algorithm>
#include <cstring>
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

QByteArray u8(const QString& s) { return s.toUtf8(); }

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
    // Files are set aside when marker is set: the text each file part holds, followed by its
    // number and "\n".
    QByteArray marker;
    std::vector<Ref<GMimeStream>> files;  // set aside, in the order of their parts
    Ref<GMimeMessage> message;
};

template <typename Files>
bool MimeEmail::addFileParts(GMimeMultipart* multipart, const Files& files, const char* disposition, QString* error,
                             Composition& c) {
    for (const FilePart& f : files) {
        GMimeStream* file = nullptr;
        const bool aside = !c.marker.isEmpty();
        const QByteArray marker =
            aside ? c.marker + QByteArray::number(qsizetype(c.files.size())) + '\n' : QByteArray();
        GMimePart* part = filePart(f.path, f.filename, disposition, error, marker, aside ? &file : nullptr);
        if (!part) return false;
        if (file) c.files.emplace_back(file);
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

bool MimeEmail::writeMimeTo(int fd, QString* error) const {
    Composition c;
    if (!compose(c, error)) return false;
    GMimeMessage* const msg = c.message.get();

    // The descriptor stays the caller's.
    Ref<GMimeStream> target(g_mime_stream_fs_new(fd));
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
    const bool written = writeMimeTo(fd, &why);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        if (error) *error = why.isEmpty() ? QStringLiteral("unable to write ") + path : why;
        return false;
    }
    return true;
}

namespace {

constexpr qsizetype kLineBytes = 57;      // of a file, in one line of 76 characters
constexpr qsizetype kLinesAtOnce = 4096;  // read and encoded at a time

// bytes in base64 as GMime writes a part: 76 characters and "\r\n" a line; at the end (last)
// also the shorter last line, padded with "=", and its "\r\n".
void appendBase64(QByteArray& out, const unsigned char* in, qsizetype n, bool last) {
    const qsizetype lines = n / kLineBytes;
    const qsizetype tail = n - lines * kLineBytes;
    qsizetype at = out.size();
    out.resize(at + lines * 78 + (tail + 2) / 3 * 4 + 2);
    char* o = out.data() + at;
    auto line = [&](const unsigned char* p, qsizetype bytes) {
        o = Base64EncodeTo(p, std::size_t(bytes), o);
        *o++ = '\r';
        *o++ = '\n';
    };
    for (qsizetype l = 0; l < lines; ++l, in += kLineBytes) line(in, kLineBytes);
    if (last && tail > 0) line(in, tail);
    out.resize(o - out.data());
}

}  // namespace

// The message as the reader takes it: pieces of the text GMime wrote, each followed by the
// content of a file part, encoded here as GMime would write it, or by nothing.
struct MimeStream::State {
    struct Piece {
        qsizetype from = 0, to = 0;  // of text
        Ref<GMimeStream> file;       // then this, encoded (none after the last piece)
    };
    QByteArray text;
    std::vector<Piece> pieces;
    std::size_t current = 0;
    QByteArray input;    // of the file: the bytes not encoded yet
    QByteArray encoded;  // of the file: what the reader has not taken yet, from `taken`
    qsizetype taken = 0;
    bool failed = false;
    QString error;

    // Up to size bytes from where the reader is: their count, 0 at the end, -1 on a failure.
    qint64 next(char* buffer, qint64 size);
    // Encodes the next lines of the piece's file into `encoded`; false on a read failure.
    bool encodeMore(Piece& piece);
    qint64 fail(const QString& why) {
        if (!failed) error = why;
        failed = true;
        return -1;
    }
};

MimeStream::MimeStream(MimeEmail mail) : state_(std::make_shared<State>()), mail_(std::move(mail)) {}

MimeStream::~MimeStream() = default;

void MimeStream::start() {
    State& st = *state_;
    // A message that cannot be composed fails at the first read, as one that breaks off later.
    MimeEmail::Composition c;
    c.marker = "tamsel-file-content-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1() + '-';
    QString why;
    if (!mail_.compose(c, &why)) {
        st.fail(why);
        return;
    }
    GMimeFormatOptions* options = crlfFormat();
    Ref<GMimeStream> mem(g_mime_stream_mem_new());
    const ssize_t written = g_mime_object_write_to_stream(GMIME_OBJECT(c.message.get()), options, mem.get());
    g_mime_format_options_free(options);
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
    if (written >= 0) st.text = QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
    qsizetype at = 0;
    for (std::size_t i = 0; written >= 0 && i < c.files.size(); ++i) {
        // The marker as GMime wrote it (its line end made "\r\n"), in the order of the parts.
        const QByteArray marker = c.marker + QByteArray::number(qsizetype(i)) + "\r\n";
        const qsizetype found = st.text.indexOf(marker, at);
        if (found < 0) break;
        st.pieces.push_back({at, found, std::move(c.files[i])});
        at = found + marker.size();
    }
    if (written < 0 || st.pieces.size() != c.files.size()) {
        st.pieces.clear();
        st.fail(QStringLiteral("unable to write the message"));
        return;
    }
    st.pieces.push_back({at, st.text.size(), Ref<GMimeStream>()});
}

bool MimeStream::State::encodeMore(Piece& piece) {
    // Whole lines while the file goes on, the rest at its end.
    const qsizetype want = kLinesAtOnce * kLineBytes;
    const qsizetype had = input.size();
    input.resize(want);
    qsizetype got = had;
    bool end = false;
    while (got < want) {
        const ssize_t n = g_mime_stream_read(piece.file.get(), input.data() + got, size_t(want - got));
        if (n < 0) return false;
        if (n == 0) {
            end = g_mime_stream_eos(piece.file.get());
            if (end) break;
            continue;
        }
        got += n;
    }
    const qsizetype whole = end ? got : got / kLineBytes * kLineBytes;
    encoded.resize(0);
    taken = 0;
    appendBase64(encoded, reinterpret_cast<const unsigned char*>(input.constData()), whole, end);
    input.remove(0, whole);
    input.resize(got - whole);
    if (end) piece.file = Ref<GMimeStream>();
    return true;
}

qint64 MimeStream::State::next(char* buffer, qint64 size) {
    while (current < pieces.size()) {
        Piece& piece = pieces[current];
        if (piece.from < piece.to) {
            const qint64 n = std::min<qint64>(size, piece.to - piece.from);
            std::memcpy(buffer, text.constData() + piece.from, size_t(n));
            piece.from += qsizetype(n);
            return n;
        }
        if (taken < encoded.size()) {
            const qint64 n = std::min<qint64>(size, encoded.size() - taken);
            std::memcpy(buffer, encoded.constData() + taken, size_t(n));
            taken += qsizetype(n);
            return n;
        }
        if (piece.file) {
            if (!encodeMore(piece)) return fail(QStringLiteral("unable to write the message"));
            continue;
        }
        ++current;
    }
    return 0;
}

qint64 MimeStream::read(char* buffer, qint64 size) {
    State& st = *state_;
    // The buffer filled as far as the message goes: the client sends what one read gave.
    qint64 got = 0;
    while (got < size && !st.failed) {
        const qint64 n = st.next(buffer + got, size - got);
        if (n <= 0) break;
        got += n;
    }
    if (got > 0) return got;  // a failure on the way shows at the next read
    return st.failed ? -1 : 0;
}

QString MimeStream::error() const { return state_->error; }

}  // namespace tamsel::hub
