#include "hub/server/UploadStore.h"

#include "hub/server/BufferPool.h"

#include "common/Base64Decoder.h"
#include "common/Helpers.h"
#include "common/Md5.h"
#include "common/Tokens.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <pugixml.hpp>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tamsel::hub {

namespace {

// Characters that may not stand in a stored file's name or folder.
QString sanitizeChars(QString s) {
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u == '*' || u == '?' || u == '<' || u == '>' || u == '|' || u == '"' || u == ':' || u < 0x20)
            c = QLatin1Char('_');
    }
    while (s.contains(QLatin1String("__"))) s.replace(QLatin1String("__"), QLatin1String("_"));
    return s;
}

// A peer's text made into one harmless folder-name part: no separators, no braces (so it can
// neither add tokens nor function tokens), never "." or "..", never blank (a blank name would
// make the folder above, with every other iPad's folder in it, this iPad's).
QString safeComponent(QString v) {
    v.replace(QLatin1Char('/'), QLatin1Char('_'));
    v.replace(QLatin1Char('\\'), QLatin1Char('_'));
    v.replace(QLatin1Char('{'), QLatin1Char('('));
    v.replace(QLatin1Char('}'), QLatin1Char(')'));
    v = sanitizeChars(v);
    if (v == QLatin1String(".") || v == QLatin1String("..") || v.trimmed().isEmpty()) v = QStringLiteral("_");
    return v;
}

// Braces of a peer's text made harmless for token expansion.
QString neutralBraces(QString v) {
    v.replace(QLatin1Char('{'), QLatin1Char('('));
    v.replace(QLatin1Char('}'), QLatin1Char(')'));
    return v;
}

// A peer's relative path with every part made harmless and "." / ".." / drive parts dropped.
QString safeRelativePath(const QString& path) {
    QStringList kept;
    for (const QString& part : splitPeerPath(path)) {
        if (part == QLatin1String(".") || part == QLatin1String("..")) continue;
        if (part.size() == 2 && part[1] == QLatin1Char(':')) continue;
        kept << safeComponent(part);
    }
    return kept.join(QLatin1Char('/'));
}

// The suite's own MD5 (the digest the iPads send), fed as the data arrives.
struct Md5 {
    Md5Context ctx;
    Md5() { MD5Init(&ctx); }
    void update(const char* p, std::size_t n) { MD5Update(&ctx, p, n); }
    QString hex() {
        unsigned char d[16];
        MD5Final(d, &ctx);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(d), 16).toHex());
    }
};

// Peer text inside the operator's shell command. The peer's value goes into the token map in a
// marked form: between two marks, with every ASCII character the shell treats specially moved
// to a private code point (so a peer's "%" never forms a time code either). After token
// expansion (function tokens may cut or change the value) the command is read with the shell's
// quoting rules and each peer character is written back in the form that keeps it literal where
// it stands: a whole marked value outside quotes as one single-quoted word, single characters
// outside quotes with a backslash, inside "..." with a backslash where the shell would act on
// them, inside '...' with the quote closed around "'". Where the operator's own text uses forms
// this reading cannot follow (`...`, $(...), ${...}, here-documents, $'...') or the value sits in
// a comment, the special characters become "_"; only the stored file's path, which follows the
// operator's text, is then still quoted whole.
constexpr char16_t kPeerBegin = 0xF8F0;
constexpr char16_t kPeerEnd = 0xF8F1;
constexpr char16_t kPathBegin = 0xF8F2;  // begins the stored file's path
constexpr char16_t kPeerChar = 0xF780;  // + the ASCII code of a special character

bool shellPlain(char16_t u) {
    return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           u == '_' || u == '.' || u == ',' || u == '/' || u == ':' || u == '@' || u == '+' || u == '-';
}
bool isPeerChar(char16_t u) { return u >= kPeerChar && u < kPeerChar + 0x80; }
bool isBegin(char16_t u) { return u == kPeerBegin || u == kPathBegin; }
bool isPeerMark(char16_t u) { return isBegin(u) || u == kPeerEnd || isPeerChar(u); }

QString markPeerText(const QString& value, char16_t begin = kPeerBegin) {
    QString out(1, QChar(begin));
    for (QChar ch : neutralBraces(value)) {
        const char16_t u = ch.unicode();
        if (isPeerMark(u))
            out += QLatin1Char('_');
        else if (shellPlain(u))
            out += ch;
        else
            out += QChar(char16_t(kPeerChar + u));
    }
    out += QChar(kPeerEnd);
    return out;
}

QString placePeerText(const QString& text) {
    const qsizetype n = text.size();
    // The operator's text, to see which shell forms it uses (a peer's plain characters may stay
    // in: none of them can form one of those forms).
    QString own;
    for (QChar ch : text)
        if (!isPeerMark(ch.unicode())) own += ch;
    const bool followable = !own.contains(QLatin1Char('`')) && !own.contains(QLatin1String("$(")) &&
                            !own.contains(QLatin1String("${")) && !own.contains(QLatin1String("<<")) &&
                            !own.contains(QLatin1String("$'"));
    enum class Q { None, Single, Double, Comment } q = Q::None;
    bool wordStart = true;
    QString out;
    auto peerNext = [&](qsizetype i) { return i < n && isPeerMark(text[i].unicode()); };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (isBegin(u) && (followable || u == kPathBegin) && q == Q::None) {
            // A whole value outside quotes: one single-quoted word.
            // (A function token may have cut a mark off: the word ends at the first character
            // that can only be the operator's.)
            qsizetype j = i + 1;
            while (j < n && text[j].unicode() != kPeerEnd && !isBegin(text[j].unicode()) &&
                   (isPeerChar(text[j].unicode()) || shellPlain(text[j].unicode())))
                ++j;
            if (j < n && text[j].unicode() == kPeerEnd) {
                QString value;
                for (qsizetype k = i + 1; k < j; ++k) {
                    const char16_t c = text[k].unicode();
                    value += isPeerChar(c) ? QChar(char16_t(c - kPeerChar)) : text[k];
                }
                out += ShellQuote(value);
                wordStart = false;
                i = j;
                continue;
            }
        }
        if (isBegin(u) || u == kPeerEnd) continue;
        if (isPeerChar(u)) {
            const QChar c(char16_t(u - kPeerChar));
            if (!followable || q == Q::Comment)
                out += QLatin1Char('_');
            else if (q == Q::None)
                out += c == QLatin1Char('\n') ? QStringLiteral("'\n'") : QStringLiteral("\\") + c;
            else if (q == Q::Single)
                out += c == QLatin1Char('\'') ? QStringLiteral("'\\''") : QString(c);
            else
                out += QStringLiteral("$`\"\\").contains(c) ? QStringLiteral("\\") + c : QString(c);
            wordStart = false;
            continue;
        }
        const QChar ch = text[i];
        switch (q) {
        case Q::None:
            if ((u == '\\' || u == '$') && peerNext(i + 1)) {
                // The operator's escape or "$" would act on the peer's text: a "\" is dropped (the
                // shell would drop it before a plain character), a "$" stays a "$".
                if (u == '$') out += QStringLiteral("\\$");
                wordStart = false;
                continue;
            }
            if (u == '\\') {
                out += ch;
                if (i + 1 < n) out += text[++i];
                wordStart = false;
                continue;
            }
            if (u == '\'') q = Q::Single;
            else if (u == '"') q = Q::Double;
            else if (u == '#' && wordStart) q = Q::Comment;
            out += ch;
            wordStart = u == ' ' || u == '\t' || u == '\n' || u == ';' || u == '&' || u == '|' || u == '(' ||
                        u == ')' || u == '<' || u == '>';
            continue;
        case Q::Single:
            if (u == '\'') q = Q::None;
            break;
        case Q::Double:
            if ((u == '\\' || u == '$') && peerNext(i + 1)) {
                out += QStringLiteral("\\") + ch;  // a literal "\" or "$" before the peer's text
                continue;
            }
            if (u == '\\') {
                out += ch;
                if (i + 1 < n) out += text[++i];
                continue;
            }
            if (u == '"') q = Q::None;
            break;
        case Q::Comment:
            if (u == '\n') {
                q = Q::None;
                wordStart = true;
            }
            break;
        }
        out += ch;
        wordStart = false;
    }
    return out;
}

QString expandWithPeerValues(const QString& text, const TokenMap& extra) {
    TokenMap map;
    AddStandardTokens(map);
    for (auto it = extra.begin(); it != extra.end(); ++it) map.insert(it.key(), it.value());
    QString out = text;
    ExpandTextTokens(map, out);
    return out;
}

}  // namespace

std::size_t decodeBase64WithMd5(std::string_view in, char* out, QString* md5Hex) {
    std::unique_ptr<Md5> md5;
    if (md5Hex) md5 = std::make_unique<Md5>();
    Base64Decoder decoder;
    char* o = out;
    // In slices, so that the digest reads bytes still in the cache.
    constexpr std::size_t kSlice = 64 * 1024;
    for (std::size_t at = 0; at < in.size() && !decoder.stopped(); at += kSlice) {
        const std::size_t n = decoder.feed(in.data() + at, std::min(kSlice, in.size() - at), o);
        if (md5) md5->update(o, n);
        o += n;
    }
    const std::size_t last = decoder.finish(o);
    if (md5) {
        md5->update(o, last);
        *md5Hex = md5->hex();
    }
    return std::size_t(o + last - out);
}

struct Base64Stream::Md5State : Md5 {};

Base64Stream::Base64Stream() = default;

Base64Stream::~Base64Stream() {
    delete md5State_;
    bufferpool::give(out_, cap_);
}

QByteArray Base64Stream::bytes() const {
    return QByteArray::fromRawData(out_ ? out_ : "", qsizetype(used_));
}

void Base64Stream::reset() {
    used_ = 0;
    decoder_.reset();
    clean_ = true;
    backslash_ = false;
    md5_.clear();
    delete md5State_;
    md5State_ = new Md5State;
}

namespace {

// Copies text to out without the backslash of each "\/" (the JSON escape of "/" that the
// booths' writer puts before every "/" of the data: one character in 65). The decoder skips a
// backslash and a "/" follows it, so dropping the pair's backslash first changes nothing it
// decodes; it only keeps the decoder on its fast path. A backslash at the end of the piece is
// left to the caller (its next character is not known yet). out needs room for n + 16 bytes.
// Returns the bytes written.
std::size_t copyWithoutSlashEscapes(const char* text, std::size_t n, char* out);

#if defined(__x86_64__)
// For each 8-bit mask of bytes to drop: the shuffle that packs the kept bytes of 8 to the front.
struct PackTable {
    alignas(16) std::uint8_t shuffle[256][8]{};
    constexpr PackTable() {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int i = 0; i < 8; ++i)
                if (!(m & (1 << i))) shuffle[m][k++] = std::uint8_t(i);
            for (; k < 8; ++k) shuffle[m][k] = 0x80;
        }
    }
};
constexpr PackTable kPack;

__attribute__((target("ssse3,popcnt"))) std::size_t copyWithoutSlashEscapesSsse3(const char* text, std::size_t n,
                                                                                  char* out) {
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i slash = _mm_set1_epi8('/');
    char* o = out;
    std::size_t i = 0;
    // 16 bytes at a time; the byte after the block is looked at too (is it "/"?).
    while (i + 17 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const unsigned bs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash)));
        if (bs == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
            o += 16;
            i += 16;
            continue;
        }
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1));
        const unsigned drop = bs & unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(next, slash)));
        const unsigned lo = drop & 0xFF, hi = drop >> 8;
        const __m128i packedLo =
            _mm_shuffle_epi8(v, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.shuffle[lo])));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), packedLo);
        o += 8 - _mm_popcnt_u32(lo);
        const __m128i packedHi = _mm_shuffle_epi8(_mm_srli_si128(v, 8),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.shuffle[hi])));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), packedHi);
        o += 8 - _mm_popcnt_u32(hi);
        i += 16;
    }
    return std::size_t(o - out) + copyWithoutSlashEscapes(text + i, n - i, o);
}

const bool kHaveSsse3 = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
#endif

std::size_t copyWithoutSlashEscapes(const char* text, std::size_t n, char* out) {
#if defined(__x86_64__)
    if (n >= 17 && kHaveSsse3) return copyWithoutSlashEscapesSsse3(text, n, out);
#endif
    char* o = out;
    std::size_t i = 0;
    while (i < n) {
        const void* hit = std::memchr(text + i, '\\', n - i);
        const std::size_t end = hit ? std::size_t(static_cast<const char*>(hit) - text) : n;
        std::memcpy(o, text + i, end - i);
        o += end - i;
        i = end;
        if (i >= n) break;
        if (i + 1 < n && text[i + 1] != '/') *o++ = '\\';  // not an escaped "/": the decoder sees it
        ++i;
    }
    // A backslash ending the piece was dropped above; it is the caller's.
    return std::size_t(o - out);
}

}  // namespace

void Base64Stream::feed(const char* text, std::size_t n) {
    if (!md5State_) reset();
    if (decoder_.stopped() || n == 0) return;
    // A backslash that ended the previous piece: dropped before "/", else the decoder sees it.
    if (backslash_) {
        backslash_ = false;
        if (text[0] == '/') {
            decodePiece("/", 1);
            ++text;
            --n;
        } else {
            decodePiece("\\", 1);
        }
    }
    if (n == 0) return;
    if (text[n - 1] == '\\') {
        // Held back until the next character is known (a "\\" pair ending here is no escape of
        // "/", and the decoder skips both backslashes either way).
        backslash_ = true;
        --n;
    }
    constexpr std::size_t kSlice = 16 * 1024;
    if (!scratch_) scratch_ = std::make_unique<char[]>(kSlice + 16);
    for (std::size_t at = 0; at < n && !decoder_.stopped(); at += kSlice) {
        const std::size_t len = std::min(kSlice, n - at);
        std::size_t kept = copyWithoutSlashEscapes(text + at, len, scratch_.get());
        // A backslash ending a slice is judged by the byte after it: the next slice's first, or
        // the backslash held back above.
        if (text[at + len - 1] == '\\' && !(at + len < n && text[at + len] == '/')) scratch_[kept++] = '\\';
        decodePiece(scratch_.get(), kept);
    }
}

void Base64Stream::decodePiece(const char* text, std::size_t n) {
    if (decoder_.stopped() || n == 0) return;
    const std::size_t need = used_ + n / 4 * 3 + 8;
    if (cap_ < need) out_ = static_cast<char*>(bufferpool::grow(out_, &cap_, std::max(need, cap_ * 2)));
    // Only the alphabet, "=" and the JSON escape "\/" (whose backslash is gone by now) keep the
    // text clean.
    auto odd = [](void* context, unsigned char c, std::size_t) {
        if (c != '=') *static_cast<bool*>(context) = false;
    };
    char* start = out_ + used_;
    const std::size_t got = decoder_.feed(text, n, start, odd, &clean_);
    // A NUL that ended the text is outside the alphabet too.
    if (decoder_.stopped()) clean_ = false;
    md5State_->update(start, got);
    used_ += got;
}

void Base64Stream::finish() {
    if (!md5State_) reset();
    if (backslash_) {
        backslash_ = false;
        decodePiece("\\", 1);  // the text's last character: no escape
    }
    if (cap_ < used_ + 4) out_ = static_cast<char*>(bufferpool::grow(out_, &cap_, used_ + 4));
    char* start = out_ + used_;
    const std::size_t got = decoder_.finish(start);
    md5State_->update(start, got);
    used_ += got;
    md5_ = md5State_->hex();
}

QString GetDownloadFolder(const QString& downloadDir, const QString& name, const QString& id, const QString& path) {
    // A peer's "%" is held apart while the template's tokens are expanded, so that it never forms
    // a time code (some hold "/", which would add folders).
    constexpr char16_t kHeldPercent = 0xF7A5;
    auto held = [&](QString v) {
        v.replace(QChar(kHeldPercent), QLatin1Char('_'));
        v.replace(QLatin1Char('%'), QChar(kHeldPercent));
        return v;
    };
    TokenMap extra;
    const QString safeName = held(safeComponent(name));
    const QString safeId = held(safeComponent(id));
    extra.insert(QStringLiteral("{iPadName}"), safeName);
    extra.insert(QStringLiteral("{ipadName}"), safeName);
    extra.insert(QStringLiteral("{iPadId}"), safeId);
    extra.insert(QStringLiteral("{ipadId}"), safeId);
    extra.insert(QStringLiteral("{path}"), held(safeRelativePath(path)));
    QString folder = expandWithPeerValues(toLocalPath(downloadDir), extra);
    folder = folder.replace(QChar(kHeldPercent), QLatin1Char('%')).trimmed();
    folder = toLocalPath(folder);
    while (folder.contains(QLatin1String("  "))) folder.replace(QLatin1String("  "), QLatin1String(" "));
    while (folder.contains(QLatin1String("__"))) folder.replace(QLatin1String("__"), QLatin1String("_"));
    folder.replace(QLatin1String("/ "), QLatin1String("/"));
    folder.replace(QLatin1String(" /"), QLatin1String("/"));
    // The clean-up above may have joined a peer's text into "." or ".."; such parts never
    // lead out of the folder.
    QStringList parts = folder.split(QLatin1Char('/'));
    for (QString& p : parts)
        if (p == QLatin1String(".") || p == QLatin1String("..")) p = QStringLiteral("_");
    folder = parts.join(QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString storeUploadedFile(const FileMessage& f, const UploadServerConfig& cfg, const HubSink& sink) {
    auto log = [&](const QString& t) {
        if (sink.logMessage) sink.logMessage(t);
    };
    const QString& path = f.path;
    const QString& name = f.name;

    // 1. Directory, file name and extension ("/" or "\" between folders; a drive is dropped).
    QString rest = path;
    if (rest.size() >= 2 && rest[1] == QLatin1Char(':')) rest = rest.mid(2);
    const int sep = int(std::max(rest.lastIndexOf(QLatin1Char('/')), rest.lastIndexOf(QLatin1Char('\\'))));
    QString dir = rest.left(sep + 1);
    // A rooted path is taken as relative to the iPad's folder, as before.
    while (dir.startsWith(QLatin1Char('/')) || dir.startsWith(QLatin1Char('\\'))) dir.remove(0, 1);
    const QString fileName = rest.mid(sep + 1);
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    const QString ext = dot >= 0 ? fileName.mid(dot) : QString();
    const QString base = dot >= 0 ? fileName.left(dot) : fileName;
    if (dir.size() > 255 || base.size() > 255 || ext.size() > 255)
        return QStringLiteral("ERROR: path too long: ") + path;

    // 2. Kind.
    static const char* const allowed[] = {".xml", ".jpg", ".gif", ".mp4", ".txt"};
    bool ok = false;
    for (const char* a : allowed) ok = ok || ext.compare(QLatin1String(a), Qt::CaseInsensitive) == 0;
    if (!ok) return QStringLiteral("ERROR: only XML, JPEG, GIF, MP4 and TXT files allowed, path: ") + path;

    // 3. Key.
    if (!fileKeyMatches(cfg.password, f.md5, f.key))
        return QStringLiteral("Incorrect password downloading ") + path + QStringLiteral(" from ") + name;

    // 4, 5. Base64 straight into the file's buffer, MD5 on the way (done while the request
    // arrived when the reader could).
    QByteArray bytes;
    QString md5;
    if (f.predecoded) {
        bytes = f.decoded;
        md5 = f.decodedMd5;
    } else {
        bytes = QByteArray(qsizetype(f.data.size() / 4 * 3 + 3), Qt::Uninitialized);
        const std::size_t len = decodeBase64WithMd5(f.data, bytes.data(), &md5);
        bytes.truncate(qsizetype(len));
    }
    if (md5 != f.md5) return QStringLiteral("Checksum error downloading ") + path + QStringLiteral(" from ") + name;

    // 6. The iPad's folder, and the path's folders below it (never outside it).
    QString root = GetDownloadFolder(cfg.downloadDir, name, f.id, path);
    const std::optional<QString> below = joinInside(root, sanitizeChars(toLocalPath(dir)));
    if (!below) return QStringLiteral("ERROR: path leads outside the download folder: ") + path;
    const QString folder = *below;
    if (!CreateFolderPath(root)) return QStringLiteral("Error creating folder: ") + folder;
    if (!isInsideRealPath(root, folder))
        return QStringLiteral("ERROR: path leads outside the download folder: ") + path;
    if (!CreateFolderPath(folder)) return QStringLiteral("Error creating folder: ") + folder;

    // 7, 8. Written under a temporary name and renamed into place.
    const QString file = folder + QLatin1Char('/') + sanitizeChars(base + ext);
    if (!isInsideRealPath(root, folder) || !isInsideRealPath(root, file))
        return QStringLiteral("ERROR: path leads outside the download folder: ") + path;
    {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return QStringLiteral("Error saving ") + path + QStringLiteral(" from ") + name + QStringLiteral(" to ") + file;
        if (out.write(bytes) != bytes.size() || !out.commit()) {
            out.cancelWriting();
            return QStringLiteral("Error writing ") + path + QStringLiteral(" from ") + name + QStringLiteral(" to ") + file;
        }
    }
    bytes = QByteArray();

    // 9.
    log(QStringLiteral("Downloaded ") + path + QStringLiteral(" from ") + name + QStringLiteral(" -> ") + file);

    // 10. Session summaries with print information go to the print queue.
    if (cfg.print && ext.compare(QLatin1String(".xml"), Qt::CaseInsensitive) == 0) {
        pugi::xml_document doc;
        if (!doc.load_file(QFile::encodeName(file).constData()))
            return QStringLiteral("Unable to read XML file: ") + file;
        const pugi::xml_node root = doc.document_element();
        if (std::string_view(root.name()) == "tamsel_systems_photobooth" && root.child("photo_information") &&
            sink.queuePrintFile)
            sink.queuePrintFile(file);
    }

    // 11. The operator's command; peer values (name, id, the file's path) are quoted for the
    // place they stand in and their braces neutralised.
    if (cfg.runCommandOnDownloadedFiles) {
        TokenMap extra;
        extra.insert(QStringLiteral("{ipadName}"), markPeerText(name));
        extra.insert(QStringLiteral("{ipadId}"), markPeerText(f.id));
        const QString command =
            placePeerText(expandWithPeerValues(cfg.cmdline, extra) + QLatin1Char(' ') + markPeerText(file, kPathBegin));
        const int rc = sink.runCommand ? sink.runCommand(command) : RunCommand(command, false);
        if (rc == 0 || rc == 1)
            log(QStringLiteral("Running command: ") + command);
        else
            log(QStringLiteral("Error %1 running editor command:\n").arg(rc) + command);
    }
    return {};
}

}  // namespace tamsel::hub
