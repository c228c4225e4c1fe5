// The iPad link's messages: the PING announcement the hub broadcasts, the STATUS report an
// iPad sends (UDP datagram or POST /status.php), the FILE upload (bare JSON or POST
// /upload.php), the password keys and the HTTP reply. Plain functions; no sockets here.
//
// How the main dialog uses them (UI thread, 100 ms timer):
//   PING:   PingInfo p; fill from the settings (serverName already token-expanded), the event
//           information and the clock; PingSender::send(buildPingDatagram(p), ...).
//   STATUS: StatusReceiver (StatusReceiver.h) hands over decoded datagrams; the dialog calls
//           ProcessStatusMessage (DeviceList.h) under stateLock, then SetDeviceListChanged(true).
// The upload server (UploadServer.h) uses the rest.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

namespace tamsel::hub {

inline constexpr int kPingVersion = 103;

// What one PING announces.
struct PingInfo {
    QString serverName;              // the serverName setting with its tokens expanded
    std::int32_t serverTime = 0;     // seconds since 1970 (UTC)
    bool printingAvailable = false;  // the print setting
    int replyPort = 5501;            // rxPort
    int syncPort = 5502;
    int printCounter = 0;  // PrintCounter of the event information
    QString eventName;
    QString eventStrings[5];
};

// Compact JSON, members in wire order: msg, serverName, version, serverTime, printingAvailable,
// emailingAvailable (false), textingAvailable (false), replyPort, syncPort, printCounter,
// eventName, eventString1..5.
std::string buildPingJson(const PingInfo& info);
// The datagram: the JSON text as UTF-16LE, no byte-order mark, no terminator.
QByteArray buildPingDatagram(const PingInfo& info);
// The JSON text of a PING datagram (UTF-16LE back to text); for tests and tools.
QString decodePingDatagram(const QByteArray& datagram);

// One STATUS report; missing texts are empty, missing numbers 0.
struct StatusMessage {
    QString msg;
    QString name;
    QString id;
    QString status;
    QString key;
    qint64 t = 0;
    int batteryLevel = 0;
    int freeStorage = 0;
    int totalStorage = 0;
    QString signedInAs;
};

// Parses a JSON object (UTF-8, a leading byte-order mark skipped). Nothing when the text is
// empty or not a JSON object.
std::optional<StatusMessage> parseStatusJson(const QByteArray& utf8);
// A UDP datagram: UTF-8 (byte-order mark skipped, ends at the first zero byte); when that
// gives exactly one character and the datagram is longer than 10 bytes it is UTF-16LE.
// Accepted only when it is a JSON object whose "msg" is exactly "STATUS".
std::optional<StatusMessage> parseStatusDatagram(const QByteArray& datagram);

// Password keys. encryptedPassword is the setting as stored (EncryptString hex); an empty one
// accepts every key. Hex digits compare without case.
bool fileKeyMatches(const QString& encryptedPassword, const QString& md5, const QString& key);
bool statusKeyMatches(const QString& encryptedPassword, qint64 t, const QString& key);
// The keys an iPad sends (for tests and tools).
QString makeFileKey(const QString& plainPassword, const QString& md5);
QString makeStatusKey(const QString& plainPassword, qint64 t);

// The status text as listed: every "/.: " becomes ": "; "ERROR: Incorrect password" when the
// hub has a password and the key does not match.
QString statusTextForList(const StatusMessage& m, const QString& encryptedPassword);

// "HTTP/1.1 200 OK" with "Content-length: 0" for an empty body, else "HTTP/1.1 400 Bad request"
// (any code but 200) with a text/plain body; the Date line in English whatever the locale.
QByteArray buildHttpReply(const QString& body, int code);

// Error texts of the upload server (replied and logged).
namespace msgtext {
inline const char kEmpty[] = "Empty message received";
inline const char kIncomplete[] = "Incomplete message received, %1 bytes";
inline const char kHeaderTypeMissing[] = "Invalid HTTP header: type missing";
inline const char kHeaderValueMissing[] = "Invalid HTTP header: value missing for ";
inline const char kStatusInvalid[] = "STATUS message invalid";
inline const char kUnknown[] = "Unknown message received: ";
inline const char kTooLarge[] = "Message too large, more than %1 bytes";
inline const char kUnexpected[] = "Unexpected error receiving file";
}  // namespace msgtext

}  // namespace tamsel::hub
