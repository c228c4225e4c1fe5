// The Preferences dialog: sync service, ports, download folder, printing, sending and the
// command run on downloaded files. It edits its own members; the menu command fills them from
// the settings and copies them back on OK. The passwords are plain while the dialog is open.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "hub/app/DialogButtons.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

namespace tamsel::hub {

// The port rule of the dialog's OK: which message (empty when the ports are fine) and which
// port field gets the focus.
enum class PortField { None, Broadcast, Status, Sync };
struct PortCheckResult {
    QString message;
    PortField focus = PortField::None;
    bool ok() const { return message.isEmpty(); }
};
PortCheckResult checkPorts(int txPort, int rxPort, int syncPort);

inline constexpr int kMinPort = 1024;
inline constexpr int kMaxPort = 65535;

// The email account and the text-message account that the two "Settings..." buttons edit.
struct EmailAccount {
    QString emailServer;
    int emailPort = 587;
    QString emailUsername;
    QString emailPassword;  // plain
    QString emailFromAddr;
    QString emailFolder;
};
struct TextAccount {
    QString MmsTwilioFrom;
    QString MmsTwilioAccountSID;
    QString MmsTwilioAuthToken;  // plain
    QString MmsCountryPrefix;
    QString textFolder;
};

class CPreferencesDialog : public QDialog, public DialogButtons {
    Q_OBJECT
public:
    explicit CPreferencesDialog(QWidget* parent = nullptr);

    // Members (filled before exec(), read after OK).
    QString downloadDir;
    bool print = false;
    bool resizeToFit = false;
    bool autoBleed = false;
    QString serverName;
    int txPort = 5500;
    int rxPort = 5501;
    int syncPort = 5502;
    QString password;  // plain while the dialog is open
    bool suppressPrintingWhenQuotaUsed = false;
    bool runCommandOnDownloadedFiles = false;
    QString cmdline;
    bool sendEmails = false;
    EmailAccount email;
    bool sendTexts = false;
    TextAccount text;
    bool sendEmailsAndTextsAtStartup = false;
    bool enableSyncService = true;
    bool printCopiesAsSeparateDocs = false;

    // The editors behind the two "Settings..." buttons (the email and text settings dialogs);
    // each returns true when its dialog ended with OK. Without one, the button does nothing.
    std::function<bool(QWidget* parent, EmailAccount&)> emailSettingsEditor;
    std::function<bool(QWidget* parent, TextAccount&)> textSettingsEditor;

    // Data exchange: members into the controls, and the controls back (false with the range
    // message shown and the focus on the field when a port is not a whole number in range).
    void showMembers();
    bool readControls();
    // Calls f(control, member) for each control that shows a member (ControlFields.h).
    template <class F>
    void controlFields(F f);
    // Enables the controls that depend on the check boxes.
    void applyEnablingRule();

    // Controls (public for tests).
    QLineEdit* downloadDirEdit;
    QCheckBox* printCheck;
    QCheckBox* resizeToFitCheck;
    QCheckBox* autoBleedCheck;
    QLineEdit* serverNameEdit;
    QLineEdit* txPortEdit;
    QLineEdit* rxPortEdit;
    QLineEdit* syncPortEdit;
    QLineEdit* passwordEdit;
    QCheckBox* suppressCheck;
    QCheckBox* runCommandCheck;
    QLineEdit* cmdlineEdit;
    QCheckBox* sendEmailsCheck;
    QPushButton* emailSettingsButton;
    QCheckBox* sendTextsCheck;
    QPushButton* textSettingsButton;
    QCheckBox* atStartupCheck;
    QCheckBox* enableSyncCheck;
    QCheckBox* separateDocsCheck;

    int exec() override;  // shows the members first

    // Empty, or what OK warns of (Cancel on the warning keeps the dialog open): the Download
    // folder lies outside a folder that a sender that is on scans for its requests.
    QString unscannedDownloadsWarning() const;

public slots:
    void accept() override;  // the port check, then the folders the senders scan

private:
    void onCheckBoxClicked();
    void onEmailSettings();
    void onTextSettings();
    bool readPort(QLineEdit* edit, int& port);
};

}  // namespace tamsel::hub
