// The hub's service: the workers that run while the hub is open (the upload server on the
// network core, the print thread, the sending thread, the purge thread), their start, their
// settings and their stop. The window only shows what they do (through the shared state) and
// hands them the settings.
//
//   auto service = std::make_shared<HubService>(state, printers, printDevice);
//   service->start(settings, sendingActive);   // start-up
//   service->apply(settings, sendingActive);   // whenever the settings change
//   HubService::beginStop(service);            // returns at once
//   service->waitStopped(ms);                  // bounded wait for the workers' end
//   HubService::stopForClose(service, state);  // at Close: both, with the Close's limits
//
// The long-lived threads wait on Waiters: a stop wakes them at once, and a job queued by an
// upload wakes the print thread.
#pragma once

#include "hub/core/HubSettings.h"
#include "hub/service/HubState.h"

#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tamsel {
class Waiter;
}

namespace tamsel::hub {

class UploadServer;
class PurgeWorker;
class PrintThread;
class CHubPrinters;
class PrintDevice;
struct PrintConfig;
struct UploadServerConfig;
class SendingThread;
class EmailSender;
class TextSender;

class HubService {
public:
    HubService(std::shared_ptr<CHubState> state, std::shared_ptr<CHubPrinters> printers,
               std::shared_ptr<PrintDevice> printDevice);
    // Stops what still runs and waits for it.
    ~HubService();
    HubService(const HubService&) = delete;
    HubService& operator=(const HubService&) = delete;

    void start(const CHubSettings& settings, bool sendingActive);
    // Pushes the settings that worker threads read into their copies.
    void apply(const CHubSettings& settings, bool sendingActive);
    void setSendingActive(bool active);
    // The settings the shared state keeps for the workers (password, purge settings).
    static void applyToState(CHubState& state, const CHubSettings& settings);

    // Clears runWorkers and wakes every worker, then stops the upload server and joins the
    // threads as one job on the blocking-job pool, which co-owns the service until it is done.
    static void beginStop(const std::shared_ptr<HubService>& service);
    bool stopped() const;
    // Waits at most ms for the stop to end; true when it has.
    bool waitStopped(int ms) const;

    // The clock of the Close's wait (steady milliseconds, and a pause); tests give their own.
    struct WaitClock {
        std::function<qint64()> nowMs;
        std::function<void(int ms)> sleepMs;  // default: waits on the service for at most ms
    };
    struct CloseWait {
        qint64 waitedMs = 0;         // how long the wait lasted by its clock
        bool stoppedInTime = false;  // whether the service had stopped when it ended
    };
    // The hub's Close: clears runWorkers, begins the stop of service (none: nothing to stop) and
    // waits for it and for every worker the state counts as running, at most 2 s and at most 100
    // looks 20 ms apart, however late a loaded machine wakes the caller. A look waits on the
    // service, so the wait ends as soon as the workers have; a stop still busy after it finishes
    // on the blocking-job pool.
    static CloseWait stopForClose(std::shared_ptr<HubService> service, CHubState& state, WaitClock clock = {});

    UploadServer* uploadServer() const { return server_.get(); }
    SendingThread* sendingThread() const { return sending_.get(); }
    PrintThread* printThread() const { return print_.get(); }

    static UploadServerConfig uploadConfig(const CHubSettings& settings);
    static PrintConfig printConfig(const CHubSettings& settings);

private:
    void stopAndJoin();

    std::shared_ptr<CHubState> state_;
    std::shared_ptr<CHubPrinters> printers_;
    std::shared_ptr<PrintDevice> printDevice_;
    std::shared_ptr<Waiter> printWaiter_, sendWaiter_, purgeWaiter_;
    std::unique_ptr<UploadServer> server_;
    std::unique_ptr<PurgeWorker> purge_;
    std::shared_ptr<EmailSender> emailSender_;
    std::shared_ptr<TextSender> textSender_;
    std::unique_ptr<SendingThread> sending_;
    std::unique_ptr<PrintThread> print_;

    mutable std::mutex stopMutex_;
    mutable std::condition_variable stopDone_;
    bool stopping_ = false;
    bool stopped_ = false;
};

}  // namespace tamsel::hub
