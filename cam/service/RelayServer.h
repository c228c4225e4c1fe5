// The local relay through which other programs of this user hand TamselCam a command for the
// iPad. A Unix socket that only the user can open (mode 0600) in the user's runtime folder.
//
// One message per connection: a 32-bit little-endian identifier, a 32-bit little-endian byte
// count under 4096, then that many bytes of UTF-16LE text (taken up to its first 0). Only the
// identifier COPYDATA_TOUCH_COMMAND (301) with a text that is not empty is taken; anything else
// is dropped. Before it closes the connection, TamselCam answers with one line of UTF-8 text:
// "forwarded" when the command went to the iPad's queue, else the reason it was dropped.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace tamsel::cam {

inline constexpr quint32 COPYDATA_TOUCH_COMMAND = 301;
inline constexpr quint32 kMaxRelayBytes = 4096;  // the count must be below this
inline constexpr char kRelayForwarded[] = "forwarded";

// The relay's socket for this user.
QString relaySocketPath();

// The message for a command text.
QByteArray relayMessage(quint32 identifier, const QString& text);

// The command a complete message carries, or an empty text when it is not one to take (with
// the reason in *refusal). Returns false while the message is still incomplete (and the bytes
// are not too many).
bool parseRelayMessage(const QByteArray& bytes, QString* command, bool* complete, QString* refusal = nullptr);

class RelayServer : public QObject {
    Q_OBJECT
public:
    // Takes a command; returns an empty text when it forwarded it, else the reason it did not.
    using Handler = std::function<QString(const QString& command)>;
    explicit RelayServer(Handler handler, QObject* parent = nullptr);
    ~RelayServer() override;

    // Listens at path (a stale socket left by a crash is replaced). False with a reason when
    // it cannot.
    bool listen(const QString& path, QString* error = nullptr);
    QString path() const;

private:
    void onNewConnection();
    Handler handler_;
    QLocalServer* server_;
};

// What became of a command handed to a running TamselCam.
struct RelayResult {
    bool forwarded = false;
    QString reason;  // why not forwarded (a sentence for the user), when not
};

// Sends one command to a running TamselCam and waits for its answer. A command that no
// TamselCam would take is not sent.
RelayResult sendRelayCommand(const QString& path, const QString& text, int timeoutMs = 2000);

}  // namespace tamsel::cam
