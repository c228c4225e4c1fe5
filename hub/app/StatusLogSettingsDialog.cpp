/*
 * Provides the status log settings dialog and the path check that its OK runs. The dialog has a
 * check box and a path field mirrored onto logStatusMsgs and statusLogPath. controlFields pairs
 * each control with its member, so showMembers and readControls move the same two values in
 * opposite directions. exec shows the members first, and accept reads the controls back and
 * applies checkStatusLogPath before the dialog may close.
 */
#include "hub/app/StatusLogSettingsDialog.h"

#include "common/ui/ControlFields.h"
#include "common/ui/MessageBox.h"
#include "hub/app/DialogButtons.h"
#include "hub/core/HubLogic.h"
#include "hub/core/HubSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::hub {

QString checkStatusLogPath(bool logStatusMsgs, QString& statusLogPath) {
    if (logStatusMsgs && statusLogPath.isEmpty()) return QStringLiteral("Please enter a path for the status log file");
    // Example: "status" becomes "status.log", "run.TXT" stays as it is, and "a.log.bak" becomes
    // "a.log.bak.log".
    const QString tail = statusLogPath.right(4);
    if (tail.compare(QStringLiteral(".log"), Qt::CaseInsensitive) != 0 &&
        tail.compare(QStringLiteral(".txt"), Qt::CaseInsensitive) != 0)
        statusLogPath += QStringLiteral(".log");
    return {};
}

CStatusLogSettingsDialog::CStatusLogSettingsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Status Log Settings"));
    auto* layout = new QVBoxLayout(this);
    logCheck = new QCheckBox(QStringLiteral("Log status messages to file"), this);
    layout->addWidget(logCheck);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Status log file path:"), this));
    pathEdit = new QLineEdit(this);
    row->addWidget(pathEdit, 1);
    defaultPathButton = new QPushButton(QStringLiteral("Default path"), this);
    row->addWidget(defaultPathButton);
    layout->addLayout(row);
    // Stores the buttons that addDialogButtons builds for this dialog into its DialogButtons base.
    DialogButtons::operator=(addDialogButtons(this, layout));
    connect(defaultPathButton, &QPushButton::clicked, this, &CStatusLogSettingsDialog::onDefaultPath);
}

template <class F>
void CStatusLogSettingsDialog::controlFields(F f) {
    f(logCheck, logStatusMsgs);
    f(pathEdit, statusLogPath);
}

void CStatusLogSettingsDialog::showMembers() { controlFields(ShowInControl{}); }

void CStatusLogSettingsDialog::readControls() { controlFields(ReadFromControl{}); }

int CStatusLogSettingsDialog::exec() {
    showMembers();
    return QDialog::exec();
}

void CStatusLogSettingsDialog::onDefaultPath() {
    // Reading first keeps an unsaved change to the check box when showMembers rewrites both
    // controls.
    readControls();
    statusLogPath = QString::fromLatin1(kDefaultStatusLogPath);
    showMembers();
}

void CStatusLogSettingsDialog::accept() {
    readControls();
    const QString message = checkStatusLogPath(logStatusMsgs, statusLogPath);
    // A failed check keeps the dialog open with focus on the path. On success the member holds the
    // amended path, though the field still shows what was typed.
    if (!message.isEmpty()) {
        showMessage(this, kHubTitle, message, MbIcon::Error);
        pathEdit->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace tamsel::hub
