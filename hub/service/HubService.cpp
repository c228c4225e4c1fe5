/*
 * Builds the hub's background workers around one shared CHubState and stops them again: start()
 * creates the upload server, print thread, purge worker and sending thread, and every callback
 * captures the state, not the window. apply() pushes changed settings to whichever workers exist.
 * Stopping is idempotent behind stopMutex_: beginStop() wakes the three waiters and runs
 * stopAndJoin() on a blocking job. stopAndJoin() stops the server, joins and frees the workers,
 * then sets stopped_ and wakes waitStopped(). stopForClose() bounds how long a closing window
 * waits for all of this.
 */
#include "hub/service/HubService.h"

#include "common/JobPool.h"
#include "common/Tokens.h"
#include "common/Waiter.h"
#include "hub/core/HubLogic.h"
#include "hub/email/EmailSender.h"
#include "hub/print/HubPrinters.h"
#include "hub/print/PrintDevice.h"
#include "hub/print/PrintThread.h"
#include "hub/server/PurgeWorker.h"
#include "hub/server/UploadServer.h"
#include "hub/service/SendingFolders.h"
#include "hub/sharing/PrivateTempFolder.h"
#include "hub/sharing/SendingThread.h"
#include "hub/text/TextSender.h"

#include <QDateTime>
#include <QDir>
#include <chrono>

namespace tamsel::hub {

// Each waiter is shared with one worker so it can be woken early, and stopped by beginStop() so
// the worker's pause ends.
HubService::HubService(std::shared_ptr<CHubState> state, std::shared_ptr<CHubPrinters> printers,
                       std::shared_ptr<PrintDevice> printDevice)
    : state_(std::move(state)),
      printers_(std::move(printers)),
      printDevice_(std::move(printDevice)),
      printWaiter_(std::make_shared<Waiter>()),
      sendWaiter_(std::make_shared<Waiter>()),
      purgeWaiter_(std::make_shared<Waiter>()) {}

HubService::~HubService() {
    {
        std::lock_guard lock(stopMutex_);
        // A finished stop leaves nothing to do; otherwise stopping_ is set so a later beginStop()
        // returns at once.
        if (stopped_) return;
        stopping_ = true;
    }
    // Clearing the flag first lets the workers' loops see it before stopAndJoin() joins them.
    state_->setRunWorkers(false);
    stopAndJoin();
}

UploadServerConfig HubService::uploadConfig(const CHubSettings& settings) {
    UploadServerConfig cfg;
    cfg.port = settings.syncPort;
    cfg.password = settings.password;
    cfg.downloadDir = settings.downloadDir;
    cfg.print = settings.print;
    cfg.runCommandOnDownloadedFiles = settings.runCommandOnDownloadedFiles;
    cfg.cmdline = settings.cmdline;
    // The MB counts are widened to qint64 before multiplying, so 4096 MB gives 4294967296 bytes
    // instead of overflowing int.
    cfg.maxMessageBytes = qint64(settings.maxMessageMB) * 1024 * 1024;
    cfg.memoryBudgetBytes = qint64(settings.memoryBudgetMB) * 1024 * 1024;
    cfg.minBytesPerSecond = settings.minUploadBytesPerSecond;
    cfg.rateWindowSeconds = settings.uploadRateWindowSeconds;
    return cfg;
}

PrintConfig HubService::printConfig(const CHubSettings& settings) {
    PrintConfig cfg;
    cfg.print = settings.print;
    cfg.enableScanningForPrints = settings.enableScanningForPrints;
    cfg.printFolder = settings.printFolder;
    cfg.maxAgeForPrintingInHours = settings.maxAgeForPrintingInHours;
    cfg.suppressPrintingWhenQuotaUsed = settings.suppressPrintingWhenQuotaUsed;
    cfg.printWaitForOutputFileTimeout = settings.printWaitForOutputFileTimeout;
    cfg.resizeToFit = settings.resizeToFit;
    cfg.autoBleed = settings.autoBleed;
    cfg.printCopiesAsSeparateDocs = settings.printCopiesAsSeparateDocs;
    cfg.logPrintStatusInXmlSummaryFile = settings.logPrintStatusInXmlSummaryFile;
    cfg.Printer2Filter = settings.Printer2Filter;
    cfg.Printer3Filter = settings.Printer3Filter;
    return cfg;
}

void HubService::applyToState(CHubState& state, const CHubSettings& settings) {
    state.setPassword(settings.password);
    // A purge age below one hour is raised to 1, so 0 or a negative setting purges files older
    // than an hour.
    state.setPurgeConfig(PurgeConfig{settings.purgeFiles, qMax(1, settings.purgeAgeInHours), settings.purgeBaseDir});
}

void HubService::apply(const CHubSettings& settings, bool sendingActive) {
    applyToState(*state_, settings);
    // Only workers that start() has created are updated, so apply() before start() only touches
    // the state.
    if (server_) server_->setConfig(uploadConfig(settings));
    if (print_) print_->setConfig(printConfig(settings));
    if (emailSender_)
        emailSender_->setConfig(EmailConfig{settings.emailServer, settings.emailPort, settings.emailUsername,
                                            settings.emailPassword, settings.emailFromAddr,
                                            settings.emailAutoRotateJpegs});
    if (textSender_)
        textSender_->setConfig(TextConfig{settings.MmsTwilioFrom, settings.MmsTwilioAccountSID,
                                          settings.MmsTwilioAuthToken, settings.MmsCountryPrefix});
    if (sending_) {
        // sending_ is created in start() together with emailSender_, so the sender exists whenever
        // this branch runs; the retry times come from its mail service settings.
        const MailServiceSettings& service = emailSender_->service();
        sending_->setConfig(SendingConfig{settings.sendEmails, settings.sendTexts, settings.emailFolder,
                                          settings.textFolder, service.retrySeconds, service.retryMaxSeconds});
        sending_->setSendingActive(sendingActive);
    }
}

void HubService::setSendingActive(bool active) {
    if (sending_) sending_->setSendingActive(active);
}

void HubService::start(const CHubSettings& settings, bool sendingActive) {
    // The running flags are cleared here and each worker sets its own through its setRunning hook,
    // so anyWorkerRunning() reflects the threads actually alive.
    state_->setRunWorkers(true);
    for (CHubState::Worker w :
         {CHubState::Worker::Listener, CHubState::Worker::Print, CHubState::Worker::Send, CHubState::Worker::Purge})
        state_->setRunning(w, false);

    // Every callback holds the shared state, never the window.
    const std::shared_ptr<CHubState> st = state_;
    const std::shared_ptr<Waiter> printWaiter = printWaiter_;
    HubSink sink;
    sink.logMessage = [st](const QString& t) { st->LogMessage(t); };
    // The print file is queued before the wake, so the woken print thread finds it.
    sink.queuePrintFile = [st, printWaiter](const QString& p) {
        st->QueuePrintFile(p);
        printWaiter->wake();  // the print thread takes it now, not after its pause
    };
    sink.statusReceived = [st](std::uint32_t address, const StatusMessage& m) {
        st->ProcessStatus(address, m, QDateTime::currentSecsSinceEpoch());
    };
    server_ = std::make_unique<UploadServer>(sink);
    server_->start(uploadConfig(settings));

    // The private temporary folders that earlier runs of this user left behind (guests' photos
    // prepared for a send that a Close cut short), off the window's thread; a folder of a hub
    // running beside this one stays.
    runBlockingJob([st] {
        RemoveStalePrivateTempFolders(
            QDir::tempPath(), [st](const QString& t) { st->LogMessage(t); }, [st] { return st->runWorkers(); });
    });

    PrintThread::Hooks ph;
    ph.runWorkers = [st] { return st->runWorkers(); };
    ph.setRunning = [st](bool r) { st->setRunning(CHubState::Worker::Print, r); };
    ph.log = [st](const QString& t) { st->LogMessage(t); };
    ph.takePrintFile = [st] { return st->TakePrintFile(); };
    // This hook has no wake: a put-back job is picked up on the print thread's next turn.
    ph.queuePrintFile = [st](const QString& p) { st->QueuePrintFile(p); };  // a job put back waits its turn
    ph.waiter = printWaiter_;
    // printWaiter_ is the same waiter the upload sink wakes, which is how a stored session summary
    // reaches printing without delay.
    print_ = std::make_unique<PrintThread>(ph, printers_, printDevice_);
    print_->setConfig(printConfig(settings));
    print_->start();

    PurgeWorker::Hooks h;
    h.settings = [st] { return st->purgeConfig(); };
    h.runWorkers = [st] { return st->runWorkers(); };
    h.setRunning = [st](bool r) { st->setRunning(CHubState::Worker::Purge, r); };
    h.log = [st](const QString& t) { st->LogMessage(t); };
    h.progress = [st](const QString& t) { st->setPurgeProgress(t); };
    h.expandTokens = expandHubTokens;
    h.waiter = purgeWaiter_;
    purge_ = std::make_unique<PurgeWorker>(h);
    purge_->start();

    // Emails and texts go out from the sending thread.
    const MailServiceSettings service = MailServiceSettings::fromStore();
    // The ledger is read by the sending thread only, and its waits for another process's lock
    // end when the sending thread is stopped.
    auto ledger = std::make_shared<UnsavedStatusLedger>(UnsavedStatusLedger::defaultPath(), sendWaiter_,
                                                        UnsavedStatusLedger::kDefaultLockWaitMs, sink.logMessage);
    // One ledger is shared by the email sender, the sending thread and the text sender.
    EmailSender::Hooks eh;
    eh.log = sink.logMessage;
    eh.ledger = ledger;
    eh.closing = [st] { return !st->runWorkers(); };
    emailSender_ = std::make_shared<EmailSender>(eh, service);
    SendingThread::Hooks sh;
    sh.runWorkers = [st] { return st->runWorkers(); };
    sh.setRunning = [st](bool r) { st->setRunning(CHubState::Worker::Send, r); };
    sh.log = sink.logMessage;
    sh.sent = [st](RequestKind k) { ++(k == RequestKind::Email ? st->sessionEmailCount : st->sessionTextCount); };
    sh.ledger = ledger;
    sh.waiter = sendWaiter_;
    sending_ = std::make_unique<SendingThread>(sh, emailSender_);
    TextSender::Hooks th;
    th.log = sink.logMessage;
    th.ledger = ledger;
    textSender_ = std::make_shared<TextSender>(th, TextServiceSettings::fromStore());
    sending_->setTextSender(textSender_);
    // Configs and the sending switch are applied before sending_->start(), so the thread's first
    // round already has them.
    apply(settings, sendingActive);
    sending_->start();
    for (const UnscannedDownloads& u : unscannedDownloadFolders(settings))
        st->LogMessage(QStringLiteral("WARNING: ") + unscannedDownloadsText(u));
}

void HubService::beginStop(const std::shared_ptr<HubService>& service) {
    {
        std::lock_guard lock(service->stopMutex_);
        // A second call while a stop is underway or done returns at once.
        if (service->stopping_ || service->stopped_) return;
        service->stopping_ = true;
    }
    service->state_->setRunWorkers(false);
    // Stopping the waiters ends any pause the print, send and purge threads are in, so the joins
    // below do not wait out their sleeps.
    for (const auto& w : {service->printWaiter_, service->sendWaiter_, service->purgeWaiter_}) w->stop();
    // The upload server's stop waits for the files being stored and the answers going out.
    runBlockingJob([service] { service->stopAndJoin(); });
}

void HubService::stopAndJoin() {
    // The server is stopped first, so no upload queues a print or logs into workers that are
    // already joined.
    if (server_) server_->stop();
    if (purge_) purge_->join();
    if (sending_) sending_->join();
    if (print_) print_->join();
    server_.reset();
    purge_.reset();
    sending_.reset();
    print_.reset();
    {
        // stopped_ is set only after every worker is joined and released, so stopped() and
        // waitStopped() mean that all threads are gone.
        std::lock_guard lock(stopMutex_);
        stopped_ = true;
    }
    stopDone_.notify_all();
}

bool HubService::stopped() const {
    std::lock_guard lock(stopMutex_);
    return stopped_;
}

bool HubService::waitStopped(int ms) const {
    std::unique_lock lock(stopMutex_);
    // Returns false when ms passes before stopped_ is set.
    return stopDone_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopped_; });
}

// Waits until the service has stopped and no worker reports running, for at most 100 rounds and
// 2000 ms by the clock; returns the time waited and whether the service had stopped. A null
// service counts as finished.
HubService::CloseWait HubService::stopForClose(std::shared_ptr<HubService> service, CHubState& state, WaitClock clock) {
    state.setRunWorkers(false);
    if (service) beginStop(service);
    if (!clock.nowMs)
        clock.nowMs = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    if (!clock.sleepMs)
        clock.sleepMs = [&service](int ms) {
            // The default sleep waits on stopDone_, so a stop that ends early ends the round
            // early; with no service it returns at once and only the round count bounds the loop.
            if (service) service->waitStopped(ms);
        };
    const auto finished = [&] { return !service || service->stopped(); };
    const qint64 waitStart = clock.nowMs();
    // Both limits are needed: an injected clock that never advances is ended by the 100 rounds, a
    // slow real stop by the 2000 ms.
    for (int i = 0; i < 100; ++i) {
        if (finished() && !state.anyWorkerRunning()) break;
        if (clock.nowMs() - waitStart >= 2000) break;
        clock.sleepMs(20);
    }
    return {clock.nowMs() - waitStart, finished()};
}

}  // namespace tamsel::hub
