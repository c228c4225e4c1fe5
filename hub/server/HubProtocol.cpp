/*
 * Builds and parses the iPad link's wire messages with nlohmann::json. PING is serialised in a
 * fixed member order and then re-encoded as UTF-16LE. STATUS is decoded from UTF-8 or UTF-16LE and
 * read leniently into a StatusMessage. Password keys are rebuilt with EncryptString and compared
 * without case. The helpers in the anonymous namespace turn any JSON scalar into text or a number,
 * so a report is not rejected for the types its sender chose.
 */
#include "hub/server/HubProtocol.h"

#include "common/Cipher.h"
#include "common/JsonDepth.h"
#include "common/Tokens.h"
#include "common/Utf8.h"
#include "common/net/HttpReply.h"

#include <QDateTime>
#include <QLocale>
#include <nlohmann/json.hpp>

namespace tamsel::hub {

namespace {

// Numbers and booleans come out as their JSON text (5 gives "5", true gives "true"). A missing
// key, null, array or object gives an empty text.
QString textOf(const nlohmann::ordered_json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number() || it->is_boolean()) return QString::fromStdString(it->dump());
    return {};
}

// Floats are truncated toward zero, and the range test keeps the cast defined; NaN fails both
// comparisons and gives 0. Strings must hold a whole number: " 42 " gives 42, but "4.5" gives 0.
qint64 numberOf(const nlohmann::ordered_json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end()) return 0;
    if (it->is_number_integer()) return it->get<qint64>();
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (!(d > -9.2e18 && d < 9.2e18)) return 0;
        return qint64(d);
    }
    if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed().toLongLong();
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    return 0;
}

// Clamps instead of wrapping: 5000000000 becomes INT32_MAX.
int intOf(const nlohmann::ordered_json& o, const char* key) {
    const qint64 v = numberOf(o, key);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int(v);
}

// ASCII case-insensitive comparison of two whole texts.
bool equalNoCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

std::string buildPingJson(const PingInfo& info) {
    nlohmann::ordered_json j;
    j["msg"] = "PING";
    j["serverName"] = utf8(info.serverName);
    j["version"] = kPingVersion;
    j["serverTime"] = info.serverTime;
    j["printingAvailable"] = info.printingAvailable;
    j["emailingAvailable"] = false;
    j["textingAvailable"] = false;
    j["replyPort"] = info.replyPort;
    j["syncPort"] = info.syncPort;
    j["printCounter"] = info.printCounter;
    j["eventName"] = utf8(info.eventName);
    for (int i = 0; i < 5; ++i) j["eventString" + std::to_string(i + 1)] = utf8(info.eventStrings[i]);
    // Invalid UTF-16 in a setting must not stop the announcement.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Each UTF-16 code unit is written low byte first, so the datagram is exactly twice the unit
// count. A character outside the BMP takes two surrogate units, which is four bytes.
QByteArray buildPingDatagram(const PingInfo& info) {
    const std::string json = buildPingJson(info);
    const QString text = QString::fromUtf8(json.data(), qsizetype(json.size()));
    QByteArray out;
    out.resize(text.size() * 2);
    char* p = out.data();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        *p++ = char(u & 0xFF);
        *p++ = char(u >> 8);
    }
    return out;
}

// A trailing odd byte is dropped.
QString decodePingDatagram(const QByteArray& datagram) {
    QString s;
    s.reserve(datagram.size() / 2);
    for (qsizetype i = 0; i + 1 < datagram.size(); i += 2)
        s.append(QChar(char16_t(uchar(datagram[i]) | (uchar(datagram[i + 1]) << 8))));
    return s;
}

std::optional<StatusMessage> parseStatusJson(const QByteArray& utf8In) {
    QByteArray text = utf8In;
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    if (text.trimmed().isEmpty()) return std::nullopt;
    if (JsonNestsDeeperThan(std::string_view(text.constData(), std::size_t(text.size())))) return std::nullopt;
    // With exceptions off, malformed JSON yields a discarded value instead of throwing, and the
    // next line tests for that.
    nlohmann::ordered_json o =
        nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (o.is_discarded() || !o.is_object()) return std::nullopt;
    StatusMessage m;
    m.msg = textOf(o, "msg");
    m.name = textOf(o, "name");
    m.id = textOf(o, "id");
    m.status = textOf(o, "status");
    m.key = textOf(o, "key");
    m.t = numberOf(o, "t");
    m.batteryLevel = intOf(o, "batteryLevel");
    m.freeStorage = intOf(o, "freeStorage");
    m.totalStorage = intOf(o, "totalStorage");
    m.signedInAs = textOf(o, "signedInAs");
    return m;
}

std::optional<StatusMessage> parseStatusDatagram(const QByteArray& datagram) {
    const qsizetype n = datagram.size();
    if (n <= 0) return std::nullopt;
    // UTF-8 up to the first zero byte.
    qsizetype end = datagram.indexOf('\0');
    if (end < 0) end = n;
    QByteArray bytes = datagram.left(end);
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QString text = QString::fromUtf8(bytes);
    // Any single character before the first zero byte, in a datagram longer than 10 bytes,
    // triggers the UTF-16LE rereading. If the result is not a JSON object, parseStatusJson rejects
    // it later.
    if (text.size() == 1 && n > 10) {
        // "{" followed by a zero byte: the datagram is UTF-16LE.
        text.clear();
        for (qsizetype i = 0; i + 1 < n; i += 2) {
            const char16_t u = char16_t(uchar(datagram[i]) | (uchar(datagram[i + 1]) << 8));
            if (u == 0) break;
            text.append(QChar(u));
        }
    }
    // Both encodings are re-encoded to UTF-8 and go through one parser. The "msg" value must equal
    // STATUS exactly, including case.
    auto m = parseStatusJson(text.toUtf8());
    if (!m || m->msg != QLatin1String("STATUS")) return std::nullopt;
    return m;
}

QString makeFileKey(const QString& plainPassword, const QString& md5) { return EncryptString(plainPassword + md5); }

// The key encrypts the plain password followed by t in decimal: for password "abc" and t 42, it
// encrypts "abc42".
QString makeStatusKey(const QString& plainPassword, qint64 t) {
    return EncryptString(plainPassword + QString::number(t));
}

// An empty setting skips the check, so any key matches, even an empty one. Otherwise the setting
// is decrypted, the expected key is rebuilt, and the two are compared.
bool fileKeyMatches(const QString& encryptedPassword, const QString& md5, const QString& key) {
    if (encryptedPassword.isEmpty()) return true;
    return equalNoCase(key, makeFileKey(DecryptString(encryptedPassword), md5));
}

bool statusKeyMatches(const QString& encryptedPassword, qint64 t, const QString& key) {
    if (encryptedPassword.isEmpty()) return true;
    return equalNoCase(key, makeStatusKey(DecryptString(encryptedPassword), t));
}

QString statusTextForList(const StatusMessage& m, const QString& encryptedPassword) {
    if (!statusKeyMatches(encryptedPassword, m.t, m.key)) return QStringLiteral("ERROR: Incorrect password");
    QString s = m.status;
    s.replace(QLatin1String("/.: "), QLatin1String(": "));
    return s;
}

QByteArray buildHttpReply(const QString& body, int code) {
    // The hub's time tokens use the en-US forms once it has answered an HTTP request, as they
    // always have.
    SetTokenTimeLocale(TokenTimeLocale::EnUs);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The C locale keeps the day and month names English. The result is day name, day, month, year
    // and time, followed by " GMT".
    const QByteArray date = QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() + " GMT";
    const std::string_view dateView(date.constData(), std::size_t(date.size()));
    // Any code other than 200 goes out as 400: a caller's 500 is sent as "400 Bad request".
    const int status = code == 200 ? 200 : 400;
    const char* reason = code == 200 ? "OK" : "Bad request";
    std::string out;
    if (body.isEmpty()) {
        out = net::BuildHttpReply(status, reason, {{"Date", dateView}, {"Content-length", "0"}});
    } else {
        const QByteArray b = body.toUtf8();
        // Content-length counts UTF-8 bytes, not characters: a body of "é" gives 2.
        const std::string length = std::to_string(b.size());
        out = net::BuildHttpReply(status, reason,
                                  {{"Date", dateView}, {"Content-type", "text/plain"}, {"Content-length", length}},
                                  std::string_view(b.constData(), std::size_t(b.size())));
    }
    return QByteArray(out.data(), qsizetype(out.size()));
}

}  // namespace tamsel::hub
