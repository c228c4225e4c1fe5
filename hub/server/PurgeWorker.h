// File purge: once an hour, while purgeFiles is on, deletes old .xml, .jpg, .gif, .mp4, .log and
// .txt files below the purge base folder and then the folders that became empty. Never enters
// folders named "events" or "themes" (any case), never follows or deletes symbolic links.
// Temporary files of the suite's atomic saves that no writer holds any more (left by a process
// that ended between writing and renaming) are removed by every pass whatever their age and
// count as purged files, so their folders empty; one still being written is left alone.
//
// How the main dialog uses it:
//   PurgeWorker::Hooks h;
//   h.settings   = [this]{ lock stateLock; return PurgeConfig{purgeFiles, purgeAgeInHours, purgeBaseDir}; };
//   h.runWorkers = [state]{ return state->runWorkers(); };
//   h.setRunning = [state](bool r){ state->setRunning(CHubState::Worker::Purge, r); };
//   h.log        = [state](auto& t){ state->LogMessage(t); };
//   h.progress   = [label](QString t){ QMetaObject::invokeMethod(label, [=]{ label->setText(t); }); };
//   purge = std::make_unique<PurgeWorker>(h); purge->start();   // start-up
//   ... runWorkers = false; purge->join();                      // OnDestroy (ends within ~0.5 s)
// Tests call PurgeOldFiles / PurgeEmptyFolders directly with an injected clock.
#pragma once

#include "platform/LogSink.h"

#include <QString>
#include <functional>
#include <memory>

#include "common/Waiter.h"

namespace tamsel::hub {

struct PurgeConfig {
    bool purgeFiles = false;
    int purgeAgeInHours = 24;
    QString purgeBaseDir = QStringLiteral("{documents}/Tamsel Didav for iPad/downloads");
};

class PurgeWorker {
public:
    struct Hooks {
        std::function<PurgeConfig()> settings;                // read for every check
        std::function<bool()> runWorkers;                     // false ends the thread
        std::function<void(bool)> setRunning;                 // purgeThreadRunning
        LogSink log;                                          // LogMessage
        std::function<void(const QString&)> progress;         // the purge label's text
        std::function<qint64()> now;                          // seconds since 1970; default: the system clock
        std::function<QString(const QString&)> expandTokens;  // default: standard tokens
        // What the thread waits on (start delay, between checks, per file); stopped by
        // join(). Default: a waiter of its own.
        std::shared_ptr<Waiter> waiter;
        int filePauseMs = 1;  // pause per file / entry
    };
    explicit PurgeWorker(Hooks hooks);
    ~PurgeWorker();  // join()

    // Runs PurgeFilesThread on a thread of its own.
    void start() {
        thread_.start([this] { PurgeFilesThread(); });
    }
    void join() { thread_.join(*h_.waiter); }

    // The thread's body: 5 s start delay, then a pass every hour while purgeFiles is on.
    void PurgeFilesThread();
    // Deletes old files of the purged kinds in folder and below; returns how many.
    int PurgeOldFiles(const QString& folder);
    // Removes empty folders below folder and folder itself when empty; returns how many.
    int PurgeEmptyFolders(const QString& folder);

private:
    bool keepGoing() const;     // runWorkers and purgeFiles
    bool waitSteps(int steps);  // steps of 500 ms in one wait; false when the thread is to end
    int purgeOld(const QString& folder, qint64 cutoff);
    Hooks h_;
    WorkerThread thread_;
};

}  // namespace tamsel::hub
