#include "hub/server/UploadStore.h"

#include "common/Helpers.h"
#include "common/Tokens.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <openssl/evp.h>
#include <pugixml.hpp>
#include <array>
#include <memory>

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
// neither add tokens nor function tokens), never "." or "..".
QString safeComponent(QString v) {
    v.replace(QLatin1Char('/'), QLatin1Char('_'));
    v.replace(QLatin1Char('\\'), QLatin1Char('_'));
    v.replace(QLatin1Char('{'), QLatin1Char('('));
    v.replace(QLatin1Char('}'), QLatin1Char(')'));
    v = sanitizeChars(v);
    if (v == QLatin1String(".") || v == QLatin1String("..")) v = QStringLiteral("_");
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

struct Md5 {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    Md5() { EVP_DigestInit_ex(ctx, EVP_md5(), nullptr); }
    ~Md5() { EVP_MD_CTX_free(ctx); }
    void update(const char* p, std::size_t n) { if (n) EVP_DigestUpdate(ctx, p, n); }
    QString hex() {
        unsigned char d[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(ctx, d, &len);
        static const char digits[] = "0123456789abcdef";
        QString s(int(len) * 2, Qt::Uninitialized);
        for (unsigned int i = 0; i < len; ++i) {
            s[int(2 * i)] = QLatin1Char(digits[d[i] >> 4]);
            s[int(2 * i + 1)] = QLatin1Char(digits[d[i] & 15]);
        }
        return s;
    }
};

struct Base64Table {
    std::array<signed char, 256> v{};
    Base64Table() {
        v.fill(-1);
        const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(a[i])] = static_cast<signed char>(i);
        v[0] = -2;  // NUL ends the text
    }
};
const Base64Table kTable;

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
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    const signed char* T = kTable.v.data();
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    unsigned char* hashed = o;  // bytes before this went into the digest
    std::unique_ptr<Md5> md5;
    if (md5Hex) md5 = std::make_unique<Md5>();
    constexpr std::size_t kHashChunk = 48 * 1024;
    std::uint32_t acc = 0;
    int count = 0;
    std::size_t i = 0;
    while (i < n) {
        if (count == 0) {
            // Four alphabet characters at a time while they come in a row.
            while (i + 4 <= n) {
                const int a = T[s[i]], b = T[s[i + 1]], c = T[s[i + 2]], d = T[s[i + 3]];
                if ((a | b | c | d) < 0) break;
                const std::uint32_t v = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6 |
                                        std::uint32_t(d);
                o[0] = static_cast<unsigned char>(v >> 16);
                o[1] = static_cast<unsigned char>(v >> 8);
                o[2] = static_cast<unsigned char>(v);
                o += 3;
                i += 4;
                if (md5 && std::size_t(o - hashed) >= kHashChunk) {
                    md5->update(reinterpret_cast<const char*>(hashed), std::size_t(o - hashed));
                    hashed = o;
                }
            }
            if (i >= n) break;
        }
        const int v = T[s[i++]];
        if (v == -2) break;
        if (v < 0) continue;
        acc = acc << 6 | std::uint32_t(v);
        if (++count == 4) {
            o[0] = static_cast<unsigned char>(acc >> 16);
            o[1] = static_cast<unsigned char>(acc >> 8);
            o[2] = static_cast<unsigned char>(acc);
            o += 3;
            acc = 0;
            count = 0;
        }
    }
    if (count == 2) {
        *o++ = static_cast<unsigned char>(acc >> 4);
    } else if (count == 3) {
        *o++ = static_cast<unsigned char>(acc >> 10);
        *o++ = static_cast<unsigned char>(acc >> 2);
    }
    if (md5) {
        md5->update(reinterpret_cast<const char*>(hashed), std::size_t(o - hashed));
        *md5Hex = md5->hex();
    }
    return std::size_t(o - reinterpret_cast<unsigned char*>(out));
}

QString GetDownloadFolder(const QString& downloadDir, const QString& name, const QString& id, const QString& path) {
    TokenMap extra;
    const QString safeName = safeComponent(name);
    const QString safeId = safeComponent(id);
    extra.insert(QStringLiteral("{iPadName}"), safeName);
    extra.insert(QStringLiteral("{ipadName}"), safeName);
    extra.insert(QStringLiteral("{iPadId}"), safeId);
    extra.insert(QStringLiteral("{ipadId}"), safeId);
    extra.insert(QStringLiteral("{path}"), safeRelativePath(path));
    QString folder = expandWithPeerValues(toLocalPath(downloadDir), extra).trimmed();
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

    // 4, 5. Base64 straight into the file's buffer, MD5 on the way.
    QByteArray bytes(qsizetype(f.data.size() / 4 * 3 + 3), Qt::Uninitialized);
    QString md5;
    const std::size_t len = decodeBase64WithMd5(f.data, bytes.data(), &md5);
    bytes.truncate(qsizetype(len));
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

    // 11. The operator's command; peer values are quoted and their braces neutralised.
    if (cfg.runCommandOnDownloadedFiles) {
        TokenMap extra;
        extra.insert(QStringLiteral("{ipadName}"), ShellQuote(neutralBraces(name)));
        extra.insert(QStringLiteral("{ipadId}"), ShellQuote(neutralBraces(f.id)));
        const QString command = expandWithPeerValues(cfg.cmdline, extra) + QLatin1Char(' ') + ShellQuote(file);
        const int rc = sink.runCommand ? sink.runCommand(command) : RunCommand(command, false);
        if (rc == 0 || rc == 1)
            log(QStringLiteral("Running command: ") + command);
        else
            log(QStringLiteral("Error %1 running editor command:\n").arg(rc) + command);
    }
    return {};
}

}  // namespace tamsel::hub
