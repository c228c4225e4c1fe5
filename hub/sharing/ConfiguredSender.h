// What the email sender and the text sender share: their hooks (with the clock and the
// request writer filled in when not given), their service settings, the account settings the
// window pushes while requests are being sent (each request takes a copy when it starts), the
// run's status entries and the first look at a request file.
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
    ConfiguredSender(Hooks hooks, Service service) : h_(std::move(hooks)), service_(std::move(service)) {
        if (!h_.now) h_.now = [] { return QDateTime::currentDateTime(); };
        if (!h_.save) h_.save = defaultRequestSaver();
    }
    void log(const QString& text) const {
        if (h_.log) h_.log(text);
    }
    // The first look at a request file of one kind ("email", "text"): it is loaded (a refusal
    // is logged) and its "<kind>_info" element found; pending(document, info) then says whether
    // it is still to be sent. A file that cannot be read is logged as "Send <kind> thread: error
    // reading XML file: " + path.
    template <class Pending>
    bool firstLook(const QString& path, const QString& kind, Pending pending) const {
        try {
            pugi::xml_document doc;
            if (const QString error = loadRequestForSending(doc, path, service_.maxRequestFileBytes, kind);
                !error.isEmpty()) {
                log(error);
                return false;
            }
            const pugi::xml_node info = requestInfo(doc, (kind + QStringLiteral("_info")).toLatin1().constData());
            return info && pending(doc, info);
        } catch (...) {
            log(QStringLiteral("Send ") + kind + QStringLiteral(" thread: error reading XML file: ") + path);
            return false;
        }
    }

    Hooks h_;
    Service service_;
    RunStatusEntries runEntries_;  // one status entry per request and run

private:
    mutable std::mutex configMutex_;
    Config config_;
};

}  // namespace tamsel::hub
