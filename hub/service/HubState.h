// The state the hub's threads share: run and running flags, the log queue, the print queue and
// the device-list flag, all under one re-entrant lock. The main dialog and every worker hold it
// by shared pointer, so a worker that outlives the dialog's shutdown wait still finds it.
#pragma once

#include "hub/server/DeviceList.h"
#include "hub/server/PurgeWorker.h"
#include "platform/Locked.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>

namespace tamsel::hub {

class CHubState {
public:
    // The lock of the shared state ("stateLock"). Re-entrant: a holder may log.
    std::recursive_mutex& stateLock() { return stateLock_; }

    // Any thread: queues "%y%m%d %H%M%S: " + text for the UI thread.
    void LogMessage(const QString& text);
    // Any thread: appends path to the print queue unless an equal entry is queued.
    void QueuePrintFile(const QString& path);
    // The print thread takes the oldest queued path (empty when none).
    QString TakePrintFile();
    QStringList printQueue() const { return lockedCopy(stateLock_, printQueue_); }
    void SetDeviceListChanged(bool changed) { lockedAssign(stateLock_, deviceListChanged_, changed); }
    // Reads and clears the flag in one hold.
    bool TakeDeviceListChanged();

    bool logQueueEmpty() const;  // a look without the lock is enough for the timer
    QStringList TakeLogLines();

    // Run and running flags.
    void setRunWorkers(bool run) { lockedAssign(stateLock_, runWorkers_, run); }
    bool runWorkers() const { return lockedCopy(stateLock_, runWorkers_); }
    enum class Worker { Listener, Print, Send, Purge };
    void setRunning(Worker w, bool running);
    bool running(Worker w) const;
    bool anyWorkerRunning() const;

    // The connected iPads; read and changed only while stateLock is held.
    DeviceList& devices() { return devices_; }
    // STATUS from any thread: the device record under the lock, then the list flag.
    void ProcessStatus(std::uint32_t address, const StatusMessage& m, qint64 now);

    // Copies of the settings that worker threads read, set by the UI thread under the lock.
    void setPassword(const QString& encryptedPassword) { lockedAssign(stateLock_, password_, encryptedPassword); }
    QString password() const { return lockedCopy(stateLock_, password_); }
    void setPurgeConfig(const PurgeConfig& cfg) { lockedAssign(stateLock_, purgeConfig_, cfg); }
    PurgeConfig purgeConfig() const { return lockedCopy(stateLock_, purgeConfig_); }

    // The purge progress text: set by the purge thread, shown by the UI thread's timer.
    void setPurgeProgress(const QString& text) { lockedAssign(stateLock_, purgeProgress_, text); }
    QString purgeProgress() const { return lockedCopy(stateLock_, purgeProgress_); }

    // Emails and texts sent since the program started (raised by the senders).
    std::atomic<int> sessionEmailCount{0};
    std::atomic<int> sessionTextCount{0};

    // The clock behind the log time stamps (tests fix it).
    void setClock(std::function<QDateTime()> now) { lockedAssign(stateLock_, now_, std::move(now)); }

private:
    mutable std::recursive_mutex stateLock_;
    bool runWorkers_ = false;
    bool running_[4] = {false, false, false, false};
    QStringList logQueue_;
    QStringList printQueue_;
    bool deviceListChanged_ = false;
    std::function<QDateTime()> now_;
    DeviceList devices_;
    QString password_;
    PurgeConfig purgeConfig_;
    QString purgeProgress_;
};

// "%y%m%d %H%M%S: " of a local time.
QString logTimestamp(const QDateTime& local);

}  // namespace tamsel::hub
