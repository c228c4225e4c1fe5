#include "hub/server/UploadStore.h"

#include "hub/server/BufferPool.h"

#include "common/Base64Decoder.h"
#include "common/Helpers.h"
#include "common/Md5.h"
#include "common/Tokens.h"
#include "hub/core/HubOwnFiles.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <pugixml.hpp>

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

}  // namespace

QString commandSafePeerText(const QString& value) {
    QString out;
    const QList<uint> codes = value.normalized(QString::NormalizationForm_C).toUcs4();
    for (uint c : codes) {
        if (QChar::isLetter(c) || QChar::isDigit(c) || c == ' ' || c == '.' || c == '-' || c == '_')
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        else
            out += QLatin1Char('_');
    }
    return out;
}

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

QByteArray Base64Stream::bytes() const { return QByteArray::fromRawData(out_ ? out_ : "", qsizetype(used_)); }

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
    const std::size_t kSlice = scratchBytes(capLimit_);
    if (scratchCap_ < kSlice) {
        scratch_ = std::make_unique<char[]>(kSlice + 16);
        scratchCap_ = kSlice;
    }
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
    if (cap_ < need)
        out_ = static_cast<char*>(bufferpool::grow(out_, &cap_, std::max(need, std::min(cap_ * 2, capLimit_))));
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

QString downloadsRoot(const QString& downloadDir) {
    static const char* const perUpload[] = {"{iPadName}", "{ipadName}", "{iPadId}", "{ipadId}", "{path}"};
    const QStringList parts = toLocalPath(downloadDir).split(QLatin1Char('/'));
    QStringList kept;
    for (const QString& part : parts) {
        bool names = false;
        for (const char* t : perUpload) names = names || part.contains(QLatin1String(t));
        if (names) break;
        kept << part;
    }
    const QString prefix = kept.join(QLatin1Char('/'));
    if (prefix.trimmed().isEmpty()) return {};
    return GetDownloadFolder(prefix, QString(), QString(), QString());
}

QString GetDownloadFolder(const QString& downloadDir, const QString& name, const QString& id, const QString& path) {
    // The clean-up of blanks and "__" is for the text the operator's template and the iPad's
    // values make up; what the standard tokens give (the documents folder, which may well be
    // /home/a__b) is held apart from it, or the files would go to another folder than the one
    // named. A peer's "%" is held apart as well, so that it never forms a time code (some hold
    // "/", which would add folders); so is a "%" of a standard token's value.
    constexpr char16_t kHeldPercent = 0xF7A5;
    constexpr char16_t kHeldUnderscore = 0xF7A6;
    constexpr char16_t kHeldBlank = 0xF7A7;
    auto strip = [&](QString v) {
        for (char16_t h : {kHeldPercent, kHeldUnderscore, kHeldBlank}) v.replace(QChar(h), QLatin1Char('_'));
        return v;
    };
    auto heldPeer = [&](const QString& v) { return strip(v).replace(QLatin1Char('%'), QChar(kHeldPercent)); };
    auto heldStandard = [&](const QString& v) {
        return heldPeer(v)
            .replace(QLatin1Char('_'), QChar(kHeldUnderscore))
            .replace(QLatin1Char(' '), QChar(kHeldBlank));
    };
    TokenMap map;
    AddStandardTokens(map);
    for (auto it = map.begin(); it != map.end(); ++it) it.value() = heldStandard(it.value());
    const QString safeName = heldPeer(safeComponent(name));
    const QString safeId = heldPeer(safeComponent(id));
    map.insert(QStringLiteral("{iPadName}"), safeName);
    map.insert(QStringLiteral("{ipadName}"), safeName);
    map.insert(QStringLiteral("{iPadId}"), safeId);
    map.insert(QStringLiteral("{ipadId}"), safeId);
    map.insert(QStringLiteral("{path}"), heldPeer(safeRelativePath(path)));
    QString folder = strip(toLocalPath(downloadDir));
    ExpandTextTokens(map, folder);
    folder = toLocalPath(folder.trimmed());
    while (folder.contains(QLatin1String("  "))) folder.replace(QLatin1String("  "), QLatin1String(" "));
    while (folder.contains(QLatin1String("__"))) folder.replace(QLatin1String("__"), QLatin1String("_"));
    folder.replace(QLatin1String("/ "), QLatin1String("/"));
    folder.replace(QLatin1String(" /"), QLatin1String("/"));
    folder.replace(QChar(kHeldPercent), QLatin1Char('%'));
    folder.replace(QChar(kHeldUnderscore), QLatin1Char('_'));
    folder.replace(QChar(kHeldBlank), QLatin1Char(' '));
    // The clean-up above may have joined a peer's text into "." or ".."; such parts never
    // lead out of the folder.
    QStringList parts = folder.split(QLatin1Char('/'));
    for (QString& p : parts)
        if (p == QLatin1String(".") || p == QLatin1String("..")) p = QStringLiteral("_");
    folder = parts.join(QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// ---- storing one upload ------------------------------------------------------------------
//
// Each step takes what the ones before found; the first that fails ends the upload with its
// text, which the server answers.

namespace {

// A peer's path taken apart: the folders below the iPad's ("" or ending in a separator, "/" or
// "\"), the file's name and its extension (from the last ".", with it); and the folders and
// the name as they are stored.
struct UploadPath {
    QString dir;
    QString base;
    QString ext;
    QString storedDir;
    QString storedName;
};

// A drive is dropped and a rooted path is taken as relative to the iPad's folder, as before.
UploadPath splitUploadPath(const QString& path) {
    QString rest = path;
    if (rest.size() >= 2 && rest[1] == QLatin1Char(':')) rest = rest.mid(2);
    const int sep = int(std::max(rest.lastIndexOf(QLatin1Char('/')), rest.lastIndexOf(QLatin1Char('\\'))));
    UploadPath p;
    p.dir = rest.left(sep + 1);
    while (p.dir.startsWith(QLatin1Char('/')) || p.dir.startsWith(QLatin1Char('\\'))) p.dir.remove(0, 1);
    const QString fileName = rest.mid(sep + 1);
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    p.ext = dot >= 0 ? fileName.mid(dot) : QString();
    p.base = dot >= 0 ? fileName.left(dot) : fileName;
    p.storedDir = sanitizeChars(toLocalPath(p.dir));
    p.storedName = sanitizeChars(p.base + p.ext);
    return p;
}

bool isXml(const QString& ext) { return ext.compare(QLatin1String(".xml"), Qt::CaseInsensitive) == 0; }

// Each part within 255 characters, and a kind the booths send.
QString checkPathAndKind(const UploadPath& p, const QString& path) {
    if (p.dir.size() > 255 || p.base.size() > 255 || p.ext.size() > 255)
        return QStringLiteral("ERROR: path too long: ") + path;
    static const char* const allowed[] = {".xml", ".jpg", ".gif", ".mp4", ".txt"};
    bool ok = false;
    for (const char* a : allowed) ok = ok || p.ext.compare(QLatin1String(a), Qt::CaseInsensitive) == 0;
    if (!ok) return QStringLiteral("ERROR: only XML, JPEG, GIF, MP4 and TXT files allowed, path: ") + path;
    return {};
}

// The file's bytes and their MD5: decoded while the request arrived when the reader could, else
// the Base64 text straight into the file's buffer, MD5 on the way.
QByteArray decodedData(const FileMessage& f, QString& md5) {
    if (f.predecoded) {
        md5 = f.decodedMd5;
        return f.decoded;
    }
    QByteArray bytes(qsizetype(f.data.size() / 4 * 3 + 3), Qt::Uninitialized);
    const std::size_t len = decodeBase64WithMd5(f.data, bytes.data(), &md5);
    bytes.truncate(qsizetype(len));
    return bytes;
}

// True when a part of the path, as it would be stored, names one of the hub's own files. Only
// those names are refused: a booth may well send others that start with a dot.
bool namesHubOwnFile(const UploadPath& p) {
    for (const QString& part : splitPeerPath(p.storedDir))
        if (isHubOwnFileName(part)) return true;
    return isHubOwnFileName(p.storedName);
}

// The iPad's folder and the path's folders below it, made (never outside it, links included);
// file receives where the upload is written.
QString makeDestination(const FileMessage& f, const UploadPath& p, const UploadServerConfig& cfg, QString& file) {
    const QString outside = QStringLiteral("ERROR: path leads outside the download folder: ") + f.path;
    const QString root = GetDownloadFolder(cfg.downloadDir, f.name, f.id, f.path);
    const std::optional<QString> below = joinInside(root, p.storedDir);
    if (!below) return outside;
    const QString folder = *below;
    if (!CreateFolderPath(root)) return QStringLiteral("Error creating folder: ") + folder;
    if (!isInsideRealPath(root, folder)) return outside;
    if (!CreateFolderPath(folder)) return QStringLiteral("Error creating folder: ") + folder;
    file = folder + QLatin1Char('/') + p.storedName;
    if (!isInsideRealPath(root, folder) || !isInsideRealPath(root, file)) return outside;
    return {};
}

// A stored session summary with print information goes to the print queue.
QString queueSessionSummary(const QString& file, const HubSink& sink) {
    pugi::xml_document doc;
    if (!doc.load_file(QFile::encodeName(file).constData())) return QStringLiteral("Unable to read XML file: ") + file;
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) == "tamsel_systems_photobooth" && root.child("photo_information") &&
        sink.queuePrintFile)
        sink.queuePrintFile(file);
    return {};
}

void logTo(const HubSink& sink, const QString& text) {
    if (sink.logMessage) sink.logMessage(text);
}

// The operator's command: its tokens expanded with the iPad's name and id reduced to characters
// no shell acts on; the stored file's path follows as "$1", a parameter of the shell that runs
// the line, so it arrives exactly as stored whatever it holds. The log shows the path in place
// of "$1".
void runOperatorCommand(const FileMessage& f, const QString& file, const UploadServerConfig& cfg, const HubSink& sink) {
    TokenMap map;
    AddStandardTokens(map);
    map.insert(QStringLiteral("{ipadName}"), commandSafePeerText(f.name));
    map.insert(QStringLiteral("{ipadId}"), commandSafePeerText(f.id));
    QString line = cfg.cmdline;
    ExpandTextTokens(map, line);
    const QString command = line + QStringLiteral(" \"$1\"");
    const QString shown = line + QStringLiteral(" \"") + file + QLatin1Char('"');
    const int rc = sink.runCommand ? sink.runCommand(command, file) : RunCommand(command, false, nullptr, {file});
    if (rc == 0 || rc == 1)
        logTo(sink, QStringLiteral("Running command: ") + shown);
    else
        logTo(sink, QStringLiteral("Error %1 running editor command:\n").arg(rc) + shown);
}

}  // namespace

QString storeUploadedFile(const FileMessage& f, const UploadServerConfig& cfg, const HubSink& sink) {
    const QString& path = f.path;
    const QString& name = f.name;
    const UploadPath at = splitUploadPath(path);
    if (QString error = checkPathAndKind(at, path); !error.isEmpty()) return error;
    if (!fileKeyMatches(cfg.password, f.md5, f.key))
        return QStringLiteral("Incorrect password downloading ") + path + QStringLiteral(" from ") + name;
    QString md5;
    QByteArray bytes = decodedData(f, md5);
    if (md5 != f.md5) return QStringLiteral("Checksum error downloading ") + path + QStringLiteral(" from ") + name;
    if (namesHubOwnFile(at))
        return QStringLiteral("ERROR: path uses a name the hub keeps for its own files: ") + path +
               QStringLiteral(" from ") + name;
    QString file;
    if (QString error = makeDestination(f, at, cfg, file); !error.isEmpty()) return error;
    // Written under a temporary name and renamed into place; an existing file without write
    // permission is kept (and the upload refused).
    if (!writeFileAtomically(file, bytes))
        return QStringLiteral("Error saving ") + path + QStringLiteral(" from ") + name + QStringLiteral(" to ") + file;
    bytes = QByteArray();
    logTo(sink, QStringLiteral("Downloaded ") + path + QStringLiteral(" from ") + name + QStringLiteral(" -> ") + file);
    if (cfg.print && isXml(at.ext))
        if (QString error = queueSessionSummary(file, sink); !error.isEmpty()) return error;
    if (cfg.runCommandOnDownloadedFiles) runOperatorCommand(f, file, cfg, sink);
    return {};
}

}  // namespace tamsel::hub
