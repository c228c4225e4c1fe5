// The Email Settings dialog: the mail account (host, port, user name, password, sender
// address) and the folder scanned for email requests, a test email with the values as they
// stand, and for a Gmail host the browser sign-in. The Preferences dialog opens it from its
// "Settings..." button next to "Send emails" (editEmailAccount) and takes the values back on OK.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "hub/app/DialogButtons.h"
#include "hub/email/MailServiceSettings.h"
#include "hub/email/TestEmail.h"

#include <QDialog>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <future>
#include <memory>

namespace tamsel::hub {

struct EmailAccount;
class CGMailAccessToken;

// An address with text before one "@" and a domain with a "." after its first character and
// not at its end (blanks at both ends ignored).
bool IsValidEmailAddress(const QString& address);

class CEmailSettingsDialog : public QDialog, public DialogButtons {
    Q_OBJECT
public:
    explicit CEmailSettingsDialog(QWidget* parent = nullptr,
                                  MailServiceSettings service = MailServiceSettings::fromStore());
    ~CEmailSettingsDialog() override;  // waits for a test email under way (it is cancelled)

    // Members, filled by the opener before exec() and read after OK.
    QString host;
    int port = 587;
    QString username;
    QString password;  // plain while the dialog is open
    QString fromAddress;
    QString folder;
    QString testAddress;  // empty each time the dialog opens

    // Where email_test.jpg is looked for (the program's folder).
    QString testImageFolder;

    void OnInitDialog();
    // Reads the controls; for a Gmail host disables user name, password and port and shows
    // "GMail authenticate...".
    void UpdateControls();
    void OnSendTestEmail();
    // With a stored authorisation: refreshes it on the job pool, and when that fails (or
    // without one) starts the browser sign-in; the window never waits for either.
    void OnGmailAuthenticate();
    // Every 500 ms: the sign-in's status message, taken from the token, into the progress list.
    void OnTimer();
    bool testEmailRunning() const { return testRunning_; }
    void addProgressLine(const QString& line);

    int exec() override;

    // Controls (public for tests).
    QLineEdit* hostEdit;
    QLineEdit* portEdit;
    QLineEdit* usernameEdit;
    QLineEdit* passwordEdit;
    QLineEdit* fromEdit;
    QLineEdit* folderEdit;
    QLineEdit* testAddressEdit;
    QPushButton* sendTestButton;
    QPushButton* gmailButton;
    QListWidget* progressList;

public slots:
    void accept() override;
    void done(int result) override;

private:
    void showMembers();
    bool readControls();  // false (with the message) when the port is not a number
    // Calls f(control, member) for each control that shows a member (ControlFields.h).
    template <class F>
    void controlFields(F f);
    void finishTestEmail();
    void finishGmailRefresh(const std::shared_ptr<CGMailAccessToken>& token, bool refreshed);
    void startGmailSignIn(const std::shared_ptr<CGMailAccessToken>& token);

    MailServiceSettings service_;
    QTimer timer_;
    std::future<void> testJob_;  // the test email under way, on the blocking-job pool
    std::atomic<bool> testRunning_{false};
    std::atomic<bool> cancelTest_{false};
    bool refreshing_ = false;  // the button's refresh is under way
};

// The "Settings..." button of the Preferences dialog: runs the dialog on the account and
// copies it back on OK.
bool editEmailAccount(QWidget* parent, EmailAccount& account);

}  // namespace tamsel::hub
