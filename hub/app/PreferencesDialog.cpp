/*
 * Runs the hub's Preferences dialog. exec shows the public members in the controls and greys out
 * the settings that their check boxes turn off. Each click on one of those boxes reads every
 * control back and applies that rule again. On OK, the three ports must be in range and all
 * different, and a warning about download folders that no scan covers can still send the user
 * back. The two Settings buttons edit copies of the accounts through editor callbacks and keep a
 * copy only when its editor returns true.
 */
#include "hub/app/PreferencesDialog.h"

#include "common/Helpers.h"
#include "common/ui/ControlFields.h"
#include "common/ui/MessageBox.h"
#include "hub/app/DialogButtons.h"
#include "hub/core/HubLogic.h"
#include "hub/core/HubSettings.h"
#include "hub/service/SendingFolders.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::hub {

// The first clash found wins, in this order. With 5500, 5500, 5500 the message is about broadcast
// and status. Both clashes that involve the broadcast port focus its field, and sync against
// status focuses the status field. An empty result means all three ports differ.
PortCheckResult checkPorts(int txPort, int rxPort, int syncPort) {
    if (txPort == rxPort)
        return {QStringLiteral("The broadcast and status ports must be different"), PortField::Broadcast};
    if (txPort == syncPort)
        return {QStringLiteral("The broadcast and sync ports must be different"), PortField::Broadcast};
    if (rxPort == syncPort) return {QStringLiteral("The sync and status ports must be different"), PortField::Status};
    return {};
}

CPreferencesDialog::CPreferencesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Preferences"));
    auto* layout = new QVBoxLayout(this);

    enableSyncCheck = new QCheckBox(QStringLiteral("Enable sync service"), this);
    layout->addWidget(enableSyncCheck);
    auto* net = new QFormLayout;
    serverNameEdit = new QLineEdit(this);
    net->addRow(QStringLiteral("Server name:"), serverNameEdit);
    txPortEdit = new QLineEdit(this);
    net->addRow(QStringLiteral("Broadcast port (default 5500):"), txPortEdit);
    rxPortEdit = new QLineEdit(this);
    net->addRow(QStringLiteral("Status port (default 5501):"), rxPortEdit);
    syncPortEdit = new QLineEdit(this);
    net->addRow(QStringLiteral("Sync port (default 5502):"), syncPortEdit);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    net->addRow(QStringLiteral("Password (leave empty for no password):"), passwordEdit);
    layout->addLayout(net);

    layout->addWidget(new QLabel(QStringLiteral("Download folder:"), this));
    downloadDirEdit = new QLineEdit(this);
    layout->addWidget(downloadDirEdit);

    printCheck = new QCheckBox(QStringLiteral("Print photos"), this);
    resizeToFitCheck = new QCheckBox(QStringLiteral("Resize prints to fill page"), this);
    autoBleedCheck = new QCheckBox(QStringLiteral("Auto bleed"), this);
    suppressCheck = new QCheckBox(QStringLiteral("Don't print if print quota used"), this);
    separateDocsCheck = new QCheckBox(QStringLiteral("Print copies as separate documents"), this);
    for (QCheckBox* c : {printCheck, resizeToFitCheck, autoBleedCheck, suppressCheck, separateDocsCheck})
        layout->addWidget(c);

    auto* sending = new QGridLayout;
    sendEmailsCheck = new QCheckBox(QStringLiteral("Send emails"), this);
    emailSettingsButton = new QPushButton(QStringLiteral("Settings..."), this);
    sendTextsCheck = new QCheckBox(QStringLiteral("Send texts"), this);
    textSettingsButton = new QPushButton(QStringLiteral("Settings..."), this);
    sending->addWidget(sendEmailsCheck, 0, 0);
    sending->addWidget(emailSettingsButton, 0, 1);
    sending->addWidget(sendTextsCheck, 1, 0);
    sending->addWidget(textSettingsButton, 1, 1);
    layout->addLayout(sending);
    atStartupCheck = new QCheckBox(QStringLiteral("Send emails and texts at startup"), this);
    layout->addWidget(atStartupCheck);

    runCommandCheck = new QCheckBox(QStringLiteral("Run command on downloaded files:"), this);
    cmdlineEdit = new QLineEdit(this);
    layout->addWidget(runCommandCheck);
    layout->addWidget(cmdlineEdit);
    cmdlineEdit->setToolTip(QStringLiteral(
        "{ipadName} and {ipadId} give the iPad's name and id with letters, digits, blanks, \".\", \"-\" and \"_\" "
        "only (anything else becomes \"_\"); the stored file's path follows the command as \"$1\"."));

    auto* note =
        new QLabel(QStringLiteral("Please update your firewall settings to allow UDP out on the broadcast port, "
                                  "UDP in on the status port and TCP in on the sync port."),
                   this);
    note->setWordWrap(true);
    layout->addWidget(note);
    // What the settings store does with values that were edited outside this dialog.
    auto* ranges = new QLabel(QStringLiteral("Ports are %1 to %2, all three different. A port outside 1 to 65535 in "
                                             "the stored settings is replaced by its default, and the hub announces "
                                             "itself at most once a second.")
                                  .arg(kMinPort)
                                  .arg(kMaxPort),
                              this);
    // The object name lets this note be found with findChild.
    ranges->setObjectName(QStringLiteral("rangeNote"));
    ranges->setWordWrap(true);
    layout->addWidget(ranges);

    // The buttons are copied into the DialogButtons base; Help opens the hub's page.
    DialogButtons::operator=(addDialogButtons(this, layout, kHubHelpUrl));

    // Only these five boxes govern other controls, so only their clicks rerun the enabling rule.
    for (QCheckBox* c : {printCheck, runCommandCheck, sendEmailsCheck, sendTextsCheck, enableSyncCheck})
        connect(c, &QCheckBox::clicked, this, &CPreferencesDialog::onCheckBoxClicked);
    connect(emailSettingsButton, &QPushButton::clicked, this, &CPreferencesDialog::onEmailSettings);
    connect(textSettingsButton, &QPushButton::clicked, this, &CPreferencesDialog::onTextSettings);
}

// The members but the ports (numbers, shown and read on their own).
template <class F>
void CPreferencesDialog::controlFields(F f) {
    f(downloadDirEdit, downloadDir);
    f(printCheck, print);
    f(resizeToFitCheck, resizeToFit);
    f(autoBleedCheck, autoBleed);
    f(serverNameEdit, serverName);
    f(passwordEdit, password);
    f(suppressCheck, suppressPrintingWhenQuotaUsed);
    f(runCommandCheck, runCommandOnDownloadedFiles);
    f(cmdlineEdit, cmdline);
    f(sendEmailsCheck, sendEmails);
    f(sendTextsCheck, sendTexts);
    f(atStartupCheck, sendEmailsAndTextsAtStartup);
    f(enableSyncCheck, enableSyncService);
    f(separateDocsCheck, printCopiesAsSeparateDocs);
}

void CPreferencesDialog::showMembers() {
    controlFields(ShowInControl{});
    // applyEnablingRule runs after the ports, on the members just shown.
    txPortEdit->setText(QString::number(txPort));
    rxPortEdit->setText(QString::number(rxPort));
    syncPortEdit->setText(QString::number(syncPort));
    applyEnablingRule();
}

// On failure the range message is shown, the field is selected and the member keeps its old value.
bool CPreferencesDialog::readPort(QLineEdit* edit, int& port) {
    if (std::optional<int> v = ParseIntInRange(edit->text(), kMinPort, kMaxPort)) {
        port = *v;
        return true;
    }
    showMessage(this, kHubTitle, IntegerRangeMessage(kMinPort, kMaxPort), MbIcon::Warning);
    edit->setFocus();
    edit->selectAll();
    return false;
}

bool CPreferencesDialog::readControls() {
    controlFields(ReadFromControl{});
    // && stops at the first bad port, so only one warning appears and the ports after it are not
    // read.
    return readPort(txPortEdit, txPort) && readPort(rxPortEdit, rxPort) && readPort(syncPortEdit, syncPort);
}

void CPreferencesDialog::applyEnablingRule() {
    // Enabling follows the members, not the boxes, so the controls must be read into the members
    // before this runs.
    for (QWidget* w :
         std::initializer_list<QWidget*>{serverNameEdit, passwordEdit, txPortEdit, rxPortEdit, syncPortEdit})
        w->setEnabled(enableSyncService);
    for (QWidget* w :
         std::initializer_list<QWidget*>{resizeToFitCheck, autoBleedCheck, suppressCheck, separateDocsCheck})
        w->setEnabled(print);
    emailSettingsButton->setEnabled(sendEmails);
    textSettingsButton->setEnabled(sendTexts);
    cmdlineEdit->setEnabled(runCommandOnDownloadedFiles);
}

void CPreferencesDialog::onCheckBoxClicked() {
    // The result is ignored. A bad port warns here, but the boolean members are already read and
    // the rule still applies.
    readControls();
    applyEnablingRule();
}

void CPreferencesDialog::onEmailSettings() {
    // With no editor set by the opener, the button does nothing.
    if (!emailSettingsEditor) return;
    // The editor works on a copy, so a cancelled edit leaves email as it was.
    EmailAccount copy = email;
    if (emailSettingsEditor(this, copy)) email = copy;
}

void CPreferencesDialog::onTextSettings() {
    if (!textSettingsEditor) return;
    TextAccount copy = text;
    if (textSettingsEditor(this, copy)) text = copy;
}

int CPreferencesDialog::exec() {
    showMembers();
    return QDialog::exec();
}

void CPreferencesDialog::accept() {
    if (!readControls()) return;
    const PortCheckResult check = checkPorts(txPort, rxPort, syncPort);
    if (!check.ok()) {
        showMessage(this, kHubTitle, check.message, MbIcon::Error);
        // checkPorts' focus names the status field or, in every other case, the broadcast field.
        QLineEdit* field = check.focus == PortField::Status ? rxPortEdit : txPortEdit;
        field->setFocus();
        field->selectAll();
        return;
    }
    if (const QString warning = unscannedDownloadsWarning(); !warning.isEmpty())
        if (showMessage(this, kHubTitle, warning, MbIcon::Warning, MbButtons::OkCancel) != MbAnswer::Ok) return;
    QDialog::accept();
}

QString CPreferencesDialog::unscannedDownloadsWarning() const {
    // Only the fields the folder check reads are set; every other field keeps its
    // default-constructed value.
    CHubSettings s;
    s.downloadDir = downloadDir;
    s.sendEmails = sendEmails;
    s.emailFolder = email.emailFolder;
    s.sendTexts = sendTexts;
    s.textFolder = text.textFolder;
    QStringList lines;
    // Each unscanned folder gives one paragraph. With none, the warning is empty and OK goes on
    // without asking.
    for (const UnscannedDownloads& u : unscannedDownloadFolders(s)) lines << unscannedDownloadsText(u);
    if (lines.isEmpty()) return {};
    return lines.join(QStringLiteral("\n\n")) +
           QStringLiteral(
               "\n\nThe folders scanned are set with \"Settings...\" beside \"Send emails\" and \"Send "
               "texts\". OK keeps these preferences, Cancel goes back to them.");
}

}  // namespace tamsel::hub
