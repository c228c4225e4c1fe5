// The Preferences, Event Info, Status Log Settings and File Purge Settings dialogs: their
// checks, offscreen, with the message boxes read by ScriptedMessageBoxes.
#include "hub/app/EventInfoDialog.h"
#include "hub/app/PreferencesDialog.h"
#include "hub/app/PurgeSettingsDialog.h"
#include "hub/app/StatusLogSettingsDialog.h"
#include "hub/core/HubLogic.h"
#include "hub/core/HubSettings.h"

#include "common/ui/MessageBox.h"
#include "tests/support/FakeUrlLauncher.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tamsel;
using namespace tamsel::hub;

namespace {

// Each row gives the broadcast (tx), status (rx) and sync ports, and the message and field that
// checkPorts must return. An empty message with PortField::None means the ports pass. With all
// three ports equal, the broadcast/status pair is reported first. When sync equals rx, the status
// field takes the focus.
TEST(DialogPortCheck, Rules) {
    struct Case {
        int tx, rx, sync;
        const char* message;
        PortField focus;
    } cases[] = {
        {5500, 5501, 5502, "", PortField::None},
        {5500, 5500, 5500, "The broadcast and status ports must be different", PortField::Broadcast},
        {5500, 5501, 5500, "The broadcast and sync ports must be different", PortField::Broadcast},
        {5500, 5501, 5501, "The sync and status ports must be different", PortField::Status},
    };
    for (const Case& c : cases) {
        const PortCheckResult r = checkPorts(c.tx, c.rx, c.sync);
        // All rows share the same expectation lines, so the ports are streamed to show which row
        // failed.
        EXPECT_EQ(r.message, QString::fromLatin1(c.message)) << c.tx << " " << c.rx << " " << c.sync;
        EXPECT_EQ(r.focus, c.focus);
    }
}

// Every test starts from a shown Preferences dialog whose widgets were loaded from these members.
// boxes is declared before dlg, so it is built before the dialog and destroyed after it. Every
// message box the dialog raises is therefore recorded.
class DialogPreferences : public ::testing::Test {
protected:
    void SetUp() override {
        dlg.serverName = "{computerName}";
        dlg.password = "secret";
        const CHubSettings defaults;  // the folders as the menu command fills them
        dlg.downloadDir = defaults.downloadDir;
        dlg.email.emailFolder = defaults.emailFolder;
        dlg.text.textFolder = defaults.textFolder;
        // Sync and printing start on, so the tests can turn them off by clicking their check
        // boxes.
        dlg.enableSyncService = true;
        dlg.print = true;
        // showMembers copies the members into the widgets. The tests then edit the widgets and
        // read the members back only after OK.
        dlg.showMembers();
        dlg.show();
    }
    ScriptedMessageBoxes boxes;
    CPreferencesDialog dlg;
};

// The test expects the status port loaded into rxPortEdit to be 5501. Setting the sync port to the
// same value makes OK fail on the sync/status pair.
TEST_F(DialogPreferences, SyncAndStatusPortsEqualStaysOpenWithStatusFocused) {
    dlg.syncPortEdit->setText("5501");
    dlg.okButton->click();
    ASSERT_EQ(boxes.texts(), QStringList{"The sync and status ports must be different"});
    EXPECT_EQ(boxes.shown()[0].caption, "Tamsel Hub");
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Error);
    // A result of 0 means the OK was refused: the dialog is neither accepted nor rejected and
    // stays open.
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_TRUE(dlg.isVisible());
    // The status port field is rxPortEdit. The focus is accepted whether it is reported
    // application-wide or as the dialog's own focus widget.
    EXPECT_EQ(QApplication::focusWidget() == dlg.rxPortEdit || dlg.focusWidget() == dlg.rxPortEdit, true);
}

TEST_F(DialogPreferences, PortOutOfRangeGetsRangeMessageAlsoOnCheckBoxClick) {
    // 1023 and 65536 are one past each bound, "abc" is not a number and the last value is blank.
    // Each must give the same range message and leave the dialog open.
    for (const char* bad : {"1023", "65536", "abc", ""}) {
        boxes.clear();
        dlg.txPortEdit->setText(bad);
        dlg.okButton->click();
        EXPECT_EQ(boxes.texts(), QStringList{"Please enter an integer between 1024 and 65535."}) << bad;
        EXPECT_TRUE(dlg.isVisible());
    }
    // The tx field still holds the blank from the last pass. Clicking the print check box also
    // runs the port check, so the box appears without OK.
    boxes.clear();
    dlg.printCheck->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Please enter an integer between 1024 and 65535."});
    // The enabling rule still follows the box.
    EXPECT_FALSE(dlg.resizeToFitCheck->isEnabled());

    // The bounds 1024 and 65535 themselves are accepted, and only this OK writes the parsed text
    // into txPort and rxPort.
    boxes.clear();
    dlg.txPortEdit->setText("1024");
    dlg.rxPortEdit->setText("65535");
    dlg.okButton->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.txPort, 1024);
    EXPECT_EQ(dlg.rxPort, 65535);
}

// The dialogs that edit the ports and the purge age say which values they take and what the
// settings store does with stored values out of range (ports, PING interval, purge age).
TEST_F(DialogPreferences, RangesOfPortsAndStoredValuesAreSaid) {
    // The label is found by object name, so renaming "rangeNote" breaks this test. It must be
    // visible and state each of the four phrases.
    auto* note = dlg.findChild<QLabel*>("rangeNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    for (const char* said : {"1024 to 65535", "all three different", "outside 1 to 65535", "at most once a second"})
        EXPECT_TRUE(note->text().contains(said)) << said;
    // A separate purge dialog, never shown; its own "rangeNote" must state the accepted hours and
    // the below-1-hour case.
    CPurgeSettingsDialog purge;
    auto* range = purge.findChild<QLabel*>("rangeNote");
    ASSERT_NE(range, nullptr);
    for (const char* said : {"1 to 1000 hours", "below 1 hour"}) EXPECT_TRUE(range->text().contains(said)) << said;
}

// The starting state follows SetUp: sync and printing are on, so their fields are enabled. The
// email, text and command controls start disabled, and the password is masked.
TEST_F(DialogPreferences, EnablingRuleKeepsValues) {
    EXPECT_TRUE(dlg.serverNameEdit->isEnabled());
    EXPECT_TRUE(dlg.resizeToFitCheck->isEnabled());
    EXPECT_FALSE(dlg.emailSettingsButton->isEnabled());
    EXPECT_FALSE(dlg.textSettingsButton->isEnabled());
    EXPECT_FALSE(dlg.cmdlineEdit->isEnabled());
    EXPECT_EQ(dlg.passwordEdit->echoMode(), QLineEdit::Password);

    // Turning the sync service off disables its five fields but leaves the download folder
    // editable.
    dlg.enableSyncCheck->click();
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.serverNameEdit, dlg.passwordEdit, dlg.txPortEdit,
                                                      dlg.rxPortEdit, dlg.syncPortEdit})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(dlg.downloadDirEdit->isEnabled());
    // Turning printing off disables the four print options that depend on it.
    dlg.printCheck->click();
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.resizeToFitCheck, dlg.autoBleedCheck, dlg.suppressCheck,
                                                      dlg.separateDocsCheck})
        EXPECT_FALSE(w->isEnabled());
    // These three clicks turn on emails, texts and the command, which enables their buttons and
    // the command line.
    dlg.sendEmailsCheck->click();
    dlg.sendTextsCheck->click();
    dlg.runCommandCheck->click();
    EXPECT_TRUE(dlg.emailSettingsButton->isEnabled());
    EXPECT_TRUE(dlg.textSettingsButton->isEnabled());
    EXPECT_TRUE(dlg.cmdlineEdit->isEnabled());

    // Disabled fields still hand back their loaded values: the server name and password return
    // unchanged while both check boxes read false. No warning is expected here, with the download
    // folder and scanned folders all taken from the defaults.
    dlg.okButton->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.enableSyncService);
    EXPECT_FALSE(dlg.print);
    EXPECT_EQ(dlg.serverName, "{computerName}");
    EXPECT_EQ(dlg.password, "secret");
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// confirm is captured by reference, so the same editor first declines and then accepts. The editor
// writes into its argument both times, but dlg.email changes only after the accepted run.
TEST_F(DialogPreferences, EmailAccountTakenOnlyWhenItsDialogConfirms) {
    dlg.sendEmailsCheck->click();
    bool confirm = false;
    dlg.emailSettingsEditor = [&](QWidget*, EmailAccount& a) {
        a.emailServer = "smtp.example.org";
        a.emailPassword = "pw";
        return confirm;
    };
    dlg.emailSettingsButton->click();
    EXPECT_EQ(dlg.email.emailServer, QString());
    confirm = true;
    dlg.emailSettingsButton->click();
    EXPECT_EQ(dlg.email.emailServer, "smtp.example.org");
    // Without an editor the button does nothing.
    dlg.textSettingsEditor = nullptr;
    // With textSettingsEditor null, clicking the enabled Settings button must leave the text
    // account empty and raise no box.
    dlg.sendTextsCheck->click();
    dlg.textSettingsButton->click();
    EXPECT_EQ(dlg.text.MmsTwilioFrom, QString());
}

TEST_F(DialogPreferences, OkWarnsWhenASenderDoesNotScanTheDownloadFolder) {
    // Both scanned folders become /srv/booth and are reloaded into the widgets. The download
    // folder set next lies outside it.
    dlg.email.emailFolder = "/srv/booth";
    dlg.text.textFolder = "/srv/booth";
    dlg.showMembers();
    // Both senders off: no word.
    dlg.downloadDirEdit->setText("/mnt/nas/downloads/{iPadName}");
    dlg.okButton->click();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    // Emails on: OK names the folder scanned; Cancel goes back to the dialog, OK keeps them.
    dlg.setResult(0);
    dlg.show();
    dlg.sendEmailsCheck->click();
    // The scripted Cancel answer sends the warning back to the dialog, so the result stays 0 and
    // the dialog stays visible.
    boxes.answer(MbAnswer::Cancel);
    dlg.okButton->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    const MessageRequest warning = boxes.shown()[0];
    // Only emails are named because texts are still off. The Download folder is quoted without its
    // trailing {iPadName} part.
    EXPECT_EQ(warning.text,
              "Emails are sent only for the requests in \"/srv/booth\" and its sub-folders, and the Download folder "
              "\"/mnt/nas/downloads\" lies outside it: email requests uploaded by the iPads will not be sent.\n\n"
              "The folders scanned are set with \"Settings...\" beside \"Send emails\" and \"Send texts\". OK keeps "
              "these preferences, Cancel goes back to them.");
    EXPECT_EQ(warning.caption, "Tamsel Hub");
    EXPECT_EQ(warning.icon, MbIcon::Warning);
    EXPECT_EQ(warning.buttons, MbButtons::OkCancel);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    boxes.clear();
    // The second OK shows the warning again and this time is accepted. downloadDir keeps the
    // placeholder exactly as typed.
    dlg.okButton->click();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.downloadDir, "/mnt/nas/downloads/{iPadName}");

    // The Download folder back inside the folder scanned: no word.
    dlg.setResult(0);
    dlg.show();
    boxes.clear();
    // A download folder under /srv/booth passes the check while emails are still on.
    dlg.downloadDirEdit->setText("/srv/booth/downloads/{iPadName}");
    dlg.okButton->click();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(DialogPreferences, HelpOpensTheHelpPage) {
    QStringList opened;
    // setUrlOpener returns the previous opener, which is restored right after the click so later
    // tests do not record into this list.
    UrlOpener previous = setUrlOpener([&](const QString& url) { opened << url; });
    dlg.helpButton->click();
    setUrlOpener(previous);
    EXPECT_EQ(opened, QStringList{kHubHelpUrl});
    EXPECT_TRUE(boxes.shown().empty());
    // Without a browser the page's address is shown; the dialog stays open.
    const tamsel::UrlOpenHook none = tamsel::setUrlOpenHook([](const QString&) { return false; });
    dlg.helpButton->click();
    tamsel::setUrlOpenHook(none);
    EXPECT_EQ(boxes.texts(), QStringList{"Unable to open a web browser for the help page:\n" + kHubHelpUrl});
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(DialogPreferences, HelpSaysWhenTheLauncherFindsNoBrowser) {
    // A launcher is there, but it ends with a failure: the address is shown, as without one.
    for (int exitStatus : {3, 0}) {
        boxes.clear();
        tamsel::test::FakeUrlLauncher launcher(exitStatus);
        dlg.helpButton->click();
        // The launch completes asynchronously, so the boxes are read only after the fake launcher
        // has handled the address.
        ASSERT_TRUE(launcher.waitUntilHandled());
        EXPECT_EQ(launcher.opened(), kHubHelpUrl);
        if (exitStatus == 0) {
            EXPECT_TRUE(boxes.shown().empty());
            continue;
        }
        EXPECT_EQ(boxes.texts(), QStringList{"Unable to open a web browser for the help page:\n" + kHubHelpUrl});
        EXPECT_EQ(boxes.shown()[0].caption, "Tamsel Hub");
    }
}

TEST(DialogEventInfo, HelpOpensTheSharingArticle) {
    QStringList opened;
    // The Event Info help button goes through the same replaceable opener, restored after the
    // click.
    UrlOpener previous = setUrlOpener([&](const QString& url) { opened << url; });
    CEventInfoDialog dlg;
    dlg.helpButton->click();
    setUrlOpener(previous);
    EXPECT_EQ(opened, QStringList{kEventInfoHelpUrl});
}

TEST(DialogEventInfo, PrintCounterRange) {
    ScriptedMessageBoxes boxes;
    CEventInfoDialog dlg;
    dlg.eventName = "Wedding";
    dlg.eventStrings[4] = "five";
    dlg.printCounter = 12;
    dlg.showMembers();
    dlg.show();
    EXPECT_EQ(dlg.printCounterEdit->text(), "12");
    // -1 and 100000001 are one past each bound, and 1.5 is not an integer. Each gives the range
    // message and keeps the dialog open.
    for (const char* bad : {"-1", "100000001", "1.5"}) {
        boxes.clear();
        dlg.printCounterEdit->setText(bad);
        dlg.okButton->click();
        EXPECT_EQ(boxes.texts(), QStringList{"Please enter an integer between 0 and 100000000."}) << bad;
        EXPECT_TRUE(dlg.isVisible());
    }
    boxes.clear();
    // 100000000 is the upper bound itself. Only eventStrings[0] is edited, to show that OK writes
    // the edit back while eventStrings[4] and eventName keep their values.
    dlg.printCounterEdit->setText("100000000");
    dlg.eventStringEdits[0]->setText("one");
    dlg.okButton->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.printCounter, 100000000);
    EXPECT_EQ(dlg.eventStrings[0], "one");
    EXPECT_EQ(dlg.eventStrings[4], "five");
    EXPECT_EQ(dlg.eventName, "Wedding");
}

// checkStatusLogPath edits path in place and returns a message only when logging is on and the
// path is empty. A .log or .txt ending is kept in any case; any other path gets .log appended, so
// "/tmp/status.csv" becomes "/tmp/status.csv.log". With logging off, a blank path becomes ".log".
TEST(DialogStatusLog, PathRule) {
    struct Case {
        bool log;
        const char* in;
        const char* out;
        bool refused;
    } cases[] = {
        {true, "", "", true},
        {false, "", ".log", false},
        {true, "/tmp/status", "/tmp/status.log", false},
        {true, "/tmp/status.LOG", "/tmp/status.LOG", false},
        {true, "/tmp/status.Txt", "/tmp/status.Txt", false},
        {true, "/tmp/status.csv", "/tmp/status.csv.log", false},
    };
    for (const Case& c : cases) {
        QString path = c.in;
        const QString msg = checkStatusLogPath(c.log, path);
        EXPECT_EQ(msg.isEmpty(), !c.refused) << c.in;
        if (c.refused) {
            EXPECT_EQ(msg, "Please enter a path for the status log file");
        }
        EXPECT_EQ(path, QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(DialogStatusLog, DefaultPathKeepsCheckAndEmptyPathRefused) {
    ScriptedMessageBoxes boxes;
    CStatusLogSettingsDialog dlg;
    dlg.logStatusMsgs = false;
    dlg.statusLogPath = "/x/y.log";
    dlg.showMembers();
    dlg.show();
    // Checking the box and clearing the path makes OK refuse with the path message, even though
    // the loaded path was valid.
    dlg.logCheck->setChecked(true);
    dlg.pathEdit->clear();
    dlg.okButton->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Please enter a path for the status log file"});
    EXPECT_TRUE(dlg.isVisible());
    // Default path fills the default pattern and leaves the check box on. OK then stores both
    // values.
    dlg.defaultPathButton->click();
    EXPECT_TRUE(dlg.logCheck->isChecked());
    EXPECT_EQ(dlg.pathEdit->text(), "{documents}/Tamsel Didav for iPad/status_log_{dateLess8h}.log");
    dlg.okButton->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.logStatusMsgs);
    EXPECT_EQ(dlg.statusLogPath, "{documents}/Tamsel Didav for iPad/status_log_{dateLess8h}.log");
}

TEST(PurgeDialog, ShowsChecksAndTakesOver) {
    tamsel::ScriptedMessageBoxes boxes;
    CPurgeSettingsDialog dlg;
    // The title is checked before showMembers, since it does not depend on the members.
    EXPECT_EQ(dlg.windowTitle(), "File Purge Settings");
    dlg.purgeFiles = true;
    dlg.purgeAgeInHours = 12;
    dlg.purgeBaseDir = "/data/x";
    dlg.showMembers();
    EXPECT_TRUE(dlg.purgeCheck()->isChecked());
    EXPECT_EQ(dlg.ageEdit()->text(), "12");
    EXPECT_EQ(dlg.baseDirEdit()->text(), "/data/x");

    // 0 and 1001 are one past each bound, and the other two values are not numbers. setResult(0)
    // before each direct accept makes a refusal show as a result other than Accepted.
    for (const char* bad : {"0", "1001", "abc", ""}) {
        dlg.ageEdit()->setText(bad);
        dlg.setResult(0);
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << bad;
    }
    // One box is expected per refused value, four in all; only the first is checked for its
    // wording.
    EXPECT_EQ(boxes.texts().size(), 4);
    EXPECT_EQ(boxes.texts().value(0), "Please enter an integer between 1 and 1000.");

    // "Set defaults" leaves the check box alone.
    dlg.purgeCheck()->setChecked(false);
    // The check box is turned off before the click, to show that the defaults set only the age
    // (24) and the base folder.
    dlg.defaultsButton()->click();
    EXPECT_FALSE(dlg.purgeCheck()->isChecked());
    EXPECT_EQ(dlg.ageEdit()->text(), "24");
    EXPECT_EQ(dlg.baseDirEdit()->text(), "{documents}/Tamsel Didav for iPad/downloads");

    // 1000 is the upper bound. accept copies the unchecked box, the age and the folder into the
    // members.
    dlg.ageEdit()->setText("1000");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.purgeFiles);
    EXPECT_EQ(dlg.purgeAgeInHours, 1000);
    EXPECT_EQ(dlg.purgeBaseDir, "{documents}/Tamsel Didav for iPad/downloads");
}

}  // namespace
