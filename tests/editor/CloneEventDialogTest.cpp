// The clone/import dialog and the copy profile dialog, driven offscreen.
#include "LifecycleTestSupport.h"

#include "common/ui/MessageBox.h"

#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::editor::lifecycle_test;
using tamsel::test::readFile;
using tamsel::test::waitUntil;
using tamsel::test::writeFile;

namespace {

// The fixture makes an events root inside a temporary folder holding one event, "Party", with one
// profile, a ready image and a hidden dot-folder. listed is the list of known events handed to the
// dialog, and its single entry has eventsRoot set to that root.
class CloneDialog : public ::testing::Test {
protected:
    void SetUp() override {
        root = QDir(tmp.path()).filePath("events") + "/";
        writeEventInfo(root, "Party", "Party", "June", {{1, "landscape/settings.xml", "portrait/settings.xml"}});
        writeSettings(root + "Party/portrait/settings.xml");
        writeFile(root + "Party/portrait/ready.png", "x");
        writeFile(root + "Party/.secret/hidden.txt", "h");
        listed.append(readEventInfo(root, "Party"));
        listed[0].eventsRoot = root;
    }

    QTemporaryDir tmp;
    QString root;
    QList<CEventInfo> listed;
    // Records each message box instead of showing it and answers with scripted replies.
    ScriptedMessageBoxes boxes;
};

// In clone mode, name and folder are offered with " (copy)" appended. The title and description
// are trimmed before they are saved to both newEvent and the copy's event_info.
TEST_F(CloneDialog, ClonesTheFolderAndRenamesTheCopy) {
    CCloneEventDialog dlg(nullptr, &listed, CCloneEventDialog::Clone);
    dlg.destinationRoot = root;
    dlg.sourceEvent = listed[0];
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Clone Event");
    EXPECT_EQ(dlg.cloneButton()->text(), "Clone");
    EXPECT_EQ(dlg.newNameEdit()->text(), "Party (copy)");
    EXPECT_EQ(dlg.newFolderEdit()->text(), "Party (copy)");
    EXPECT_EQ(dlg.newDescriptionEdit()->text(), "June");
    dlg.newNameEdit()->setText("  Second party ");
    dlg.newDescriptionEdit()->setText(" July ");

    // runCopyToEnd returns the dialog's result once the copy has ended. Accepted means the copy
    // finished and the dialog closed.
    EXPECT_EQ(runCopyToEnd(dlg, dlg.cloneButton()), QDialog::Accepted);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(dlg.statusText(), "Event cloned.");
    EXPECT_EQ(dlg.newEvent.folderName, "Party (copy)");
    EXPECT_EQ(dlg.newEvent.title, "Second party");
    EXPECT_EQ(dlg.newEvent.description, "July");
    EXPECT_EQ(dlg.newEvent.eventsRoot, root);
    EXPECT_EQ(dlg.newEvent.profiles.size(), 1);

    const CEventInfo copy = readEventInfo(root, "Party (copy)");
    EXPECT_EQ(copy.title, "Second party");
    EXPECT_EQ(copy.description, "July");
    EXPECT_EQ(copy.profiles.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(root + "Party (copy)/portrait/settings.xml"));
    // Hidden folders of the source are not copied.
    EXPECT_FALSE(QFileInfo::exists(root + "Party (copy)/.secret"));
    EXPECT_EQ(readEventInfo(root, "Party").title, "Party");  // the source is untouched
}

// A refused field makes runCopyToEnd return -1: the dialog is neither accepted nor rejected, and
// no copy starts.
TEST_F(CloneDialog, RefusedFieldsKeepTheDialogOpenAndStartNothing) {
    CCloneEventDialog dlg(nullptr, &listed, CCloneEventDialog::Clone);
    dlg.destinationRoot = root;
    dlg.sourceEvent = listed[0];
    dlg.OnInitDialog();
    // This folder name equals the source's folder, which exists, so it is refused.
    dlg.newFolderEdit()->setText("Party");
    EXPECT_EQ(runCopyToEnd(dlg, dlg.cloneButton()), -1);
    dlg.newFolderEdit()->setText("New");
    // The title check ignores case, so "PARTY" collides with "Party".
    dlg.newNameEdit()->setText("PARTY");
    EXPECT_EQ(runCopyToEnd(dlg, dlg.cloneButton()), -1);
    // Each refusal shows one box, in order: the folder check, then the title check. Each box ends
    // with the path of the conflicting folder.
    EXPECT_EQ(boxes.texts(), QStringList({"Error: Destination folder already exists:\n" + root + "Party",
                                          "There is already an event with this title:\n" + root + "Party"}));
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Error);
    EXPECT_TRUE(dlg.newFolderEdit()->isEnabled());
    // Nothing is created for a refused request.
    EXPECT_FALSE(QFileInfo::exists(root + "New"));
}

// The status hook runs on the worker's reports. When the worker announces settings.xml, the test
// writes a file at its destination, so copying that file fails.
TEST_F(CloneDialog, AFailedCopyShowsTheReasonAndDoesNotEndAsSuccess) {
    CCloneEventDialog dlg(nullptr, &listed, CCloneEventDialog::Clone);
    dlg.destinationRoot = root;
    dlg.sourceEvent = listed[0];
    dlg.OnInitDialog();
    // Something puts a file in the way of the copy.
    dlg.workerStatusHook = [&](const QString& s) {
        if (s == "Copying: Party/portrait/settings.xml") writeFile(root + "Party (copy)/portrait/settings.xml", "x");
    };
    // A failed copy ends the dialog with Rejected.
    EXPECT_EQ(runCopyToEnd(dlg, dlg.cloneButton()), QDialog::Rejected);
    // Only the start of the status is compared: the nested error lines followed by the source
    // path.
    EXPECT_TRUE(dlg.statusText().startsWith("Error cloning event:\nError copying file:\n" + root +
                                            "Party/portrait/settings.xmlto\n"))
        << dlg.statusText().toStdString();
    EXPECT_FALSE(dlg.succeeded());
}

// Without the source's event_info.xml the files are still copied, but reading the copy's
// event_info fails, and the error names the destination path.
TEST_F(CloneDialog, ACopyWithoutEventInfoIsAFailure) {
    QFile::remove(root + "Party/event_info.xml");
    CCloneEventDialog dlg(nullptr, &listed, CCloneEventDialog::Clone);
    dlg.destinationRoot = root;
    dlg.sourceEvent = listed[0];
    dlg.OnInitDialog();
    EXPECT_EQ(runCopyToEnd(dlg, dlg.cloneButton()), QDialog::Rejected);
    EXPECT_EQ(dlg.statusText(),
              "Error cloning event:\nError loading XML file:\n" + root + "Party (copy)/event_info.xml");
}

TEST_F(CloneDialog, ASourceFolderLeadingOutOfTheRootIsRefused) {
    // A real event is placed at the path the "../outside" folder name points to, so the refusal
    // comes from the path check and not from a missing source.
    writeEventInfo(tmp.path(), "outside", "Outside");
    CEventInfo evil = listed[0];
    evil.folderName = "../outside";
    CCloneEventDialog dlg(nullptr, &listed, CCloneEventDialog::Clone);
    dlg.destinationRoot = root;
    dlg.sourceEvent = evil;
    dlg.OnInitDialog();
    dlg.newFolderEdit()->setText("Stolen");
    EXPECT_EQ(runCopyToEnd(dlg, dlg.cloneButton()), QDialog::Rejected);
    EXPECT_TRUE(dlg.statusText().contains("lies outside the events folder")) << dlg.statusText().toStdString();
    // The refused copy does not create the destination folder.
    EXPECT_FALSE(QFileInfo::exists(root + "Stolen"));
}

// In import mode, the source lives outside the events root. A free title and folder name are kept
// unchanged, with no " (copy)".
TEST_F(CloneDialog, ImportKeepsFreeNamesAndSaysImported) {
    const QString elsewhere = tmp.path() + "/usb/";
    writeEventInfo(elsewhere, "Gala", "Gala night");
    CEventInfo source = readEventInfo(elsewhere, "Gala");
    CCloneEventDialog dlg(nullptr, &listed, CCloneEventDialog::Import);
    dlg.destinationRoot = root;
    dlg.sourceEvent = source;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Import Event");
    EXPECT_EQ(dlg.cloneButton()->text(), "Import");
    EXPECT_EQ(dlg.newNameEdit()->text(), "Gala night");
    EXPECT_EQ(dlg.newFolderEdit()->text(), "Gala");
    EXPECT_EQ(runCopyToEnd(dlg, dlg.cloneButton()), QDialog::Accepted);
    EXPECT_EQ(dlg.statusText(), "Event imported.");
    EXPECT_EQ(readEventInfo(root, "Gala").title, "Gala night");
}

// Holds the worker inside its first "Copying:" status until released.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m, and set only by release().
    bool open = false;
    // Set by the first "Copying: " status. Only that status waits in the gate.
    std::atomic<bool> reached{false};
    // Set when the worker reports "Paused", which shows it stopped while a question was open.
    std::atomic<bool> sawPaused{false};
    void hook(const QString& s) {
        if (s == "Paused") sawPaused = true;
        // exchange returns the previous value, so the first copying status goes on to wait and
        // every later one returns at once.
        if (!s.startsWith("Copying: ") || reached.exchange(true)) return;
        std::unique_lock<std::mutex> lock(m);
        // The predicate covers a release that happened before the wait began, as well as spurious
        // wakeups.
        cv.wait(lock, [&] { return open; });
    }
    // Sets open under the lock before notify_all, so the waiting worker cannot miss it.
    void release() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

// Cancel during a running copy asks whether to abort. Answering No lets the copy go on from where
// it stopped.
TEST_F(CloneDialog, CancelPausesAndNoGoesOnWhereItStopped) {
    CCloneEventDialog dlg(nullptr, &listed, CCloneEventDialog::Clone);
    dlg.destinationRoot = root;
    dlg.sourceEvent = listed[0];
    dlg.OnInitDialog();
    Gate gate;
    dlg.workerStatusHook = [&](const QString& s) { gate.hook(s); };
    // The click starts the worker. The test then waits until the worker is held in the gate, so
    // the cancel below arrives mid-copy.
    dlg.cloneButton()->click();
    ASSERT_TRUE(waitUntil([&] { return gate.reached.load(); }));

    // The scripted reply for the next question box.
    boxes.answer(MbAnswer::No);
    // onShow runs while the question is on screen. Releasing the gate there lets the worker reach
    // its next entry and report "Paused" before the answer is given.
    boxes.onShow = [&](const MessageRequest&) {
        // While the question is open the copy stands still at its next entry.
        gate.release();
        EXPECT_TRUE(waitUntil([&] { return gate.sawPaused.load(); }));
    };
    // With the scripted reply, this click returns only after the question has been answered.
    dlg.cancelButton()->click();
    ASSERT_EQ(boxes.texts(), QStringList({"Abort the cloning of this event?"}));
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Question);
    EXPECT_EQ(boxes.shown()[0].buttons, MbButtons::YesNo);
    // A result of 0 means the dialog has not been closed.
    EXPECT_EQ(dlg.result(), 0);  // still open

    // After No, the copy runs to its end on its own.
    ASSERT_TRUE(waitUntil([&] { return dlg.finished(); }));
    EXPECT_EQ(dlg.statusText(), "Event cloned.");
    EXPECT_TRUE(QFileInfo::exists(root + "Party (copy)/portrait/settings.xml"));
    // Once the copy is done, Cancel closes the dialog with Accepted, because the work succeeded.
    dlg.cancelButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// Yes ends the copy, and the click returns with the dialog rejected and the worker stopped.
TEST_F(CloneDialog, CancelAndYesAbortsWithoutWaitingOnTheWindow) {
    CCloneEventDialog dlg(nullptr, &listed, CCloneEventDialog::Clone);
    dlg.destinationRoot = root;
    dlg.sourceEvent = listed[0];
    dlg.OnInitDialog();
    Gate gate;
    dlg.workerStatusHook = [&](const QString& s) { gate.hook(s); };
    dlg.cloneButton()->click();
    ASSERT_TRUE(waitUntil([&] { return gate.reached.load(); }));
    boxes.answer(MbAnswer::Yes);
    // The gate is released while the question is shown, so the worker is still sending status
    // reports while the window waits for it to stop.
    boxes.onShow = [&](const MessageRequest&) { gate.release(); };
    // The window waits for the worker while the worker keeps reporting: no deadlock.
    dlg.cancelButton()->click();
    // The dialog is rejected and the worker is no longer running when the click returns.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isRunning());
    EXPECT_FALSE(dlg.succeeded());
    // The copy stopped after the file in hand.
    EXPECT_FALSE(QFileInfo::exists(root + "Party (copy)/portrait"));
}

// ---- copy profile ------------------------------------------------------------------------

class CopyProfileDialog : public ::testing::Test {
protected:
    // The event folder starts empty. The source profile lies in another tree and holds a settings
    // file, an image and a videos subfolder.
    void SetUp() override {
        event = tmp.path() + "/Events/Party";
        QDir().mkpath(event);
        source = tmp.path() + "/Other/Party/portrait/settings.xml";
        writeSettings(source);
        writeFile(tmp.path() + "/Other/Party/portrait/ready.png", "r");
        writeFile(tmp.path() + "/Other/Party/portrait/videos/clip.mp4", "v");
    }
    QTemporaryDir tmp;
    QString event, source;
    ScriptedMessageBoxes boxes;
};

// The subfolder name offered is the source's folder name, "portrait", since the event has no such
// subfolder. The entered name is trimmed, and only the files directly in the source folder are
// copied.
TEST_F(CopyProfileDialog, CopiesTheFolderFilesAndGivesTheNewSettingsPath) {
    CCopyProfileDlg dlg;
    dlg.sourceSettingsPath = source;
    dlg.eventFolder = event;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.informationLabel()->text(), "Copy profile: Other/Party/portrait/settings.xml\nto: Events/Party");
    EXPECT_EQ(dlg.subfolderEdit()->text(), "portrait");
    dlg.subfolderEdit()->setText(" portrait2 ");
    EXPECT_EQ(runCopyToEnd(dlg, dlg.copyButton()), QDialog::Accepted);
    EXPECT_EQ(dlg.statusText(), "Profile copied.");
    EXPECT_EQ(dlg.newSettingsPath, event + "/portrait2/settings.xml");
    EXPECT_TRUE(QFileInfo::exists(event + "/portrait2/ready.png"));
    // Subfolders of the source profile are not copied.
    EXPECT_FALSE(QFileInfo::exists(event + "/portrait2/videos"));
}

// The status names files relative to the profile folder ("Copying: settings.xml"). Writing the
// destination file first makes that copy fail, and newSettingsPath stays empty.
TEST_F(CopyProfileDialog, AFailedCopyEndsWithoutANewPath) {
    CCopyProfileDlg dlg;
    dlg.sourceSettingsPath = source;
    dlg.eventFolder = event;
    dlg.OnInitDialog();
    dlg.workerStatusHook = [&](const QString& s) {
        if (s == "Copying: settings.xml") writeFile(event + "/portrait/settings.xml", "theirs");
    };
    EXPECT_EQ(runCopyToEnd(dlg, dlg.copyButton()), QDialog::Rejected);
    EXPECT_TRUE(dlg.statusText().startsWith("Error copying profile:\nError copying file:\n"));
    EXPECT_EQ(dlg.newSettingsPath, "");
}

// Both subfolders already exist, so no name is offered. Entering an existing one is refused with a
// box that lists the event's subfolders.
TEST_F(CopyProfileDialog, AnExistingSubfolderIsRefusedWithTheList) {
    QDir().mkpath(event + "/portrait");
    QDir().mkpath(event + "/landscape");
    CCopyProfileDlg dlg;
    dlg.sourceSettingsPath = source;
    dlg.eventFolder = event;
    dlg.OnInitDialog();
    // The source's folder name is taken, so the suggestion is blank.
    EXPECT_EQ(dlg.subfolderEdit()->text(), "");
    dlg.subfolderEdit()->setText("portrait");
    // -1: the refusal keeps the dialog open, and no copy starts.
    EXPECT_EQ(runCopyToEnd(dlg, dlg.copyButton()), -1);
    EXPECT_EQ(boxes.texts(),
              QStringList({"ERROR: Destination subfolder 'portrait'already exists\n\nThe event folder already "
                           "contains the folowing subfolders:\nlandscape, portrait"}));
}

// Cancel before any copy closes the dialog without a question.
TEST_F(CopyProfileDialog, CancelWhenIdleEndsWithCancel) {
    CCopyProfileDlg dlg;
    dlg.sourceSettingsPath = source;
    dlg.eventFolder = event;
    dlg.OnInitDialog();
    dlg.cancelButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
