/*
 * Implements the shared state's accessors, each holding stateLock_ for its whole body so a queue
 * or flag changes in one step as other threads see it. Queues are handed out by taking: the log
 * queue all at once, the print queue oldest first. The device-list flag is read and cleared in one
 * hold, so a raise from another thread between the read and the clear cannot be lost.
 */
#include "hub/service/HubState.h"

namespace tamsel::hub {

QString logTimestamp(const QDateTime& local) { return local.toString(QStringLiteral("yyMMdd HHmmss: ")); }

void CHubState::LogMessage(const QString& text) {
    std::lock_guard lock(stateLock_);
    // An injected clock, when set, replaces the system time, so the time stamps can be fixed.
    const QDateTime now = now_ ? now_() : QDateTime::currentDateTime();
    logQueue_.append(logTimestamp(now) + text);
}

void CHubState::QueuePrintFile(const QString& path) {
    std::lock_guard lock(stateLock_);
    // The comparison is case-sensitive: a path queued twice before the print thread takes it is
    // printed once, while "A.pdf" and "a.pdf" are both queued.
    if (!printQueue_.contains(path, Qt::CaseSensitive)) printQueue_.append(path);
}

QString CHubState::TakePrintFile() {
    std::lock_guard lock(stateLock_);
    return printQueue_.isEmpty() ? QString() : printQueue_.takeFirst();
}

bool CHubState::TakeDeviceListChanged() {
    std::lock_guard lock(stateLock_);
    const bool was = deviceListChanged_;
    deviceListChanged_ = false;
    return was;
}

bool CHubState::logQueueEmpty() const {
    std::lock_guard lock(stateLock_);
    return logQueue_.isEmpty();
}

QStringList CHubState::TakeLogLines() {
    std::lock_guard lock(stateLock_);
    QStringList lines;
    // The swap hands over every queued line and leaves the queue empty in one hold, so no line
    // logged meanwhile is lost or taken twice.
    lines.swap(logQueue_);
    return lines;
}

void CHubState::setRunning(Worker w, bool running) {
    std::lock_guard lock(stateLock_);
    running_[static_cast<int>(w)] = running;
}

bool CHubState::running(Worker w) const {
    std::lock_guard lock(stateLock_);
    return running_[static_cast<int>(w)];
}

bool CHubState::anyWorkerRunning() const {
    std::lock_guard lock(stateLock_);
    for (bool r : running_)
        if (r) return true;
    return false;
}

void CHubState::ProcessStatus(std::uint32_t address, const StatusMessage& m, qint64 now) {
    {
        std::lock_guard lock(stateLock_);
        ProcessStatusMessage(devices_, address, m, password_, now);
    }
    // The flag is raised after the inner lock scope ends; the timer's TakeDeviceListChanged then
    // redraws the list on its next tick.
    SetDeviceListChanged(true);
}

}  // namespace tamsel::hub
