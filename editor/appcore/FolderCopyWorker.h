// Copying of event and profile folders in a worker thread that the dialog can pause and
// abort (the dialog: editor/app/CopyWorkerDialog.h). The copying itself (FolderCopier) is a
// plain class driven by three flags; the worker (FolderCopyWorker) runs a job on the blocking-job
// pool and reports to the window only through postToGui (its signals are emitted on the
// window's thread), so the window may wait for it without either side blocking.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

namespace tamsel::editor {

// The flags a dialog shares with its copy worker. running is the worker's; paused and abort
// are the dialog's, and a paused copy waits on them (waitWhilePaused) until either changes.
class CopyFlags {
public:
    std::atomic<bool> running{false};

    bool paused() const { return paused_.load(); }
    bool aborted() const { return abort_.load(); }
    void setPaused(bool paused);
    void setAbort(bool abort);
    // Returns when not paused (or aborted); false when aborted.
    bool waitWhilePaused();

private:
    std::atomic<bool> paused_{false};
    std::atomic<bool> abort_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};

// The nine characters a new folder name may not contain, in the order the messages list them.
QString forbiddenFolderNameCharacters();  // "\ / : * ? < > \" |"
// True when name (already trimmed) holds one of the nine characters.
bool containsForbiddenFolderCharacter(const QString& name);
// True when name is "." or ".." or otherwise cannot stand as one folder below a root.
bool isReservedFolderName(const QString& name);
// What is wrong with a name (already trimmed and not empty) typed for a new folder, worded for
// what it names ("Destination folder"): one of the nine characters, or "." or ".."; empty when
// nothing is.
QString newFolderNameProblem(const QString& name, const QString& what);

class FolderCopier {
public:
    using StatusFn = std::function<void(const QString&)>;

    FolderCopier(CopyFlags& flags, StatusFn status);

    // Clone and import: copies the folder srcRoot/srcRel into the new folder dstRoot/dstRel,
    // with its subfolders. Status lines name the file relative to srcRoot.
    void copyTree(const QString& srcRoot, const QString& srcRel, const QString& dstRoot, const QString& dstRel);

    // Copy profile: copies the files that lie directly in srcFolder into the new folder
    // dstFolder. Status lines name the file alone.
    void copyFiles(const QString& srcFolder, const QString& dstFolder);

    // Empty until a step failed; then the reason ("Error creating folder:\n" + path, ...).
    const QString& error() const { return error_; }
    bool aborted() const { return flags_.aborted(); }
    int filesCopied() const { return filesCopied_; }

private:
    // Runs before each directory entry: false when the loop must stop (error, abort).
    bool mayContinue();
    bool createFolder(const QString& path);
    void copyOneFile(const QString& source, const QString& target);
    void copyTreeInner(const QString& srcRoot, const QString& srcRel, const QString& dstRoot, const QString& dstRel,
                       bool made = false);

    CopyFlags& flags_;
    StatusFn status_;
    QString error_;
    // The new top folder of copyTree (resolved once made): when it lies inside the source it
    // is left out, so the copy never copies itself.
    QString treeDestination_;
    // The source folder (resolved): every file copied must lie below it when opened.
    QByteArray sourceTop_;
    int filesCopied_ = 0;
};

// Runs one job on the blocking-job pool. The job reports through status() (safe from the
// worker thread); status lines and the end come back through postToGui and are emitted as the
// signals on the window's thread, in order, while the worker exists.
class FolderCopyWorker : public QObject {
    Q_OBJECT
public:
    explicit FolderCopyWorker(QObject* parent = nullptr);
    ~FolderCopyWorker() override;  // aborts and waits for a job still running

    CopyFlags& flags() { return flags_; }

    // Starts job in the worker thread (running set; paused and abort cleared). The job
    // receives the flags and a status function. Returns false when a job still runs.
    bool start(std::function<void(CopyFlags&, const FolderCopier::StatusFn&)> job);

    bool isRunning() const { return flags_.running.load(); }
    void setPaused(bool paused) { flags_.setPaused(paused); }
    // Sets abort, clears paused and waits until the job has ended. The job's status lines
    // are posted to the window's thread, so this wait never waits on the window.
    void abortAndWait();
    // Waits until the job has ended (without aborting).
    void wait();

signals:
    void statusChanged(const QString& text);
    void finished();

private:
    CopyFlags flags_;
    std::future<void> job_;
};

}  // namespace tamsel::editor
