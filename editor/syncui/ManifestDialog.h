// "Creating Manifests...": writes manifest.xml for a list of profile folders in a worker
// thread, lists each folder as it is done, and can be cancelled between folders.
//
// How callers use it (main window's Regenerate Event Manifests, the event dialog's
// Regenerate manifests... button): construct it with the parent and the settings.xml paths of
// all profiles (portrait and landscape) and exec() it; it always ends with Accepted. The path
// list is copied, so the caller need not keep it. The dialog cannot be closed while the
// worker runs (Cancel and Esc only ask it to stop after the folder in hand).
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <future>
#include <mutex>

namespace tamsel::editor {

class CManifestDialog : public QDialog {
    Q_OBJECT
public:
    CManifestDialog(QWidget* parent, const QStringList& paths);
    ~CManifestDialog() override;  // waits for the worker

    bool isBusy() const;
    QListWidget* list() const { return list_; }
    QPushButton* button() const { return button_; }

    // Test seam: runs on the worker before each folder is written (index in the list).
    std::function<void(int)> beforeFolder;

public slots:
    void reject() override;  // Esc and the close box: like the button

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onButton();
    void startWorker();
    void CreateManifestsWorker();

    QStringList paths_;
    QListWidget* list_ = nullptr;
    QPushButton* button_ = nullptr;
    mutable std::mutex lock_;  // busy and cancel flags
    bool busy_ = false;
    bool cancel_ = false;
    bool started_ = false;
    std::future<void> worker_;  // on the blocking-job pool
};

}  // namespace tamsel::editor
