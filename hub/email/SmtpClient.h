// Sending one composed message by SMTP (libcurl): STARTTLS required (port 465: TLS from the
// start), AUTH when a user name is set, one connection per message.
//
//   SmtpResult r = sendSmtp(account, envelopeFrom, recipients, reader);  // the message, piece by piece
//   if (!r.ok()) log(smtpErrorText(r));   // the hub's texts for the three kinds of failure
#pragma once

#include "hub/sharing/HttpClient.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tamsel::hub {

struct SmtpAccount {
    QString host;
    int port = 587;
    QString username;
    QString password;        // plain
    HttpSettings transport;  // CA file, connect timeout, stall limit (every step but the one below), cancel flag
    // How long the answer to the message's end is waited for: a server may check what it took
    // before it answers (RFC 5321 4.5.3.2.6: 10 minutes).
    int messageReplySeconds = 600;
    // Asked while the session runs: true ends it, unless the message has gone whole (its answer
    // is then waited for, as the server may have taken it). The hub's Close.
    std::function<bool()> closing;
};

struct SmtpResult {
    // Connect: no connection (or no secure one); NoAnswer: connected, then the server fell
    // silent for longer than the limits (at step); Cancelled: ended by the cancel flag or by
    // closing before the message had gone whole.
    enum class Failure { None, Connect, NoAnswer, Login, Status, Message, Cancelled };
    Failure failure = Failure::None;
    int status = 0;            // the server's last reply code
    QString statusText;        // its last reply, whole
    QString detail;            // the transfer's own error text
    QString step;              // NoAnswer: where, e.g. "the AUTH command", "during the TLS handshake after STARTTLS"
    bool unreachable = false;  // no connection, or no answer in time
    bool ok() const { return failure == Failure::None; }
    // Worth trying again later: no connection or answer, or a reply of the 4xx class.
    bool transient() const;
};

// The message, piece by piece: up to size bytes into buffer; 0 at its end, -1 when it cannot
// be had whole (the session then ends without the message: Failure::Message, detail = why).
using MessageReader = std::function<qint64(char* buffer, qint64 size, QString* why)>;
// accepted, when given, runs once the server has taken the message (its 250 after the data),
// before the session ends with QUIT; the result is then a success whatever QUIT brings. What it
// throws comes out of sendSmtp once the session has ended.
SmtpResult sendSmtp(const SmtpAccount& account, const QString& envelopeFrom, const QStringList& recipients,
                    const MessageReader& message, const std::function<void()>& accepted = {});

// "Unable to connect to server", "The server did not answer <step>", "SMTP login failed -
// invalid username or password" or "SMTP status=<code>, <reply>" (a message that could not be
// had: its detail; a cancelled session: "Sending was cancelled"); empty for success.
QString smtpErrorText(const SmtpResult& r);

// True when an address can go into an SMTP envelope: no blanks, control characters or angle
// brackets, one "@" with text on both sides.
bool isEnvelopeAddress(const QString& address);

}  // namespace tamsel::hub
