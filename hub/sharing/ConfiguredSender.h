// What the email sender and the text sender share: their hooks (with the clock and the
// request writer filled in when not given), their service settings, the account settings the
// window pushes while requests are being sent (each request takes a copy when it starts), the
// writer of their status entries, the first look at a request file and the steps of a send
// that both take: the request read, a refusal written back, the status container written
// before anything is sent, an attachment whose digest does not match yet.
//
// A send is a row of steps, each returning its result or the SendFailure that ends the
// request (OrFailure<T>, or std::optional<SendFailure> for a step without a result).
#pragma once

#include "hub/sharing/OrFailure.h"
#include "hub/sharing/RequestFile.h"
#include "hub/sharing/RequestStatus.h"
#include "hub/sharing/SendingThread.h"

#include <QDateTime>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace tamsel::hub {

// Why a request ends unsent: the sender logs text and tells the sending thread outcome. A
// refusal (a request the hub will never send as it is written) also gets "error: " + text as
// its status.
struct SendFailure {
    QString text;
    SendOutcome outcome = SendOutcome::Failed;
    bool refusal = false;
};

inline SendFailure refusal(const QString& text) { return {text, SendOutcome::Failed, true}; }

template <class Config, class Service>
class ConfiguredSender : public RequestSender {
public:
    using Hooks = SenderHooks;

    void setConfig(const Config& config) {
        std::lock_guard lock(configMutex_);
        config_ = config;
    }
    Config config() const {
        std::lock_guard lock(configMutex_);
        return config_;
    }
    const Service& service() const { return service_; }

protected:
    // kind: the word of the requests ("email", "text"), whose files hold a "<kind>_info" element.
    ConfiguredSender(QString kind, Hooks hooks, Service service)
        : kind_(std::move(kind)),
          h_(withDefaults(std::move(hooks))),
          service_(std::move(service)),
          status_(kind_, h_.log, h_.save, h_.ledger) {}
    void log(const QString& text) const {
        if (h_.log) h_.log(text);
    }
    // The first look at a request file: it is loaded (a refusal is logged) and its
    // "<kind>_info" element found; pending(document, info) then says whether it is still to be
    // sent. A file that cannot be read is logged as "Send <kind> thread: error reading XML
    // file: " + path.
    template <class Pending>
    bool firstLook(const QString& path, Pending pending) const {
        try {
            pugi::xml_document doc;
            FileStamp read;
            if (const auto failure = loadRequest(doc, path, read)) {
                log(failure->text);
                return false;
            }
            const pugi::xml_node info = requestInfo(doc, (kind_ + QStringLiteral("_info")).toLatin1().constData());
            return info && pending(doc, info);
        } catch (...) {
            log(QStringLiteral("Send ") + kind_ + QStringLiteral(" thread: error reading XML file: ") + path);
            return false;
        }
    }
    // Runs one send; anything it throws ends the request, logged as "ERROR processing <kind>
    // XML file: " + path.
    template <class Send>
    SendOutcome guarded(const QString& path, Send send) {
        try {
            return send();
        } catch (...) {
            log(QStringLiteral("ERROR processing ") + kind_ + QStringLiteral(" XML file: ") + path);
            return SendOutcome::Failed;
        }
    }

    // The steps both senders take.
    // The request file, loaded for sending (file: the one read, which the send's writes replace
    // only while it stands there); a file that cannot be read fails.
    std::optional<SendFailure> loadRequest(pugi::xml_document& doc, const QString& path, FileStamp& file) const {
        if (QString error = loadRequestForSending(doc, path, service_.maxRequestFileBytes, kind_, &file);
            !error.isEmpty())
            return SendFailure{error};
        return std::nullopt;
    }
    // A refusal's reason, written as the status of the request (info: its "<kind>_info"
    // element); other failures leave the file as it is.
    void recordRefusal(pugi::xml_document& doc, pugi::xml_node info, const QString& path, FileStamp& file,
                       const SendFailure& f) {
        if (f.refusal)
            status_.write(doc, ensureSendStatus(info), path, file, QStringLiteral("error: ") + f.text, h_.now());
    }
    // The status container, written before anything is sent: a file that cannot take the
    // outcome is not sent (after a restart it would be sent again). One the booth uploaded again
    // since it was read is read again in the next walk.
    OrFailure<pugi::xml_node> writeStatusContainer(pugi::xml_document& doc, pugi::xml_node info, const QString& path,
                                                   FileStamp& file) {
        const pugi::xml_node sendStatus = ensureSendStatus(info);
        switch (h_.save(doc, path, file)) {
        case RequestWrite::Written: return sendStatus;
        case RequestWrite::Replaced:
            return SendFailure{
                QStringLiteral("Retry later - the request file was uploaded again while it was read: ") + path,
                SendOutcome::RetryLater};
        case RequestWrite::Failed: break;
        }
        return SendFailure{QStringLiteral("Unable to write to the request file: ") + path};
    }
    // An attachment (shown: how the text names it) whose digest does not match: it may still
    // be arriving, so the request is tried again unless it was first seen over 20 s ago.
    static SendFailure digestMismatch(const QString& shown, const QString& path, qint64 firstSight, qint64 now) {
        const bool late = firstSight < now - 20;
        return {(late ? QStringLiteral("Abort - ") : QStringLiteral("Retry later - ")) +
                    QStringLiteral("attachment chksum error (") + shown + QStringLiteral(") in ") + path,
                late ? SendOutcome::Failed : SendOutcome::RetryLater};
    }

    const QString kind_;
    Hooks h_;
    Service service_;
    StatusWriter status_;  // keeps one status entry per request and run

private:
    static Hooks withDefaults(Hooks h) {
        if (!h.now) h.now = [] { return QDateTime::currentDateTime(); };
        if (!h.save) h.save = defaultRequestSaver();
        return h;
    }

    mutable std::mutex configMutex_;
    Config config_;
};

}  // namespace tamsel::hub
