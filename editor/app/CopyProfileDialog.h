// Copy profile: the rules of the dialog that copies a profile's folder into a new subfolder
// of an event folder, and the dialog CCopyProfileDlg that runs the copy in a worker thread.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/app/CopyWorkerDialog.h"

#include <QString>

namespace tamsel::editor {

// "Copy profile: " + S + "\nto: " + D with the leading folders S and D share removed.
QString copyProfileInfoText(const QString& sourceSettingsPath, const QString& eventFolder);

// The folder of the settings file, without a trailing separator.
QString copyProfileSourceFolder(const QString& sourceSettingsPath);

// The subfolder name to suggest: the source folder's last component without its extension;
// empty when an entry of that name already exists in the event folder.
QString copyProfileSuggestion(const QString& sourceSettingsPath, const QString& eventFolder);

// The checks of the Copy button in their order: the message to show, or empty when the
// subfolder name (trimmed) may be used.
QString checkCopyProfileInput(const QString& subfolderText, const QString& eventFolder);

// The settings path of the copy: destination folder + "/" + the source file's name.
QString copiedSettingsPath(const QString& sourceSettingsPath, const QString& destinationFolder);

struct CopyProfileOutcome {
    QString error;
    bool aborted = false;
    QString newSettingsPath;  // set after success
    bool succeeded() const { return error.isEmpty() && !aborted; }
};
// Copies the files of the source settings file's folder into destinationFolder (worker thread).
CopyProfileOutcome runCopyProfileJob(const QString& sourceSettingsPath, const QString& destinationFolder,
                                     CopyFlags& flags, const FolderCopier::StatusFn& status);

class CCopyProfileDlg : public CopyWorkerDialog {
    Q_OBJECT
public:
    explicit CCopyProfileDlg(QWidget* parent = nullptr);

    QString sourceSettingsPath;  // set by the caller
    QString eventFolder;         // set by the caller, no trailing separator
    QString sourceFolder;
    QString destinationFolder;
    QString newSettingsPath;  // after OK: the copied settings file (OK only after success)

    void OnInitDialog();
    void OnCopy();

    QLineEdit* subfolderEdit() const { return subfolder_; }
    QLabel* informationLabel() const { return information_; }
    QPushButton* copyButton() const { return copy_; }

protected:
    void showEvent(QShowEvent* e) override;
    QString abortQuestion() const override { return QStringLiteral("Abort the copying of this profile?"); }
    void onJobFinished() override;

private:
    QLabel* information_;
    QLineEdit* subfolder_;
    QPushButton* copy_;
    bool initialised_ = false;
    QString pendingSettingsPath_;
};

}  // namespace tamsel::editor
