#include "editor/app/CopyProfileDialog.h"

#include "editor/app/CloneEventDialog.h"
#include "editor/app/CopyWorkerDialog.h"

#include "common/ui/MessageBox.h"
#include "editor/shared/EditorUi.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace tamsel::editor {

QString copyProfileInfoText(const QString& sourceSettingsPath, const QString& eventFolder) {
    QString s = sourceSettingsPath;
    QString d = eventFolder;
    for (;;) {
        const int k = s.indexOf('/');
        if (k < 0 || d.indexOf('/') != k || s.left(k) != d.left(k)) break;
        s.remove(0, k + 1);
        d.remove(0, k + 1);
    }
    return QStringLiteral("Copy profile: ") + s + QStringLiteral("\nto: ") + d;
}

QString copyProfileSourceFolder(const QString& sourceSettingsPath) {
    QString folder = QFileInfo(sourceSettingsPath).path();
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder;
}

QString copyProfileSuggestion(const QString& sourceSettingsPath, const QString& eventFolder) {
    const QString last = QFileInfo(copyProfileSourceFolder(sourceSettingsPath)).fileName();
    const int dot = last.lastIndexOf('.');
    const QString name = dot >= 0 ? last.left(dot) : last;
    if (name.isEmpty()) return {};
    const QFileInfo target(joinRootFolder(eventFolder, name));
    if (target.exists() || target.isSymLink()) return {};
    return name;
}

QString checkCopyProfileInput(const QString& subfolderText, const QString& eventFolder) {
    const QString name = subfolderText.trimmed();
    if (name.isEmpty()) return QStringLiteral("Please enter the subfolder name for the copied profile");
    if (containsForbiddenFolderCharacter(name))
        return QStringLiteral("Destination subfolder can't contain any of the following characters:\n") +
               forbiddenFolderNameCharacters();
    if (isReservedFolderName(name)) return QStringLiteral("Destination subfolder can't be \".\" or \"..\"");
    const QFileInfo target(joinRootFolder(eventFolder, name));
    if (target.exists() || target.isSymLink()) {
        QStringList subfolders;
        const QFileInfoList entries = QDir(eventFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& fi : entries)
            if (!fi.fileName().startsWith('.')) subfolders << fi.fileName();
        return QStringLiteral("ERROR: Destination subfolder '") + name +
               QStringLiteral("'already exists\n\nThe event folder already contains the folowing subfolders:\n") +
               subfolders.join(QStringLiteral(", "));
    }
    return {};
}

QString copiedSettingsPath(const QString& sourceSettingsPath, const QString& destinationFolder) {
    return joinRootFolder(destinationFolder, QFileInfo(sourceSettingsPath).fileName());
}

CopyProfileOutcome runCopyProfileJob(const QString& sourceSettingsPath, const QString& destinationFolder,
                                     CopyFlags& flags, const FolderCopier::StatusFn& status) {
    CopyProfileOutcome out;
    if (status) status(QStringLiteral("Copying profile..."));
    FolderCopier copier(flags, status);
    copier.copyFiles(copyProfileSourceFolder(toLocalPath(sourceSettingsPath)), destinationFolder);
    if (flags.aborted()) {
        out.aborted = true;
        return out;
    }
    out.error = copier.error();
    if (out.error.isEmpty()) {
        out.newSettingsPath = copiedSettingsPath(sourceSettingsPath, destinationFolder);
        // The settings file itself must have come along (it is not hidden and no link).
        if (!QFileInfo(out.newSettingsPath).isFile())
            out.error = QStringLiteral("Error copying file:\n") + toLocalPath(sourceSettingsPath) +
                        QStringLiteral("to\n") + out.newSettingsPath;
    }
    if (!out.error.isEmpty()) out.newSettingsPath.clear();
    return out;
}

CCopyProfileDlg::CCopyProfileDlg(QWidget* parent) : CopyWorkerDialog(parent) {
    setWindowTitle(QStringLiteral("Copy Profile"));
    information_ = new QLabel(this);
    information_->setObjectName(QStringLiteral("information"));
    information_->setWordWrap(true);
    subfolder_ = new QLineEdit(this);
    subfolder_->setObjectName(QStringLiteral("subfolder"));
    copy_ = new QPushButton(QStringLiteral("Copy"), this);
    copy_->setObjectName(QStringLiteral("copy"));
    copy_->setDefault(true);
    connect(copy_, &QPushButton::clicked, this, &CCopyProfileDlg::OnCopy);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Subfolder name:")));
    row->addWidget(subfolder_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(information_);
    layout->addLayout(row);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    resize(520, height());
}

void CCopyProfileDlg::showEvent(QShowEvent* e) {
    if (!initialised_) OnInitDialog();
    CopyWorkerDialog::showEvent(e);
}

void CCopyProfileDlg::OnInitDialog() {
    initialised_ = true;
    information_->setText(copyProfileInfoText(toLocalPath(sourceSettingsPath), toLocalPath(eventFolder)));
    sourceFolder = copyProfileSourceFolder(toLocalPath(sourceSettingsPath));
    subfolder_->setText(copyProfileSuggestion(toLocalPath(sourceSettingsPath), toLocalPath(eventFolder)));
    status_->clear();
}

void CCopyProfileDlg::OnCopy() {
    if (isRunning() || finished()) return;
    const QString message = checkCopyProfileInput(subfolder_->text(), toLocalPath(eventFolder));
    if (!message.isEmpty()) {
        showMessage(this, EditorTitle(), message, MbIcon::Error);
        return;
    }
    destinationFolder = joinRootFolder(toLocalPath(eventFolder), subfolder_->text().trimmed());
    subfolder_->setEnabled(false);
    copy_->setEnabled(false);
    const QString source = sourceSettingsPath;
    const QString destination = destinationFolder;
    startJob([this, source, destination](CopyFlags& flags, const FolderCopier::StatusFn& status) {
        const CopyProfileOutcome outcome = runCopyProfileJob(source, destination, flags, status);
        { pendingSettingsPath_ = outcome.newSettingsPath; }
        setOutcome(outcome.succeeded(), outcome.aborted ? QString()
                                        : outcome.error.isEmpty()
                                            ? QStringLiteral("Profile copied.")
                                            : QStringLiteral("Error copying profile:\n") + outcome.error);
    });
}

void CCopyProfileDlg::onJobFinished() { newSettingsPath = succeeded() ? pendingSettingsPath_ : QString(); }

}  // namespace tamsel::editor
