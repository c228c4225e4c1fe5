/*
 * Writes a manifest for each given settings path on a blocking-job worker started at the first
 * show, listing each folder as it is reached. The worker sends every widget change to the GUI
 * thread with postToGui. lock_ guards the busy_ and cancel_ flags it shares with the button. While
 * the worker runs, the button and reject() only set cancel_, which the worker checks before each
 * folder. After it finishes they close the dialog. The destructor cancels and waits for the
 * worker, so the job never runs past the dialog it uses.
 */
#include "editor/syncui/ManifestDialog.h"

#include "common/GuiThread.h"
#include "common/JobPool.h"

#include "editor/sync/FolderManifest.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::editor {

namespace {
// Used both as the last list line and as the window title when the run ends, whether it finished
// or was cancelled.
const char* const kFinished = "Finished creating manifest files";
}

CManifestDialog::CManifestDialog(QWidget* parent, const QStringList& paths) : QDialog(parent), paths_(paths) {
    setWindowTitle(QStringLiteral("Creating Manifests..."));
    list_ = new QListWidget(this);
    // The object names let the list and the button be found by name.
    list_->setObjectName(QStringLiteral("list1015"));
    button_ = new QPushButton(QStringLiteral("Cancel"), this);
    button_->setObjectName(QStringLiteral("button1048"));
    button_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(button_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(520, 320);
    connect(button_, &QPushButton::clicked, this, &CManifestDialog::onButton);
}

// Requests cancel first so the worker stops before its next folder, then blocks until it returns.
// This matters because the job calls members through this.
CManifestDialog::~CManifestDialog() {
    {
        std::lock_guard<std::mutex> g(lock_);
        cancel_ = true;
    }
    if (worker_.valid()) worker_.wait();
}

bool CManifestDialog::isBusy() const {
    std::lock_guard<std::mutex> g(lock_);
    return busy_;
}

void CManifestDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // started_ keeps a second show from starting a second worker.
    if (!started_) startWorker();
}

void CManifestDialog::startWorker() {
    started_ = true;
    {
        std::lock_guard<std::mutex> g(lock_);
        // busy_ is set before the job is queued, so a click right after the show is treated as a
        // cancel and not a close.
        busy_ = true;
    }
    // The dialog waits for the job before it goes, so the job may use it.
    worker_ = tamsel::runBlockingJobToWait([this] { CreateManifestsWorker(); });
}

void CManifestDialog::CreateManifestsWorker() {
    const QPointer<QObject> self(this);  // made before the dialog can go: it waits for this job
    for (int i = 0; i < paths_.size(); ++i) {
        {
            std::lock_guard<std::mutex> g(lock_);
            // Cancel is checked before each folder, so a folder already started is written in
            // full.
            if (cancel_) break;
        }
        QString path = paths_[i];
        // Backslashes become forward slashes so ManifestFolderOf and the listed line use one
        // separator.
        path.replace('\\', '/');
        QString line = ManifestFolderOf(path);
        while (line.size() > 1 && line.endsWith('/')) line.chop(1);
        // Window changes are carried out by the UI thread; the lock is never held meanwhile.
        tamsel::postToGui(self, [this, line] { list_->addItem(line); });
        if (beforeFolder) beforeFolder(i);
        WriteFolderManifest(path);
    }
    // The finish step is posted after a cancel as well, so the button always ends as "Close".
    tamsel::postToGui(self, [this] {
        list_->addItem(QString::fromLatin1(kFinished));
        setWindowTitle(QString::fromLatin1(kFinished));
        button_->setText(QStringLiteral("Close"));
    });
    // busy_ clears only after the final post, so the button closes the dialog only once the worker
    // has no step left.
    std::lock_guard<std::mutex> g(lock_);
    busy_ = false;
}

// While busy, the click only requests cancel and the dialog stays open. After that, the future is
// waited on, which returns at once, and the dialog is accepted.
void CManifestDialog::onButton() {
    bool busy;
    {
        std::lock_guard<std::mutex> g(lock_);
        busy = busy_;
        if (busy) cancel_ = true;
    }
    if (!busy) {
        if (worker_.valid()) worker_.wait();  // it has finished; only its end is left
        accept();
    }
}

// Routing Esc and the close box here keeps them from closing the dialog while the worker runs.
void CManifestDialog::reject() { onButton(); }

}  // namespace tamsel::editor
