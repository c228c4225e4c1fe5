/*
 * Runs the Email Settings dialog. exec shows the public members in the line edits, and
 * readControls reads them back on OK or before a test send. A test email runs on the blocking-job
 * pool with copies of the values; its progress lines and the button's re-enabling are posted back
 * to the GUI thread. finishTestEmail cancels and joins that job from done, the destructor and each
 * new send. For a Gmail host, the Gmail button refreshes the token on the pool or starts the
 * browser sign-in, and a 500 ms timer carries the token's status messages into the progress list.
 */
#include "hub/app/EmailSettingsDialog.h"

#include "common/GuiThread.h"
#include "common/JobPool.h"

#include "common/Helpers.h"
#include "common/ui/ControlFields.h"
#include "common/ui/EditInDialog.h"
#include "common/ui/MessageBox.h"
#include "hub/app/DialogButtons.h"
#include "hub/app/FieldChecks.h"
#include "hub/app/PreferencesDialog.h"
#include "hub/core/HubLogic.h"
#include "hub/email/GmailAccessToken.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <system_error>

namespace tamsel::hub {

bool IsValidEmailAddress(const QString& address) {
    const QString a = address.trimmed();
    const qsizetype at = a.indexOf(u'@');
    if (at < 1) return false;
    const QString domain = a.mid(at + 1);
    if (domain.isEmpty() || domain.contains(u'@')) return false;
    const qsizetype dot = domain.indexOf(u'.');
    return dot > 0 && !domain.endsWith(u'.');
}

CEmailSettingsDialog::CEmailSettingsDialog(QWidget* parent, MailServiceSettings service)
    : QDialog(parent), service_(std::move(service)) {
    setWindowTitle(QStringLiteral("Email Settings"));
    testImageFolder = QCoreApplication::applicationDirPath();
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    hostEdit = new QLineEdit(this);
    portEdit = new QLineEdit(this);
    portEdit->setMaximumWidth(80);
    usernameEdit = new QLineEdit(this);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    fromEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Host:"), hostEdit);
    form->addRow(QStringLiteral("Port:"), portEdit);
    form->addRow(QStringLiteral("Username:"), usernameEdit);
    form->addRow(QStringLiteral("Password:"), passwordEdit);
    form->addRow(QStringLiteral("From addr:"), fromEdit);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Base folder (scan XML files in this folder and subfolders):"), this));
    folderEdit = new QLineEdit(this);
    layout->addWidget(folderEdit);

    auto* test = new QHBoxLayout;
    sendTestButton = new QPushButton(QStringLiteral("Send test email to:"), this);
    testAddressEdit = new QLineEdit(this);
    test->addWidget(sendTestButton);
    test->addWidget(testAddressEdit, 1);
    layout->addLayout(test);
    gmailButton = new QPushButton(QStringLiteral("GMail authenticate..."), this);
    auto* gmailRow = new QHBoxLayout;
    gmailRow->addWidget(gmailButton);
    gmailRow->addStretch();
    layout->addLayout(gmailRow);
    progressList = new QListWidget(this);
    progressList->setMinimumHeight(110);
    layout->addWidget(progressList, 1);

    // The three button pointers are copied into the DialogButtons base so the dialog keeps them as
    // members; Help opens the message-settings page.
    DialogButtons::operator=(addDialogButtons(this, layout, kMessageSettingsHelpUrl));
    resize(520, sizeHint().height());

    // The Gmail-dependent controls switch only when editing of the host ends, not on each
    // keystroke.
    connect(hostEdit, &QLineEdit::editingFinished, this, &CEmailSettingsDialog::UpdateControls);
    connect(sendTestButton, &QPushButton::clicked, this, &CEmailSettingsDialog::OnSendTestEmail);
    connect(gmailButton, &QPushButton::clicked, this, &CEmailSettingsDialog::OnGmailAuthenticate);
    connect(&timer_, &QTimer::timeout, this, &CEmailSettingsDialog::OnTimer);
}

CEmailSettingsDialog::~CEmailSettingsDialog() {
    // The host field loses the focus while the widgets go: no handler of this class may run then.
    hostEdit->disconnect(this);
    // Cancels and waits for a test job still running, because its lambdas use this dialog.
    finishTestEmail();
}

// The text members (the port, a number, is shown and read on its own).
template <class F>
void CEmailSettingsDialog::controlFields(F f) {
    f(hostEdit, host);
    f(usernameEdit, username);
    f(passwordEdit, password);
    f(fromEdit, fromAddress);
    f(folderEdit, folder);
    f(testAddressEdit, testAddress);
}

void CEmailSettingsDialog::showMembers() {
    controlFields(ShowInControl{});
    portEdit->setText(QString::number(port));
}

// The text members are stored before the port is checked, so a refused port still leaves the new
// texts in the members. Any integer that toInt accepts after trimming is taken as the port; an
// empty or non-numeric text warns and selects the field.
bool CEmailSettingsDialog::readControls() {
    controlFields(ReadFromControl{});
    bool ok = false;
    const int value = portEdit->text().trimmed().toInt(&ok);
    if (!ok) {
        showMessage(this, kHubTitle, QStringLiteral("Please enter an integer."), MbIcon::Warning);
        portEdit->setFocus();
        portEdit->selectAll();
        return false;
    }
    port = value;
    return true;
}

void CEmailSettingsDialog::OnInitDialog() {
    // Cleared on each open, so a recipient typed in an earlier run is not shown again.
    testAddress.clear();
    showMembers();
    UpdateControls();
    timer_.start(500);
}

// Overridden so the members are shown and the timer started each time the dialog runs, after the
// opener has filled them.
int CEmailSettingsDialog::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void CEmailSettingsDialog::UpdateControls() {
    // Only the texts: a port being typed is checked when it is used.
    host = hostEdit->text();
    // A Gmail host uses the browser sign-in, so user name, password and port are disabled and the
    // Gmail button is shown.
    const bool gmail = IsGmailHost(host);
    passwordEdit->setEnabled(!gmail);
    portEdit->setEnabled(!gmail);
    usernameEdit->setEnabled(!gmail);
    gmailButton->setVisible(gmail);
}

void CEmailSettingsDialog::OnSendTestEmail() {
    // A click while a test runs is ignored, and a non-numeric port stops the send with
    // readControls' warning.
    if (testRunning_ || !readControls()) return;
    const bool gmail = IsGmailHost(host);
    // The checks stop at the first failure, so an empty address gets "enter" rather than "valid".
    // User name and password are required only for a non-Gmail host.
    if (!passFieldChecks(this, {
                                   {host.isEmpty(), "Please enter the name of the email host", hostEdit},
                                   {!gmail && username.isEmpty(), "Please enter the username", usernameEdit},
                                   {!gmail && password.isEmpty(), "Please enter the password", passwordEdit},
                                   {fromAddress.isEmpty(), "Please enter the email address", fromEdit},
                                   {!IsValidEmailAddress(fromAddress), "Please enter a valid email address", fromEdit},
                                   {testAddress.isEmpty(), "Please enter the email address to send the test email to",
                                    testAddressEdit},
                                   {!IsValidEmailAddress(testAddress),
                                    "Please enter a valid email address to send the email to", testAddressEdit},
                               }))
        return;
    progressList->clear();
    finishTestEmail();  // a finished thread is joined
    // The job gets copies, so edits made in the dialog during a send do not reach it.
    const TestEmailValues values{host, port, username, password, fromAddress, testAddress};
    MailServiceSettings service = service_;
    // Both transports get the dialog's cancel flag, which finishTestEmail sets to stop the send.
    service.transport.cancel = &cancelTest_;
    service.gmail.transport.cancel = &cancelTest_;
    // Reset before the job starts, so a cancel left from an earlier send does not stop this one.
    cancelTest_ = false;
    testRunning_ = true;
    sendTestButton->setEnabled(false);
    const QString imageFolder = testImageFolder;
    // The dialog waits for the job (finishTestEmail) before it goes, so the job may use it.
    const QPointer<QObject> self(this);
    testJob_ = runBlockingJobToWait([this, self, values, service, imageFolder] {
        SendTestEmailNow(values, service, imageFolder, [this, self](const QString& line) {
            postToGui(self, [this, line] { addProgressLine(line); });
        });
        postToGui(self, [this] { sendTestButton->setEnabled(true); });
        // Set on the job thread after the last post; it is atomic because the GUI thread reads it
        // in OnSendTestEmail and finishTestEmail.
        testRunning_ = false;
    });
}

// With no job this returns at once. Otherwise it cancels a job still running, blocks until the job
// ends, and resets the future so valid() is false again.
void CEmailSettingsDialog::finishTestEmail() {
    if (!testJob_.valid()) return;
    if (testRunning_) cancelTest_ = true;
    testJob_.wait();
    testJob_ = {};
}

void CEmailSettingsDialog::addProgressLine(const QString& line) {
    progressList->addItem(line);
    progressList->scrollToBottom();
}

void CEmailSettingsDialog::OnGmailAuthenticate() {
    // Set while a refresh is on the pool, with the button disabled, so a second one cannot start.
    if (refreshing_) return;
    const std::shared_ptr<CGMailAccessToken> token = GmailToken();
    if (token->HasAuthorization()) {
        addProgressLine(QStringLiteral("Refreshing GMail access..."));
        // The request waits on the pool; its outcome comes back through the event loop, and is
        // dropped when the dialog has closed (the token keeps what it got).
        const QPointer<QObject> self(this);
        try {
            // runBlockingJob can throw std::system_error, so refreshing_ and the button change
            // only after it has returned.
            runBlockingJob([this, self, token] {
                const bool refreshed = token->Refresh(true);
                postToGui(self, [this, token, refreshed] { finishGmailRefresh(token, refreshed); });
            });
            refreshing_ = true;
            gmailButton->setEnabled(false);
            return;
        } catch (const std::system_error&) {
            // No thread for the request: as a refresh that failed.
        }
    }
    startGmailSignIn(token);
}

// Runs on the GUI thread through postToGui; a failed refresh falls back to the browser sign-in.
void CEmailSettingsDialog::finishGmailRefresh(const std::shared_ptr<CGMailAccessToken>& token, bool refreshed) {
    refreshing_ = false;
    gmailButton->setEnabled(true);
    if (refreshed)
        addProgressLine(QStringLiteral("GMail access refreshed"));
    else
        startGmailSignIn(token);
}

void CEmailSettingsDialog::startGmailSignIn(const std::shared_ptr<CGMailAccessToken>& token) {
    addProgressLine(QStringLiteral("Opening web browser to request GMail access..."));
    // A non-empty return is an error text; the sign-in's later outcome arrives through OnTimer.
    const QString error = token->StartAuthorization();
    if (!error.isEmpty()) addProgressLine(error);
}

void CEmailSettingsDialog::OnTimer() {
    // The sign-in's outcome waits in the token's status message, which is read without waiting
    // for a request under way.
    const std::shared_ptr<CGMailAccessToken> token = GmailTokenIfCreated();
    if (!token) return;
    const QString message = token->TakeStatusMessage().trimmed();
    if (message.isEmpty()) return;
    // Each line of the message becomes one trimmed entry, so "a\n b" gives "a" and "b"; an empty
    // line in the middle gives an empty entry.
    for (const QString& part : message.split(u'\n')) addProgressLine(part.trimmed());
}

void CEmailSettingsDialog::accept() {
    // Only the port can keep OK from closing the dialog; the field checks are made for a test send
    // alone.
    if (!readControls()) return;
    QDialog::accept();
}

void CEmailSettingsDialog::done(int result) {
    // OK, Cancel and closing all end here: the timer stops, and any test send is cancelled and
    // joined before the dialog ends.
    timer_.stop();
    finishTestEmail();
    QDialog::done(result);
}

bool editEmailAccount(QWidget* parent, EmailAccount& account) {
    CEmailSettingsDialog dlg(parent);
    // testAddress and testImageFolder are not part of the account and are not copied.
    return editInDialog(dlg, account, [](EmailAccount& a, CEmailSettingsDialog& d, auto f) {
        f(a.emailServer, d.host);
        f(a.emailPort, d.port);
        f(a.emailUsername, d.username);
        f(a.emailPassword, d.password);
        f(a.emailFromAddr, d.fromAddress);
        f(a.emailFolder, d.folder);
    });
}

}  // namespace tamsel::hub
