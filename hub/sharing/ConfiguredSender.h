// What the email sender and the text sender share: their hooks (with the clock and the
// request writer filled in when not given), their service settings, the account settings the
// window pushes while requests are being sent (each request takes a copy when it starts), the
// writer of their status entries and the first look at a request file.
#pragma once

#include "hub/sharing/RequestFile.h"
#include "hub/sharing/RequestStatus.h"
#include "hub/sharing/SendingThread.h"

#include <QDateTime>
#include <mutex>
#include <utility>

namespace tamsel::hub {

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
            if (const QString error = loadRequestForSending(doc, path, service_.maxRequestFileBytes, kind_);
                !error.isEmpty()) {
                log(error);
                return false;
            }
            const pugi::xml_node info =
                requestInfo(doc, (kind_ + QStringLiteral("_info")).toLatin1().constData());
            return info && pending(doc, info);
        } catch (...) {
            log(QStringLiteral("Send ") + kind_ + QStringLiteral(" thread: error reading XML file: ") + path);
            return false;
        }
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
