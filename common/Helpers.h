// Command runner, folder and path helpers, small tests and formatters.
//
// Public API (free functions in namespace tamsel; none of them throws):
//   int     RunCommand(const QString& commandLine, bool wait, QString* output = nullptr,
//                      const QStringList& parameters = {})
//             runs the operator's command line through /bin/sh -c (parameters, when given, are
//             the shell's "$1", "$2", ...: a line that names them as "$1" gets each value exactly,
//             whatever it holds, without the value ever being read as shell text); returns the exit code when
//             waiting (128 + signal number when it was killed), 0 when not waiting, or an errno
//             value when it could not start (E2BIG for a command line over 4,095 characters).
//             With wait and output, output receives what the command wrote to stdout and stderr.
//             The line is run as written, except: a bare script or program name (up to its first
//             ".ahk", ".bat", ".cmd", ".exe" or ".sh") that lies in this program's folder gets that
//             folder in front, and a program path with blanks that names a file is quoted.
//   QString ShellQuote(const QString& value)
//             the value as one single-quoted shell word. EVERY value that comes from a peer (file
//             names, iPad names and ids, paths of uploads) and is put into a command line MUST go
//             through ShellQuote, so that it can never change what the command does.
//   bool    CreateFolderPath(const QString& path)      absolute folder with all parents; true when it exists
//   QString SanitizePath(const QString& peerPath)      a peer's relative path made safe: "\" -> "/",
//             * ? < > | " : -> "_", "__" -> "_"; an EMPTY text when refused (".." parts, absolute
//             paths, drive prefixes such as "C:", NUL). Callers must check for the empty text.
//   std::optional<QString> SanitizePathInside(const QString& root, const QString& peerPath)
//             SanitizePath and joined below root; nothing when refused or empty.
//   class   CSortStringArray : QStringList             with Sort(): stable, ASCII case folded, then UTF-16 order
//   bool    IsJpegFileName(name)  ".jpg" any case     bool IsMovieFileName(name)  ".mp4"/".mov" any case
//   bool    IsInternationalPhoneNumber(number)         "+" and digits, spaces ignored, at least 2 characters
//   bool    IsGmailHost(host)                          gmail.com, gmail or smtp.gmail.com (trimmed, any case)
//   std::optional<int> ParseIntInRange(text, low, high)  a whole decimal number (blanks around it ignored)
//             within low..high; nothing for any other text
//   QString IntegerRangeMessage(int low, int high)     "Please enter an integer between <low> and <high>."
//   QString FormatIPv4(quint32 hostOrderAddress)       "192.168.1.5"
//   QString FormatStorageSize(int freeMb, int totalMb) hub form: "N/A" / "%d MB" / "%0.1f GB"
//   QString FormatStorageSize(int sizeMb)              camera form (one number)
//   QString FormatStorageSize(const Client& c)         any record with freeStorage and totalStorage (CClient)
//   QString GetBuildDate()                             "Sep  1 2025": the date the program was built
//   QString GetBuildYear()                             last four characters of GetBuildDate()
//   quint64 GetFileVersion(const QString& path)        major<<48|minor<<32|build<<16|revision of a suite
//             program file (from the version mark every suite program carries); 0 when none/unreadable
//   QString GetUserAgent()                             "Tamsel Systems User Agent v1.0"
//   QString GetTwilioApiHost()                         "api.twilio.com": the messaging service's REST host
//   QString GetTwilioBaseUrl(const QString& host = GetTwilioApiHost())
//             "https://" + host + "/2010-04-01/Accounts"; without a host the default one's,
//             "https://api.twilio.com/2010-04-01/Accounts" (the text service passes its messaging
//             host setting, TextServiceSettings::messagingHost)
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace tamsel {

int RunCommand(const QString& commandLine, bool wait, QString* output = nullptr, const QStringList& parameters = {});
QString ShellQuote(const QString& value);

bool CreateFolderPath(const QString& path);
QString SanitizePath(const QString& peerPath);
std::optional<QString> SanitizePathInside(const QString& root, const QString& peerPath);

class CSortStringArray : public QStringList {
public:
    using QStringList::QStringList;
    CSortStringArray() = default;
    CSortStringArray(const QStringList& other) : QStringList(other) {}
    void Sort();
};
// The comparison Sort uses: <0, 0, >0 (ASCII letters folded to lower case, then UTF-16 value).
int CompareNoCaseAscii(const QString& a, const QString& b);

bool IsJpegFileName(const QString& name);
bool IsMovieFileName(const QString& name);
bool IsInternationalPhoneNumber(const QString& number);
bool IsGmailHost(const QString& host);

std::optional<int> ParseIntInRange(const QString& text, int low, int high);
QString IntegerRangeMessage(int low, int high);

QString FormatIPv4(quint32 address);
QString FormatStorageSize(int freeStorageMb, int totalStorageMb);
QString FormatStorageSize(int sizeMb);
template <typename Client>
QString FormatStorageSize(const Client& client) {
    return FormatStorageSize(static_cast<int>(client.freeStorage), static_cast<int>(client.totalStorage));
}

// One definition for the whole program, so that every window of it shows the same date however
// its objects were compiled (a build that runs past midnight, an incremental build the next day).
QString GetBuildDate();
inline QString GetBuildYear() { return GetBuildDate().right(4); }

quint64 GetFileVersion(const QString& path);
// The version every suite program carries, as GetFileVersion reads it back.
quint64 GetOwnFileVersion();

QString GetUserAgent();
QString GetTwilioApiHost();
QString GetTwilioBaseUrl(const QString& host = GetTwilioApiHost());

}  // namespace tamsel
