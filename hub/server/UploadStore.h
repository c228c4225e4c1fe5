// Storing one uploaded file: type, key and checksum checks, the iPad's download folder, an
// atomic write (temporary name, then rename), the print queue and the operator's command.
// The upload server calls it per FILE request; tests call it directly.
#pragma once

#include "common/Base64Decoder.h"
#include "hub/server/UploadServer.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tamsel::hub {

// The FILE fields. data points into the request buffer (Base64 text, possibly with JSON "\/"
// escapes, which the decoder skips); it is not copied.
struct FileMessage {
    QString msg;
    QString name;
    QString id;
    QString path;
    QString md5;
    QString key;
    std::string_view data;
    // Set when the reader decoded "data" while it arrived: the bytes and their MD5.
    bool predecoded = false;
    QByteArray decoded;
    QString decodedMd5;
};

// Base64 decoding while the text arrives in pieces (the shared decoding core), MD5 on the
// way. Same rules as decodeBase64WithMd5. clean() tells whether the text held only the alphabet, "=" and the
// JSON escape "\/", so that it needs no further JSON check.
class Base64Stream {
public:
    Base64Stream();
    ~Base64Stream();
    Base64Stream(const Base64Stream&) = delete;
    Base64Stream& operator=(const Base64Stream&) = delete;
    void reset();
    void feed(const char* text, std::size_t n);
    // Ends the text: the last group, the MD5. The bytes stay until the next reset().
    void finish();
    bool clean() const { return clean_; }
    // The decoded bytes of `textBytes` characters of text, at most (with the room growth needs).
    static std::size_t decodedBound(std::size_t textBytes) { return textBytes / 4 * 3 + 16; }
    // The working space a stream under a capacity limit of `limit` holds besides its decoded
    // bytes.
    static std::size_t workingBytes(std::size_t limit) { return scratchBytes(limit) + 16; }
    // The decoded bytes' buffer grows by doubling but never past `bytes` unless they need it,
    // and the working space stays within workingBytes(bytes).
    void setCapacityLimit(std::size_t bytes) { capLimit_ = bytes; }
    // The decoded bytes, valid until the next reset() or the stream's end (not copied).
    QByteArray bytes() const;
    const QString& md5() const { return md5_; }

private:
    void decodePiece(const char* text, std::size_t n);
    struct Md5State;
    static std::size_t scratchBytes(std::size_t limit) {
        return std::min<std::size_t>(16 * 1024, std::max<std::size_t>(limit, 1024));
    }
    std::unique_ptr<char[]> scratch_;  // a slice of the text without its "\/" escapes
    std::size_t scratchCap_ = 0;
    char* out_ = nullptr;
    std::size_t cap_ = 0;
    std::size_t used_ = 0;
    std::size_t capLimit_ = std::size_t(-1);
    Base64Decoder decoder_;
    bool clean_ = true;
    bool backslash_ = false;
    QString md5_;
    Md5State* md5State_ = nullptr;
};

// The folder files of this iPad go to, with "/" at the end: downloadDir with its tokens
// expanded ({iPadName}/{ipadName} = name, {iPadId}/{ipadId} = id, {path} = path, each made
// safe first: no separators, no "..", no braces), trimmed, "  " -> " ", "__" -> "_" in the
// template's and the iPad's text (what the standard tokens give, such as the documents
// folder, stays as it is).
QString GetDownloadFolder(const QString& downloadDir, const QString& name, const QString& id, const QString& path);

// The folder every iPad's download folder lies in: downloadDir up to the first folder that
// names the iPad or the path ({iPadName}, {iPadId}, {path}, in either spelling), its standard
// tokens expanded as GetDownloadFolder does. Empty when there is no such folder (the template
// starts with the iPad's own).
QString downloadsRoot(const QString& downloadDir);

// An iPad's name or id as it enters the operator's command: letters of any script, digits,
// blanks, ".", "-" and "_" stay (composed first), anything else becomes "_". None of these means
// anything to a shell, however many shells (sh -c, eval, ssh, ...) the command hands its text
// on to, and none forms a token or a time code.
QString commandSafePeerText(const QString& value);

// Stores the file; returns the error text to reply, empty for success ("OK"). Logs as the hub
// does ("Downloaded ..."), queues session summaries and runs the command through sink.
QString storeUploadedFile(const FileMessage& file, const UploadServerConfig& cfg, const HubSink& sink);

// Lenient Base64 by the shared decoding core (common/Base64Decoder.h: every character outside
// the alphabet skipped, a NUL where a group starts ends the text) straight into out, whose
// capacity must be at least (in.size() / 4) * 3 + 3. Returns the decoded length. md5Hex, when given, receives the
// MD5 of the decoded bytes, computed while decoding.
std::size_t decodeBase64WithMd5(std::string_view in, char* out, QString* md5Hex);

}  // namespace tamsel::hub
