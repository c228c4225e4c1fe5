// TamselEditor's main window offscreen: start-up from the settings store, titles, button and
// layout rules, closing (also on SIGTERM), File > New, dropped files, Escape, help and the record
// that tells other editors that this one has an events file loaded.
#include "common/Cipher.h"
#include "common/Helpers.h"
#include "common/ProgramVersionText.h"
#include "common/ui/MessageBox.h"
#include "common/ui/ProgramIcon.h"
#include "common/ui/TerminationSignals.h"
#include "editor/app/TamselEditorApp.h"
#include "editor/app/TamselEditorDlg.h"
#include "editor/appcore/EditorSettings.h"
#include "editor/model/EmailTemplate.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/model/ProgramVersion.h"
#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"
#include "editor/sync/EditorInstances.h"
#include "editor/syncui/LocalSyncDialog.h"
#include "editor/syncui/QRCodeDialogs.h"
#include "platform/Paths.h"
#include "platform/RegStore.h"
#include "tests/editor/LifecycleTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Fixture for the main window: an emptied settings store, an emptied events root in the default
// documents place, instance records in scratch, and hooks that record opened URLs and dialog
// titles; each test makes its own windows.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        // Without the store's file each window starts from defaults.
        QFile::remove(RegKey::open(EditorSettingsKeyPath()).filePath());
        // The folder a window falls back on when no usable events path is stored.
        defaultRoot = QDir(documentsFolder()).filePath(QStringLiteral("Tamsel Didav for iPad/events"));
        // Cleared so a start finds only the root a test makes there.
        QDir(defaultRoot).removeRecursively();
        SetEditorInstancesFolder(scratch.filePath(QStringLiteral("instances")));
        // URLs are collected in openedUrls rather than opened.
        SetOpenUrlHook([this](const QString& url) { openedUrls << url; });
        // Each dialog's title is recorded before it is answered; with no onModal set it is
        // rejected.
        SetModalHook([this](QDialog& d) {
            modalTitles << d.windowTitle();
            return onModal ? onModal(d) : int(QDialog::Rejected);
        });
    }
    // There is no window member: each test ends its windows itself, so only the hooks and the
    // instances folder are reset.
    void TearDown() override {
        SetFileDialogHook({});
        SetOpenUrlHook({});
        SetModalHook({});
        SetEditorInstancesFolder(QString());
    }

    // An events root with an events.xml and a folder per event; returns the events.xml path.
    static QString makeRootAt(const QString& root, const QStringList& titles) {
        for (const QString& t : titles) QDir(root).mkpath(t);
        const QString path = root + QStringLiteral("/events.xml");
        EXPECT_TRUE(test::writeFile(path, lifecycle_test::eventsXml(titles)));
        return path;
    }
    // The events root in the default place.
    QString makeDefaultRoot(const QStringList& titles) { return makeRootAt(defaultRoot, titles); }
    QString makeRoot(const QString& name, const QStringList& titles) {
        return makeRootAt(scratch.filePath(name), titles);
    }
    // Every box shown, but the missing e-mail template (which every start reports here).
    QStringList texts() const {
        QStringList out;
        for (const QString& t : boxes.texts())
            if (!t.startsWith(QStringLiteral("email template file not found:\n"))) out << t;
        return out;
    }

    QTemporaryDir scratch;
    QString defaultRoot;
    // Collects every message box; replies are scripted with answer().
    ScriptedMessageBoxes boxes;
    QStringList openedUrls, modalTitles;
    // Set by a test to answer dialogs; left empty, they are rejected.
    std::function<int(QDialog&)> onModal;
};

}  // namespace

// With no stored key the window opens the default root; the stored order B, A is sorted to A, B,
// which leaves the list changed.
TEST_F(MainWindow, StartsWithoutKeyFromTheDefaultRootAndWritesEveryValueOnClose) {
    const QString path = makeDefaultRoot({QStringLiteral("B"), QStringLiteral("A")});
    CTamselEditorDlg w;
    // The template box comes first, as an error under the editor's caption; nothing else is shown.
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_TRUE(boxes.texts().constFirst().startsWith(QStringLiteral("email template file not found:\n")));
    EXPECT_EQ(boxes.shown().front().caption, QStringLiteral("Tamsel Didav Event Editor"));
    EXPECT_EQ(boxes.shown().front().icon, MbIcon::Error);
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(w.eventsPath, path);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tamsel Didav Event Editor: ") + path);
    // Two rows, A first, holding item data 0.
    ASSERT_EQ(w.eventList->GetCount(), 2);
    EXPECT_EQ(w.eventList->item(0)->text(), QStringLiteral("A"));
    EXPECT_EQ(w.eventList->GetItemData(0), 0);
    EXPECT_TRUE(w.saveButton->isEnabled());  // stored B, A: sorted, so changed

    // No discards the change, and the window still closes.
    boxes.answer(MbAnswer::No);  // do not save
    EXPECT_TRUE(w.OnCancel());
    // The question names the events file and offers Yes, No and Cancel.
    EXPECT_EQ(texts(), QStringList{path + QStringLiteral(" has changed, do you wish to save it first?")});
    EXPECT_EQ(boxes.shown().back().buttons, MbButtons::YesNoCancel);
    const RegKey key = RegKey::open(EditorSettingsKeyPath());
    // Closing writes 32 values; imageEditorCommandLine, never set, is not among them.
    EXPECT_EQ(key.values().size(), 32u);
    EXPECT_FALSE(key.value(QStringLiteral("imageEditorCommandLine")).has_value());
    EXPECT_EQ(key.string(QStringLiteral("eventsPathname")), path);
    EXPECT_EQ(key.string(QStringLiteral("eventsRootFolder")), defaultRoot + QStringLiteral("/"));
    // Defaults are written as well: sync port 8080, QR auto-run on, an expiry time and a non-empty
    // secure password.
    EXPECT_EQ(key.dword(QStringLiteral("SyncPort")), 8080u);
    EXPECT_EQ(key.dword(QStringLiteral("QRcodeAutoRun")), 1u);
    EXPECT_TRUE(key.qword(QStringLiteral("QRcodeExpiryTime")).has_value());
    EXPECT_FALSE(key.string(QStringLiteral("SecureQRcodePassword")).value_or(QString()).isEmpty());
    // With No, the file on disk keeps B before A.
    EXPECT_TRUE(test::readFile(path).indexOf("<title>B</title>") < test::readFile(path).indexOf("<title>A</title>"));
}

TEST_F(MainWindow, StoredValuesAreTakenOnlyInTheirOwnType) {
    const QString rootFile = makeDefaultRoot({QStringLiteral("Gala")});
    {
        RegKey key = RegKey::open(EditorSettingsKeyPath());
        // A string where a number is read is ignored, so QRcodeQuality stays 1.
        key.setString(QStringLiteral("QRcodeQuality"), QStringLiteral("3"));
        // A dword of 5 reads as on and is written back as 1.
        key.setDword(QStringLiteral("RunLocalSyncServer"), 5);
        key.setDword(QStringLiteral("SyncPort"), 0);  // any free port, so the test never collides
        // Both stored paths lead into a missing folder, so the window falls back on the default
        // root's events.xml.
        key.setString(QStringLiteral("eventsPathname"), scratch.filePath(QStringLiteral("deleted/events.xml")));
        key.setString(QStringLiteral("eventsRootFolder"), scratch.filePath(QStringLiteral("deleted")));
        key.setString(QStringLiteral("qrCaption"), QStringLiteral("https://mine.example"));
        key.setDword(QStringLiteral("TopLeftPhotoPos"), 0);
        key.setQword(QStringLiteral("SecureQRcodeExpiryTime"), 1234);
    }
    CTamselEditorDlg w;
    EXPECT_EQ(w.settings.QRcodeQuality, 1);
    EXPECT_TRUE(w.settings.RunLocalSyncServer);
    // With the local sync server on, the status line shows.
    EXPECT_TRUE(w.statusText->isVisibleTo(&w));
    EXPECT_EQ(w.eventsPath, rootFile);  // the stored file is gone: the root's events.xml
    // qrCaption and TopLeftPhotoPos are program-wide, so both are set back at the end for later
    // tests.
    EXPECT_EQ(qrCaption, QStringLiteral("https://mine.example"));
    EXPECT_FALSE(TopLeftPhotoPos);
    EXPECT_EQ(w.settings.SecureQRcodeExpiryTime, 1234);
    EXPECT_TRUE(w.OnCancel());
    const RegKey key = RegKey::open(EditorSettingsKeyPath());
    EXPECT_EQ(key.dword(QStringLiteral("RunLocalSyncServer")), 1u);
    EXPECT_EQ(key.dword(QStringLiteral("QRcodeQuality")), 1u);
    TopLeftPhotoPos = true;
    qrCaption = DefaultMakerWebAppUrl();
}

// A settings file that the store cannot read whole is kept beside it, and the window says so as
// it opens, naming the copy; what could be read of the file is read. Once written back whole, the
// file is read without a word.
TEST_F(MainWindow, AStartSaysWhichCopyOfASettingsFileNotReadWholeWasKept) {
    // The store's file for the editor key.
    const QString file = regKeyFilePath(EditorSettingsKeyPath());
    {
        RegKey key = RegKey::open(EditorSettingsKeyPath());
        key.setDword(QStringLiteral("SyncPort"), 0);  // any free port
        key.setString(QStringLiteral("qrCaption"), QStringLiteral("https://mine.example"));
    }
    // A line the store cannot read is added after valid values, so the file reads only in part.
    ASSERT_TRUE(test::writeFile(file, test::readFile(file) + "\"QRcodeBaseUrl\"=bogus:zz\n"));
    {
        CTamselEditorDlg w;
        // One box besides the template one: a warning naming the file and its copy, whose name
        // goes on past ".unreadable-".
        ASSERT_EQ(texts().size(), 1) << texts().join('\n').toStdString();
        EXPECT_TRUE(texts()[0].startsWith(QStringLiteral("Settings file ") + file +
                                          QStringLiteral(" can be read only in part; a copy of it is kept as ") + file +
                                          QStringLiteral(".unreadable-")))
            << texts()[0].toStdString();
        EXPECT_EQ(boxes.shown().back().caption, QStringLiteral("Tamsel Didav Event Editor"));
        EXPECT_EQ(boxes.shown().back().icon, MbIcon::Warning);
        // The caption stored before the bad line still reads.
        EXPECT_EQ(qrCaption, QStringLiteral("https://mine.example"));
        // Closing writes the file whole again.
        EXPECT_TRUE(w.OnCancel());
    }
    boxes.clear();
    {
        CTamselEditorDlg w;
        // The second start reads it without a box.
        EXPECT_TRUE(texts().isEmpty()) << texts().join('\n').toStdString();
        EXPECT_TRUE(w.OnCancel());
    }
    const QFileInfo info(file);
    const QStringList copies = info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
    // Only the first start made a copy; it is removed so that runs do not pile them up.
    EXPECT_EQ(copies.size(), 1);
    for (const QString& name : copies) QFile::remove(info.dir().filePath(name));
    qrCaption = DefaultMakerWebAppUrl();
}

// Stored rate limits reach the sync server at start and are written back unchanged on close.
TEST_F(MainWindow, StoredSyncRateLimitsReachTheServer) {
    {
        RegKey key = RegKey::open(EditorSettingsKeyPath());
        key.setDword(QStringLiteral("syncMinBytesPerSecond"), 700);
        key.setDword(QStringLiteral("syncRateWindowSeconds"), 17);
    }
    CTamselEditorDlg w;
    EXPECT_EQ(w.sync.minBytesPerSecond(), 700);
    EXPECT_EQ(w.sync.rateWindowSeconds(), 17);
    EXPECT_TRUE(w.OnCancel());
    const RegKey key = RegKey::open(EditorSettingsKeyPath());
    EXPECT_EQ(key.dword(QStringLiteral("syncMinBytesPerSecond")), 700u);
    EXPECT_EQ(key.dword(QStringLiteral("syncRateWindowSeconds")), 17u);
}

// Without a file only local sync is enabled and the status line hidden; loading enables import and
// create, a selection enables edit, and a change enables save.
TEST_F(MainWindow, TitlesAndButtonRules) {
    CTamselEditorDlg w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tamsel Didav Event Editor"));
    EXPECT_TRUE(w.eventsPath.isEmpty());
    EXPECT_FALSE(w.saveButton->isEnabled());
    EXPECT_FALSE(w.importButton->isEnabled());
    EXPECT_FALSE(w.createButton->isEnabled());
    EXPECT_FALSE(w.editButton->isEnabled());
    EXPECT_TRUE(w.localSyncButton->isEnabled());
    EXPECT_FALSE(w.statusText->isVisibleTo(&w));

    const QString path = makeRoot(QStringLiteral("ev"), {QStringLiteral("A"), QStringLiteral("B")});
    // A file already in order loads unmodified, so save stays off, and OnUpdateSave gives the menu
    // action the same state.
    w.LoadEventsFile(path);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tamsel Didav Event Editor: ") + path);
    EXPECT_TRUE(w.importButton->isEnabled());
    EXPECT_TRUE(w.createButton->isEnabled());
    EXPECT_FALSE(w.saveButton->isEnabled());
    EXPECT_FALSE(w.editButton->isEnabled());
    w.OnUpdateSave();
    EXPECT_FALSE(w.saveAction->isEnabled());

    w.eventList->SetCurSel(1);  // a selection change refreshes the buttons
    EXPECT_TRUE(w.editButton->isEnabled());
    EXPECT_EQ(w.GetSelectedEventIndex(), 1);
    EXPECT_EQ(w.GetSelectedEvent()->title, QStringLiteral("B"));

    // The change is in memory only: RefillEventList redraws the rows and UpdateButtons finds the
    // list differing from the file.
    w.currentEvents[0].description = QStringLiteral("changed");
    w.RefillEventList();
    w.UpdateButtons();
    EXPECT_TRUE(w.saveButton->isEnabled());
    w.OnUpdateSave();
    EXPECT_TRUE(w.saveAction->isEnabled());
    // A row shows the title, then " - " and the description when there is one.
    EXPECT_EQ(w.eventList->item(0)->text(), QStringLiteral("A - changed"));
    // Clicking Save writes the file and turns the button off again.
    w.saveButton->click();
    EXPECT_FALSE(w.saveButton->isEnabled());
    EXPECT_TRUE(test::readFile(path).contains("<description>changed</description>"));
    EXPECT_TRUE(texts().isEmpty()) << texts().join('|').toStdString();
}

// Rows sort without case: "apple" comes before "Zoo" although 'Z' (0x5A) is below 'a' (0x61) in
// code order.
TEST_F(MainWindow, ListRowsSortWithoutCaseAndRightClickSelectsQuietly) {
    CTamselEditorDlg w;
    const QString path = makeRoot(QStringLiteral("rows"), {QStringLiteral("Zoo"), QStringLiteral("apple")});
    w.LoadEventsFile(path);
    ASSERT_EQ(w.eventList->GetCount(), 2);
    EXPECT_EQ(w.eventList->item(0)->text(), QStringLiteral("apple"));
    EXPECT_EQ(w.eventList->item(1)->text(), QStringLiteral("Zoo"));

    int menus = 0;
    // Counts menu requests; the window's own slot is cut off below.
    QObject::connect(w.eventList, &CMyListBox::contextMenuRequested, [&menus](int, QPoint) { ++menus; });
    // Do not let the real popup run inside the test.
    QObject::disconnect(w.eventList, &CMyListBox::contextMenuRequested, &w, nullptr);
    // Shown so the rows have geometry for visualItemRect and the mouse events.
    w.show();
    const QRect row1 = w.eventList->visualItemRect(w.eventList->item(1));
    // A right press and release on row 1 selects it and asks for one menu.
    QTest::mousePress(w.eventList->viewport(), Qt::RightButton, {}, row1.center());
    QTest::mouseRelease(w.eventList->viewport(), Qt::RightButton, {}, row1.center());
    EXPECT_EQ(w.eventList->GetCurSel(), 1);
    EXPECT_EQ(menus, 1);
    EXPECT_FALSE(w.editButton->isEnabled());  // no selection-change notification

    // Below the last row: nothing selected anew, no menu.
    const QPoint below(row1.center().x(), row1.bottom() + 40);
    // Below the last row: no menu, and the selection stays on row 1.
    QTest::mousePress(w.eventList->viewport(), Qt::RightButton, {}, below);
    QTest::mouseRelease(w.eventList->viewport(), Qt::RightButton, {}, below);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(w.eventList->GetCurSel(), 1);
    w.OnCancel();
}

TEST_F(MainWindow, CancelInTheSaveQuestionKeepsTheWindowAndTheStore) {
    const QString path = makeDefaultRoot({QStringLiteral("B"), QStringLiteral("A")});
    CTamselEditorDlg w;
    w.show();
    // The settings file is read before closing to check that Cancel writes nothing.
    const QString keyFile = RegKey::open(EditorSettingsKeyPath()).filePath();
    const QByteArray before = test::readFile(keyFile);
    // Cancel makes OnCancel return false and the window stays shown.
    boxes.answer(MbAnswer::Cancel);
    EXPECT_FALSE(w.OnCancel());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(test::readFile(keyFile), before);

    // Yes saves the file first, then closes.
    boxes.answer(MbAnswer::Yes);
    // Yes saves, then closes; the file now has A before B.
    EXPECT_TRUE(w.OnCancel());
    EXPECT_FALSE(w.isVisible());
    EXPECT_LT(test::readFile(path).indexOf("<title>A</title>"), test::readFile(path).indexOf("<title>B</title>"));
}

namespace {

// The save question as a real box, so that a signal cancels it as it would on screen: the first
// box raises SIGTERM once its event loop runs; a question asked again is answered No unseen.
class SignalDuringQuestion : public MessageBoxes {
public:
    // Installs itself as the message-box handler for its lifetime and puts the previous one back
    // when destroyed.
    SignalDuringQuestion() : previous_(setMessageBoxes(this)) {}
    ~SignalDuringQuestion() override { setMessageBoxes(previous_); }
    // The first question schedules SIGTERM on a zero-delay timer, which fires only once the real
    // box's event loop runs; every later question is answered No without a box.
    MbAnswer show(QWidget* parent, const MessageRequest& request) override {
        asked << request.text;
        if (asked.size() > 1) return MbAnswer::No;
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        return QtMessageBoxes().show(parent, request);
    }
    QStringList asked;

private:
    MessageBoxes* previous_;
};

}  // namespace

// The first SIGTERM asks the save question; the second, raised while that box is open, ends it:
// the window closes unsaved, the store still has the path, and stderr says the changes were
// discarded.
TEST_F(MainWindow, ASecondSignalWhileTheSaveQuestionIsOpenClosesWithoutSaving) {
    // Read sorted, so unsaved.
    const QString path = makeDefaultRoot({QStringLiteral("B"), QStringLiteral("A")});
    const QByteArray stored = test::readFile(path);
    // Without the handler installed, SIGTERM's default action would end the test process.
    ASSERT_TRUE(installTerminationSignals());
    CTamselEditorDlg w;
    CloseOnTerminationSignals(w);
    SignalDuringQuestion questions;
    ::raise(SIGTERM);  // read once the window's event loop runs
    // Stderr is captured around exec to check the message written on closing.
    testing::internal::CaptureStderr();
    w.exec();
    const std::string errors = testing::internal::GetCapturedStderr();
    onTerminationSignal({});
    // Exactly one question was asked, the save question.
    EXPECT_EQ(questions.asked.join(QLatin1Char('\n')).toStdString(),
              (path + QStringLiteral(" has changed, do you wish to save it first?")).toStdString());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(test::readFile(path), stored);
    EXPECT_EQ(RegKey::open(EditorSettingsKeyPath()).string(QStringLiteral("eventsPathname")), path);
    EXPECT_NE(errors.find("TamselEditor: closed by signal; unsaved changes were discarded\n"), std::string::npos)
        << errors;
}

// Escape on the window or the list leaves it open; F1 and the menu command both open the help
// link; About goes through the modal seam.
TEST_F(MainWindow, EscapeNeverClosesAndF1OpensHelp) {
    CTamselEditorDlg w;
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::keyClick(w.eventList, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(&w, Qt::Key_F1);
    w.OnViewHelpOnline();
    // Two URLs: one from F1, one from OnViewHelpOnline.
    EXPECT_EQ(openedUrls, (QStringList{EditorHelpUrl(), EditorHelpUrl()}));
    EXPECT_TRUE(EditorHelpUrl().endsWith(QStringLiteral("/category/127-event-editor")));
    w.OnAbout();
    EXPECT_EQ(modalTitles, QStringList{QStringLiteral("About Tamsel Didav Event Editor")});
    // A separate About box, to check its texts outside the seam.
    CAboutDlg about;
    EXPECT_TRUE(about.versionText().startsWith(QStringLiteral("Tamsel Didav Event Editor v")));
    // The program icon on the window and in the About box.
    const QImage icon = tamsel::programIcon().pixmap(32, 32).toImage();
    EXPECT_EQ(w.windowIcon().pixmap(32, 32).toImage(), icon);
    ASSERT_NE(about.findChild<QLabel*>(QStringLiteral("programIcon")), nullptr);
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("programIcon"))->pixmap().toImage(), icon);
    // No unfilled "{" placeholder is left in the version text.
    EXPECT_FALSE(about.versionText().contains(QLatin1Char('{')));
    // __DATE__ is "Mmm dd yyyy", so its last four characters are the build year.
    EXPECT_TRUE(about.yearText().contains(QStringLiteral(__DATE__).right(4)));
    // The editor's own first line, in the suite's About box.
    EXPECT_EQ(about.versionText(), QStringLiteral("Tamsel Didav Event Editor v") + programVersion +
                                       QStringLiteral("\nBuild date: ") + GetBuildDate());
    EXPECT_EQ(about.yearText(), QStringLiteral("Copyright (C) ") + GetBuildYear() +
                                    QStringLiteral(" Tamsel Systems. All rights reserved."));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Tamsel Didav Event Editor"));
    // With TAMSEL_PICTURES set, the box is also shown and saved as a PNG in that folder.
    if (qEnvironmentVariableIsSet("TAMSEL_PICTURES")) {  // for a look at the box
        about.show();
        QApplication::processEvents();
        about.grab().save(QDir(qEnvironmentVariable("TAMSEL_PICTURES")).filePath(QStringLiteral("editor-about.png")));
    }
    w.OnCancel();
}

// Drops that can neither import nor load give one warning each and leave the window without a
// file; a folder holding events.xml loads it.
TEST_F(MainWindow, DroppedItems) {
    CTamselEditorDlg w;
    const QString path = makeRoot(QStringLiteral("drop"), {QStringLiteral("A")});
    const QString other = makeRoot(QStringLiteral("drop2"), {QStringLiteral("X"), QStringLiteral("Y")});
    const QString plainFolder = scratch.filePath(QStringLiteral("plain"));
    QDir().mkpath(plainFolder);
    const QString textFile = scratch.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(test::writeFile(textFile, "x"));
    const QString hint =
        QStringLiteral("\nPlease drag and drop an event_info.xml file or event folder to import an event");

    // Two paths at once, a missing path, a folder without event_info.xml, and a file of another
    // kind.
    struct Case {
        QStringList paths;
        QString text;
    } cases[] = {
        {{path, other}, QStringLiteral("Please only drag and drop one file or folder at a time to import an event")},
        {{scratch.filePath(QStringLiteral("gone"))},
         QStringLiteral("File not found: ") + scratch.filePath(QStringLiteral("gone")) + hint},
        {{plainFolder}, QStringLiteral("Folder does not contain an event_info.xml file: ") + plainFolder + hint},
        {{textFile}, QStringLiteral("Unrecognised file: ") + textFile + hint},
    };
    for (const Case& c : cases) {
        boxes.clear();
        w.OnDropFiles(c.paths);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown().front().text, c.text);
        EXPECT_EQ(boxes.shown().front().icon, MbIcon::Warning);
        EXPECT_EQ(boxes.shown().front().caption, QStringLiteral("Tamsel Didav Event Editor"));
        EXPECT_TRUE(w.eventsPath.isEmpty());
    }

    // A folder holding events.xml loads it; a changed list asks first.
    boxes.clear();
    // Dropping the folder of path loads path.
    w.OnDropFiles({QFileInfo(path).absolutePath()});
    EXPECT_EQ(w.eventsPath, path);
    EXPECT_TRUE(texts().isEmpty());
    // Changed in memory, so the next load asks first.
    w.currentEvents[0].description = QStringLiteral("edited");
    boxes.answer(MbAnswer::No);
    // An upper-case EVENTS.XML is still taken as an events file.
    const QString upper = QFileInfo(other).absolutePath() + QStringLiteral("/EVENTS.XML");
    QFile::rename(other, upper);
    w.OnDropFiles({upper});
    // The question names the current file and the one to load; No loads it without saving.
    EXPECT_EQ(texts(), QStringList{path +
                                   QStringLiteral(" has changed, do you wish to save it before loading "
                                                  "events from:\n") +
                                   upper});
    EXPECT_EQ(w.eventsPath, upper);
    EXPECT_EQ(w.currentEvents.size(), 2);
    EXPECT_FALSE(test::readFile(path).contains("edited"));  // No: not saved
    w.OnCancel();
}

TEST_F(MainWindow, NewEventsFile) {
    CTamselEditorDlg w;
    const QString folder = scratch.filePath(QStringLiteral("new"));
    QDir().mkpath(folder);
    QString answer;
    QList<FileDialogRequest> asked;
    // Every request is recorded and answered with answer.
    SetFileDialogHook([&](const FileDialogRequest& r) {
        asked << r;
        return answer;
    });

    // Another name than events.xml asks; No stops.
    answer = folder + QStringLiteral("/list.xml");
    // No to the warning stops before anything is written.
    boxes.answer(MbAnswer::No);
    w.OnNewEventsFile();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("Create New Events File"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("WARNING: event files should be named events.xml, do you want to "
                                                  "continue?\n") +
                                   answer});
    EXPECT_FALSE(QFileInfo::exists(answer));
    EXPECT_TRUE(w.eventsPath.isEmpty());

    // "events" without extension becomes events.xml, written empty.
    boxes.clear();
    // A name "events" without extension gets .xml added and raises no warning.
    answer = folder + QStringLiteral("/events");
    w.OnNewEventsFile();
    const QString created = folder + QStringLiteral("/events.xml");
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(w.eventsPath, created);
    EXPECT_EQ(w.eventsRoot, folder + QStringLiteral("/"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tamsel Didav Event Editor: ") + created);
    // The new file is written at once, with a root element and no events.
    EXPECT_TRUE(test::readFile(created).contains("<tamsel_didav"));
    EXPECT_TRUE(w.importButton->isEnabled());

    // An existing file: asked whether to load it.
    const QString existing = makeRoot(QStringLiteral("existing"), {QStringLiteral("Q")});
    // Choosing an existing file asks whether to load it; Yes loads it.
    answer = existing;
    boxes.answer(MbAnswer::Yes);
    w.OnNewEventsFile();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("WARNING: file exists, do you want to load it?")});
    EXPECT_EQ(w.eventsPath, existing);
    EXPECT_EQ(w.currentEvents.size(), 1);

    // Open... offers events.xml files from the events root.
    asked.clear();
    answer = created;
    // Open starts in the folder of the file loaded now.
    w.OnOpenEventsFile();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("Load Events (events.xml) File"));
    EXPECT_EQ(asked[0].folder, QFileInfo(existing).absolutePath() + QStringLiteral("/"));
    EXPECT_EQ(w.eventsPath, created);

    // A name in a folder that does not exist is refused as it is chosen: nothing is written and
    // the window keeps its file.
    boxes.clear();
    const QString missing = folder + QStringLiteral("/nowhere");
    answer = missing + QStringLiteral("/events.xml");
    w.OnNewEventsFile();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("The folder does not exist:\n") + missing});
    EXPECT_EQ(boxes.shown().back().icon, MbIcon::Warning);
    EXPECT_FALSE(QFileInfo::exists(missing));
    // The window keeps the file it had.
    EXPECT_EQ(w.eventsPath, created);
    w.OnCancel();
}

// The file dialog of File > New itself: a name in a missing folder is refused and the dialog
// stays open; one in a folder that exists is taken.
TEST(NewFileDialog, AMissingFolderIsRefusedAndTheDialogStaysOpen) {
    ScriptedMessageBoxes boxes;
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nowhere"));
    const QString good = dir.filePath(QStringLiteral("events.xml"));
    FileDialogRequest r;
    r.mode = FileDialogRequest::Mode::OpenOrNew;
    r.title = QStringLiteral("Create New Events File");
    r.folder = dir.path();
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        // The active modal widget is the dialog ChooseFile opened.
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(missing + QStringLiteral("/events.xml"));
        static_cast<QDialog*>(dlg)->accept();  // as the Open button does
        // Read right after the first accept: still visible means the name in the missing folder
        // was refused.
        stayedOpen = dlg->isVisible();
        name->setText(good);
        static_cast<QDialog*>(dlg)->accept();  // as the Open button does
    });
    // The second name is accepted and returned.
    EXPECT_EQ(ChooseFile(nullptr, r), good);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("The folder does not exist:\n") + missing});
}

TEST_F(MainWindow, SaveErrorsGiveTheReason) {
    CTamselEditorDlg w;
    // Stored out of order, so the list starts modified and SaveEventsFile has something to write.
    const QString path = makeRoot(QStringLiteral("gone"), {QStringLiteral("B"), QStringLiteral("A")});
    w.LoadEventsFile(path);
    ASSERT_EQ(w.eventsPath, path);
    ASSERT_TRUE(w.IsEventListModified());  // stored out of order
    // The folder is removed after loading, so saving fails with the system's reason.
    ASSERT_TRUE(QDir(QFileInfo(path).absolutePath()).removeRecursively());
    boxes.clear();
    w.SaveEventsFile();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Error saving events file:\n") + path + QStringLiteral("\n") +
                                   QString::fromLocal8Bit(std::strerror(ENOENT))});
    EXPECT_EQ(boxes.shown().back().icon, MbIcon::Error);
    // A failed save leaves the list modified.
    EXPECT_TRUE(w.IsEventListModified());
    // No answers the save question on closing.
    boxes.answer(MbAnswer::No);
    w.OnCancel();
}

TEST(MainWindowLayout, ButtonsWrapAndTheStatusLineTakesItsRow) {
    // Widths in button order: save 60, import 100, edit 90, create 110, local sync 95; margin 8.
    const QSize sizes[5] = {{60, 24}, {100, 24}, {90, 24}, {110, 24}, {95, 24}};
    const int m = 8;
    // Wide: one row of buttons.
    MainWindowLayout l = ComputeMainWindowLayout(QRect(0, 20, 600, 400), m, sizes, false);
    EXPECT_EQ(l.save.topLeft(), QPoint(8, 28));
    EXPECT_EQ(l.importEvent.topLeft(), QPoint(76, 28));
    EXPECT_EQ(l.localSync.topLeft(), QPoint(8 + 60 + 8 + 100 + 8 + 90 + 8 + 110 + 8, 28));
    EXPECT_EQ(l.list.top(), 28 + 24 + 8);
    EXPECT_EQ(l.list.bottom() + 1, 420 - 8);  // one margin above the client bottom
    EXPECT_EQ(l.list.left(), 8);
    EXPECT_EQ(l.list.right() + 1, 600 - 8);
    EXPECT_FALSE(l.statusVisible);

    // Narrow: Create event... no longer fits after Edit event...: it and Local sync... wrap.
    l = ComputeMainWindowLayout(QRect(0, 20, 300, 400), m, sizes, true);
    // Narrow, 300: edit ends at 184 + 90 = 274, and create would reach 274 + 8 + 110 = 392, past
    // 300 - 8, so create and local sync start a second row at y = 60.
    EXPECT_EQ(l.editEvent.topLeft(), QPoint(8 + 60 + 8 + 100 + 8, 28));
    EXPECT_EQ(l.createEvent.topLeft(), QPoint(8, 28 + 24 + 8));
    EXPECT_EQ(l.localSync.topLeft(), QPoint(8 + 110 + 8, 28 + 24 + 8));
    // Two rows push the list top to 28 + 2 * 32 = 92.
    EXPECT_EQ(l.list.top(), 28 + 2 * (24 + 8));
    // The status flag adds a 24-high row at 420 - 24 = 396, 300 - 16 wide, and the list ends one
    // margin above it, at 388.
    EXPECT_TRUE(l.statusVisible);
    EXPECT_EQ(l.status, QRect(8, 420 - 24, 300 - 16, 24));
    EXPECT_EQ(l.list.bottom() + 1, 420 - 24 - 8);
}

// Each case turns on at most one input; local sync is enabled in every case.
TEST(MainWindowButtons, Rules) {
    struct Case {
        bool modified, file, selected;
        MainWindowButtons want;
    } cases[] = {
        {false, false, false, {false, false, false, false, true}},
        {true, false, false, {true, false, false, false, true}},
        {false, true, false, {false, true, false, true, true}},
        {false, false, true, {false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        const MainWindowButtons b = ComputeMainWindowButtons(c.modified, c.file, c.selected);
        EXPECT_EQ(b.save, c.want.save);
        EXPECT_EQ(b.importEvent, c.want.importEvent);
        EXPECT_EQ(b.editEvent, c.want.editEvent);
        EXPECT_EQ(b.createEvent, c.want.createEvent);
        EXPECT_TRUE(b.localSync);
    }
}

TEST(ProgramVersion, MajorMinorAndBuildUnlessZero) {
    // Major from bit 48, minor from 32, build from 16; the low 16 bits (12 here) are not shown and
    // a zero build is left out, giving "3.7".
    EXPECT_EQ(FormatProgramVersion((3ull << 48) | (7ull << 32) | (0ull << 16) | 12), QStringLiteral("3.7"));
    // Build 2 shows: "3.7.2".
    EXPECT_EQ(FormatProgramVersion((3ull << 48) | (7ull << 32) | (2ull << 16)), QStringLiteral("3.7.2"));
    EXPECT_EQ(FormatProgramVersion(0), QStringLiteral("0.0"));
}

// Each of the three programs carries the suite's one version, and the version the editor
// writes into settings files counts as new there (files of older versions are read as legacy).
TEST(ProgramVersion, EveryProgramCarriesOneVersionThatReadsAsNew) {
    const quint64 own = GetOwnFileVersion();
    // The running binary's version must not be 0.
    EXPECT_NE(own, 0u);
    // Each program file carries the same version as the test binary.
    for (const char* program :
         {TAMSEL_EDITOR_PROGRAM, TAMSEL_EDITOR_WINDOW_PROGRAM, TAMSEL_HUB_PROGRAM, TAMSEL_CAM_PROGRAM})
        EXPECT_EQ(GetFileVersion(QString::fromLocal8Bit(program)), own) << program;
    // ProgramVersionText formats that version, and CompareSettingsVersion gives at least 0 for it.
    EXPECT_EQ(CTamselEditorDlg::ProgramVersionText(), FormatProgramVersion(own));
    EXPECT_GE(CompareSettingsVersion(CTamselEditorDlg::ProgramVersionText()), 0)
        << CTamselEditorDlg::ProgramVersionText().toStdString();
}

TEST_F(MainWindow, RecordOfAnOpenEventsFileForOtherEditors) {
    {
        CTamselEditorDlg w;
        EXPECT_EQ(CountEditorWindows(), 0);  // no events file: not counted
        w.LoadEventsFile(makeRoot(QStringLiteral("rec"), {QStringLiteral("A")}));
        // Once a file is loaded, the window is counted.
        EXPECT_EQ(CountEditorWindows(), 1);
        w.OnCancel();
    }
    EXPECT_EQ(CountEditorWindows(), 0);  // withdrawn when the window is gone

    // The record of an editor that ended without withdrawing it is not counted, and goes.
    QProcess ended;
    // A process that has ended gives a PID no live editor holds.
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_GT(endedPid, 0);
    ASSERT_TRUE(ended.waitForFinished());
    // A record file named by that PID.
    const QString stale = EditorInstancesFolder() + QStringLiteral("/%1").arg(endedPid);
    ASSERT_TRUE(test::writeFile(stale, "Tamsel Didav Event Editor: /gone/events.xml"));
    // Not counted, and removed by the count.
    EXPECT_EQ(CountEditorWindows(), 0);
    EXPECT_FALSE(QFileInfo::exists(stale));

    // Another live editor with an events file holds the sync port: the status line says so.
    QProcess other;
    // A live process whose PID names a record with an events file counts as another editor.
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(test::writeFile(EditorInstancesFolder() + QStringLiteral("/%1").arg(other.processId()),
                                "Tamsel Didav Event Editor: /elsewhere/events.xml"));
    // A listening socket holds the port, which is then stored as the sync port with the server on.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    {
        RegKey key = RegKey::open(EditorSettingsKeyPath());
        key.setDword(QStringLiteral("SyncPort"), taken.serverPort());
        key.setDword(QStringLiteral("RunLocalSyncServer"), 1);
        key.setString(QStringLiteral("eventsPathname"), makeRoot(QStringLiteral("rec2"), {QStringLiteral("B")}));
    }
    CTamselEditorDlg w;
    // OnTimer is called inside the wait so the status line is updated at each poll.
    ASSERT_TRUE(test::waitUntil([&] {
        w.OnTimer();
        return w.statusText->text().contains(QStringLiteral("another copy"));
    }));
    EXPECT_EQ(w.statusText->text(),
              QStringLiteral("Local sync server: error, another copy of the Event Editor is running"));
    w.OnCancel();
    // The sleeping process is ended.
    other.kill();
    other.waitForFinished();
}

TEST_F(MainWindow, QrGeneratorsEditCopiesAndStorePasswordsEncrypted) {
    {
        RegKey key = RegKey::open(EditorSettingsKeyPath());
        key.setString(QStringLiteral("QRcodeUsername"), QStringLiteral("booth"));
        // Stored encrypted, as the editor keeps them.
        key.setString(QStringLiteral("QRcodePassword"), EncryptString(QStringLiteral("pw1")));
        key.setString(QStringLiteral("QRcodePostPassword"), EncryptString(QStringLiteral("post1")));
        key.setDword(QStringLiteral("QRcodeSyncMethod"), 2);
        key.setString(QStringLiteral("SecureQRcodeC1"), QStringLiteral("cmd"));
    }
    CTamselEditorDlg w;
    // Copy of the settings to compare with after Cancel.
    const EditorSettings before = w.settings;

    // Cancel: nothing changes, the stored cipher texts included.
    AdminQRSettings seen;
    // The dialog gets decrypted copies; a change made before Rejected must not reach the window.
    onModal = [&](QDialog& d) {
        auto* dlg = dynamic_cast<CQRCodeDlg*>(&d);
        EXPECT_NE(dlg, nullptr);
        if (dlg) {
            seen = dlg->settings;
            dlg->settings.password = QStringLiteral("changed");
        }
        return int(QDialog::Rejected);
    };
    w.OnQRCodeGenerator();
    EXPECT_EQ(modalTitles, QStringList{QStringLiteral("Admin QR Code Generator")});
    EXPECT_EQ(seen.username, QStringLiteral("booth"));
    EXPECT_EQ(seen.password, QStringLiteral("pw1"));
    EXPECT_EQ(seen.postPassword, QStringLiteral("post1"));
    EXPECT_EQ(seen.syncMethod, 2);
    // Quality 1 and auto-run on are the defaults.
    EXPECT_EQ(seen.quality, 1);
    EXPECT_TRUE(seen.autoRun);
    EXPECT_EQ(w.settings.QRcodePassword, before.QRcodePassword);

    // OK: every member back, passwords encrypted again.
    onModal = [&](QDialog& d) {
        auto& q = dynamic_cast<CQRCodeDlg&>(d).settings;
        q.password = QStringLiteral("pw2");
        q.vendorId = QStringLiteral("V");
        q.expiryEnabled = true;
        return int(QDialog::Accepted);
    };
    w.OnQRCodeGenerator();
    // EncryptString gives the same text for the same input, which lets the cipher texts be
    // compared directly.
    EXPECT_EQ(w.settings.QRcodePassword, EncryptString(QStringLiteral("pw2")));
    EXPECT_EQ(w.settings.QRcodePostPassword, EncryptString(QStringLiteral("post1")));
    EXPECT_EQ(w.settings.QRcodeVendorId, QStringLiteral("V"));
    EXPECT_TRUE(w.settings.QRcodeExpiry);

    SecureQRSettings secure;
    onModal = [&](QDialog& d) {
        auto& q = dynamic_cast<CQRSecureCodeDlg&>(d).settings;
        secure = q;
        q.password = QStringLiteral("secret");
        q.expiryTime = 99;
        return int(QDialog::Accepted);
    };
    w.OnSecureQRCode();
    // Nothing stored for the secure password, so the dialog sees the default.
    EXPECT_EQ(secure.password, QStringLiteral("<user_keyentry>"));  // the default, decrypted
    EXPECT_EQ(secure.command1, QStringLiteral("cmd"));
    EXPECT_EQ(w.settings.SecureQRcodePassword, EncryptString(QStringLiteral("secret")));
    EXPECT_EQ(w.settings.SecureQRcodeExpiryTime, 99);

    // Closing writes the encrypted password and the expiry time.
    ASSERT_TRUE(w.OnCancel());
    const RegKey key = RegKey::open(EditorSettingsKeyPath());
    EXPECT_EQ(key.string(QStringLiteral("QRcodePassword")), EncryptString(QStringLiteral("pw2")));
    EXPECT_EQ(key.qword(QStringLiteral("SecureQRcodeExpiryTime")), 99u);
}

TEST_F(MainWindow, LocalSyncRunsTheServerWhileTheDialogIsOpenAndKeepsTheCheckbox) {
    // Port 0, so any free port is used.
    RegKey::open(EditorSettingsKeyPath()).setDword(QStringLiteral("SyncPort"), 0);
    CTamselEditorDlg w;
    w.LoadEventsFile(makeRoot(QStringLiteral("sync"), {QStringLiteral("A"), QStringLiteral("B")}));
    // Row 1 is selected to check that the dialog receives its index.
    w.eventList->SetCurSel(1);
    EXPECT_FALSE(w.sync.isRunning());

    bool runningInside = false;
    // Inside the dialog the server is already running; it gets the window's own list and the
    // selection.
    onModal = [&](QDialog& d) {
        auto& dlg = dynamic_cast<CLocalSyncDialog&>(d);
        runningInside = w.sync.isRunning();
        EXPECT_EQ(dlg.events, &w.currentEvents);
        EXPECT_EQ(dlg.selectedEvent, 1);
        EXPECT_FALSE(dlg.checkboxValue);
        dlg.checkboxValue = true;
        return int(QDialog::Accepted);
    };
    w.OnLocalSync();
    EXPECT_TRUE(runningInside);
    // Ticking the box keeps the server on after the dialog and shows the status line.
    EXPECT_TRUE(w.sync.runLocalSyncServer());
    EXPECT_TRUE(w.sync.isRunning());
    EXPECT_TRUE(w.statusText->isVisibleTo(&w));

    // Unchecked: the server stops and the status line goes.
    onModal = [&](QDialog& d) {
        // Unticked, even with Rejected, the setting is turned off.
        dynamic_cast<CLocalSyncDialog&>(d).checkboxValue = false;
        return int(QDialog::Rejected);
    };
    w.OnLocalSync();
    EXPECT_FALSE(w.sync.runLocalSyncServer());
    // Stopping is waited on, since it may finish after OnLocalSync returns.
    EXPECT_TRUE(test::waitUntil([&] { return !w.sync.isRunning(); }));
    EXPECT_FALSE(w.statusText->isVisibleTo(&w));
    w.OnCancel();
}

TEST(LanAddress, LastAddressOfAnAdapterThatIsUpAndNoLoopback) {
    const QString lan = tamsel::editor::FindLanAddress();
    EXPECT_NE(lan, QStringLiteral("127.0.0.1"));
    EXPECT_NE(lan, QStringLiteral("0.0.0.0"));
    // Inside the test namespace the fake LAN adapter is the only one besides loopback.
    const QNetworkInterface fake = QNetworkInterface::interfaceFromName(QStringLiteral("tamsel0"));
    // tamsel0 is checked only when it exists and is up; otherwise a non-empty answer just must not
    // be loopback.
    if (fake.isValid() && fake.flags().testFlag(QNetworkInterface::IsUp)) {
        EXPECT_EQ(lan, QStringLiteral("10.99.0.1"));
    } else if (!lan.isEmpty()) {
        EXPECT_FALSE(QHostAddress(lan).isLoopback());
    }
}

TEST_F(MainWindow, EmailTemplateMessagesAtOpening) {
    const QString path = scratch.filePath(QStringLiteral("email_template.xml"));
    // Set before each window, which reads the template as it opens.
    CTamselEditorDlg::SetEmailTemplatePath(path);
    struct Case {
        QByteArray content;
        QString message;
    } cases[] = {
        {QByteArray(), QStringLiteral("email template file not found:\n") + path},
        {"<tamsel_didav><email_template>", QStringLiteral("email_template file is not a valid XML file:\n") + path},
        {"<other/>", QStringLiteral("XML file is not email_template file")},
    };
    // A missing file, one that is not well-formed, and a well-formed one with another root each
    // give one error box.
    for (const Case& c : cases) {
        QFile::remove(path);
        // Empty content means no file is written.
        if (!c.content.isEmpty()) {
            ASSERT_TRUE(test::writeFile(path, c.content));
        }
        boxes.clear();
        CTamselEditorDlg w;
        ASSERT_EQ(boxes.shown().size(), 1u) << c.message.toStdString();
        EXPECT_EQ(boxes.shown().front().text, c.message);
        EXPECT_EQ(boxes.shown().front().icon, MbIcon::Error);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Tamsel Didav Event Editor"));  // opens all the same
        w.OnCancel();
    }

    // A valid template: no message, the program-wide template filled.
    ASSERT_TRUE(test::writeFile(path,
                                "<tamsel_didav><email_template><msgHTML>Hello {{name}}</msgHTML>"
                                "</email_template></tamsel_didav>"));
    boxes.clear();
    {
        CTamselEditorDlg w;
        EXPECT_TRUE(boxes.shown().empty());
        // theEmailTemplate is program-wide.
        EXPECT_EQ(theEmailTemplate.msgHTML, QStringLiteral("Hello {{name}}"));
        w.OnCancel();
    }
    // Reset so later tests see no template and the default path.
    theEmailTemplate = CEmailTemplateSettings();
    CTamselEditorDlg::SetEmailTemplatePath(QString());
}

// The shipped template from the source tree: ten insertions, each placed either in the message or
// in another insertion's fragment.
TEST(ShippedEmailTemplate, LoadsWithAllTenPlaceholders) {
    CEmailTemplateSettings t;
    ASSERT_NO_THROW(LoadEmailTemplateFile(test::sourceDir() + QStringLiteral("/editor/app/email_template.xml"), t));
    EXPECT_EQ(t.insertions.size(), 10);
    for (const char* token : {"{{logo}}", "{{facebook}}", "{{instagram}}", "{{twitter}}", "{{website}}", "{{email}}",
                              "{{footer_prefix}}", "{{footer_url}}", "{{footer_url_text}}", "{{main_text}}"}) {
        EXPECT_TRUE(t.insertions.contains(QLatin1String(token))) << token;
        // In the message, or in the fragment of another placeholder that stands in it.
        bool placed = t.msgHTML.contains(QLatin1String(token));
        // A token counts as placed inside another insertion's value, never inside its own.
        for (auto it = t.insertions.cbegin(); it != t.insertions.cend(); ++it)
            placed = placed || (it.key() != QLatin1String(token) && it.value().contains(QLatin1String(token)));
        EXPECT_TRUE(placed) << token;
    }
}
