#include "hub/service/HubState.h"

namespace tamsel::hub {

QString logTimestamp(const QDateTime& local) {
    return local.toString(QStringLiteral("yyMMdd HHmmss: "));
}

void CHubState::setClock(std::function<QDateTime()> now) {
    std::lock_guard lock(stateLock_);
    now_ = std::move(now);
}

void CHubState::LogMessage(const QString& text) {
    std::lock_guard lock(stateLock_);
    const QDateTime now = now_ ? now_() : QDateTime::currentDateTime();
    logQueue_.append(logTimestamp(now) + text);
}

void CHubState::QueuePrintFile(const QString& path) {
    std::lock_guard lock(stateLock_);
    if (!printQueue_.contains(path, Qt::CaseSensitive)) printQueue_.append(path);
}

QString CHubState::TakePrintFile() {
    std::lock_guard lock(stateLock_);
    return printQueue_.isEmpty() ? QString() : printQueue_.takeFirst();
}

QStringList CHubState::printQueue() const {
    std::lock_guard lock(stateLock_);
    return printQueue_;
}

void CHubState::SetDeviceListChanged(bool changed) {
    std::lock_guard lock(stateLock_);
    deviceListChanged_ = changed;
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
    lines.swap(logQueue_);
    return lines;
}

void CHubState::setRunWorkers(bool run) {
    std::lock_guard lock(stateLock_);
    runWorkers_ = run;
}

bool CHubState::runWorkers() const {
    std::lock_guard lock(stateLock_);
    return runWorkers_;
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
    SetDeviceListChanged(true);
}

void CHubState::setPassword(const QString& encryptedPassword) {
    std::lock_guard lock(stateLock_);
    password_ = encryptedPassword;
}

QString CHubState::password() const {
    std::lock_guard lock(stateLock_);
    return password_;
}

void CHubState::setPurgeConfig(const PurgeConfig& cfg) {
    std::lock_guard lock(stateLock_);
    purgeConfig_ = cfg;
}

PurgeConfig CHubState::purgeConfig() const {
    std::lock_guard lock(stateLock_);
    return purgeConfig_;
}

void CHubState::setPurgeProgress(const QString& text) {
    std::lock_guard lock(stateLock_);
    purgeProgress_ = text;
}

QString CHubState::purgeProgress() const {
    std::lock_guard lock(stateLock_);
    return purgeProgress_;
}

}  // namespace tamsel::hub
