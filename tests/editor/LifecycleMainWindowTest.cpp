// The main window's event commands offscreen: edit, import, clone, regenerate manifests,
// remove and delete, with the dialogs answered through the modal seam.
#include "LifecycleTestSupport.h"

#include "common/ui/MessageBox.h"
#include "editor/app/EventDialog.h"
#include "editor/app/TamselEditorDlg.h"
#include "editor/appcore/EditorSettings.h"
#include "editor/shared/EditorUi.h"
#include "editor/sync/EditorInstances.h"
#include "editor/syncui/ManifestDialog.h"
#include "platform/RegStore.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::editor::lifecycle_test;
using tamsel::test::readFile;
using tamsel::test::waitUntil;
using tamsel::test::writeFile;

namespace {

// Fixture for the event commands: each test gets a scratch folder holding the events root and the
// editor-instances records, an emptied settings store, and a modal seam that answers dialogs by
// their kind; open() builds the window.
class LifecycleWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        // Deleting the store's file makes every window here start from defaults, not from values
        // an earlier test or run left behind.
        QFile::remove(RegKey::open(EditorSettingsKeyPath()).filePath());
        // Instance records go into the scratch folder, which QTemporaryDir removes with the
        // fixture.
        SetEditorInstancesFolder(scratch.filePath("instances"));
        // An empty hook, so a command that opens a link does nothing outside the test.
        SetOpenUrlHook([](const QString&) {});
        // The lambda captures this, so answer functions a test assigns after SetUp still apply
        // when a dialog opens.
        SetModalHook([this](QDialog& d) { return onModal(d); });
        // The trailing slash lets every path below be built by plain concatenation, e.g. root +
        // "Party/event_info.xml".
        root = scratch.filePath("events") + "/";
        QDir().mkpath(root);
    }
    // The window is destroyed first, while the hooks still lead to this fixture; then each hook
    // and the instances folder are reset to empty for the next test.
    void TearDown() override {
        window.reset();
        SetFileDialogHook({});
        SetOpenUrlHook({});
        SetModalHook({});
        SetEditorInstancesFolder(QString());
    }

    // Builds the events root from the entries and loads it into a fresh window, replacing any
    // earlier one, so a test may call open() several times.
    void open(const QList<Entry>& entries) {
        // A description is written only for entries that have a folder and no event_info.xml yet:
        // folders a test prepared beforehand keep their content, and entries with an empty folder
        // (inline, old beta style) get none.
        for (const Entry& e : entries)
            if (!e.folder.isEmpty() && !QFileInfo::exists(root + e.folder + "/event_info.xml"))
                writeEventInfo(root, e.folder, e.title);
        // ASSERT in a void helper only returns from open(); the test body still runs on, so a
        // failed write shows up as a fatal failure of the test.
        ASSERT_TRUE(writeFile(root + "events.xml", eventsXml(entries)));
        window = std::make_unique<CTamselEditorDlg>();
        window->LoadEventsFile(root + "events.xml");
        window->SaveEventsFile();  // sorted and saved: the list counts as unchanged
        // Boxes raised while loading and saving are dropped, so each test sees only those of its
        // own commands.
        boxes.clear();
    }

    // Exact, case-sensitive title match over currentEvents; -1 when no row has the title.
    int indexOf(const QString& title) const {
        for (int i = 0; i < window->currentEvents.size(); ++i)
            if (window->currentEvents[i].title == title) return i;
        return -1;
    }
    void select(const QString& title) { window->SelectEventRow(indexOf(title)); }
    // Titles in the order of currentEvents, which the tests compare against sorted lists such as
    // Extra, Party, Party2.
    QStringList titles() const {
        QStringList out;
        for (const CEventInfo& e : window->currentEvents) out << e.title;
        return out;
    }

    // The modal seam: each dialog is answered by the function the test set for its kind.
    int onModal(QDialog& d) {
        // The answer is taken first and returned unchanged as the result the window sees for the
        // dialog.
        const int result = answer(d);
        modalTitles << d.windowTitle();  // as set when the dialog opened
        return result;
    }
    // Clone dialogs are matched before edit dialogs; with no answer function set, either returns
    // 0, which is QDialog::Rejected. Any other unmatched dialog kind is rejected.
    int answer(QDialog& d) {
        if (auto* clone = dynamic_cast<CCloneEventDialog*>(&d)) return cloneAnswer ? cloneAnswer(*clone) : 0;
        if (auto* edit = dynamic_cast<CEventDialog*>(&d)) return editAnswer ? editAnswer(*edit) : 0;
        // A manifest dialog is really run: shown, waited on until it is no longer busy so its
        // files are on disk before the window goes on, hidden, and counted as accepted.
        if (auto* manifests = dynamic_cast<CManifestDialog*>(&d)) {
            manifests->show();
            waitUntil([&] { return !manifests->isBusy(); });
            manifests->hide();
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    }

    // QTemporaryDir removes the folder with all its contents when the fixture is destroyed; SetUp
    // checks isValid() first.
    QTemporaryDir scratch;
    QString root;
    // Collects the message boxes the window shows; tests read them through texts() and shown() and
    // script replies with answer().
    ScriptedMessageBoxes boxes;
    // Owned here so open() can replace the window and TearDown can destroy it before the hooks are
    // cleared.
    std::unique_ptr<CTamselEditorDlg> window;
    // Window title of each dialog routed through the seam, in the order they opened.
    QStringList modalTitles;
    // Set per test; left empty, the matching dialog is rejected.
    std::function<int(CCloneEventDialog&)> cloneAnswer;
    std::function<int(CEventDialog&)> editAnswer;
};

// Backslashes come back as forward slashes in the parent, a doubled slash before the file name
// still yields the folder, and a file right under "/" yields an empty name and parent.
TEST(LifecycleSplit, EventInfoPathGivesFolderNameAndParent) {
    struct Case {
        QString path, name, parent;
    } cases[] = {
        {"/data/events/Party/event_info.xml", "Party", "/data/events/"},
        {"C:\\Events\\Gala\\event_info.xml", "Gala", "C:/Events/"},
        {"/data/events/Party//event_info.xml", "Party", "/data/events/"},
        {"/event_info.xml", "", ""},
    };
    for (const Case& c : cases) {
        QString name, parent;
        CTamselEditorDlg::SplitEventInfoPath(c.path, name, parent);
        // The path is streamed so that a failure names its case.
        EXPECT_EQ(name, c.name) << c.path.toStdString();
        EXPECT_EQ(parent, c.parent) << c.path.toStdString();
    }
}

// ---- import --------------------------------------------------------------------------------

TEST_F(LifecycleWindow, ImportFromTheRootRenamesADuplicateTitle) {
    // The second event's folder is named differently from its title, so a clash with the folder
    // name and one with the title can be told apart.
    open({{"Party", "Party"}, {"Extra", "ExtraFolder"}});
    // " party " differs from the listed "Party" only in spaces and case, so it counts as taken;
    // the import then uses the folder name, Party2.
    writeEventInfo(root, "Party2", " party ");
    // Overwrites Extra's description with a title that clashes with "Party" by case only.
    writeEventInfo(root, "Extra", "PARTY");

    // A description already inside the root is imported in place: no copy dialog and no box.
    window->ImportEvent(root + "Party2/event_info.xml");
    EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(titles(), QStringList({"Extra", "Party", "Party2"}));
    EXPECT_EQ(window->GetSelectedEventIndex(), indexOf("Party2"));
    // The list stores the reference relative to the root, as folder/event_info.xml.
    EXPECT_TRUE(readFile(root + "events.xml").contains("<event_info>Party2/event_info.xml</event_info>"));

    // The folder's own name is a listed title: " (copy)" instead.
    window->ImportEvent(root + "Extra/event_info.xml");
    // PARTY clashes with Party by case, and the folder name Extra with a listed title, so the
    // suffix goes onto the description's title.
    EXPECT_TRUE(titles().contains("PARTY (copy)"));
    // Each import saves events.xml, so afterwards the list does not count as modified.
    EXPECT_FALSE(window->IsEventListModified());
}

TEST_F(LifecycleWindow, ImportOfAListedFolderInAnotherCaseIsRefused) {
    open({{"Party", "Party"}});
    // The folder "party" differs from the listed "Party" only in case; the refusal names the
    // listed title and the list stays as it was.
    window->ImportEvent(root + "party/event_info.xml");
    EXPECT_EQ(boxes.texts(), QStringList({"ERROR: this event is already in the event list:\nParty"}));
    EXPECT_EQ(titles(), QStringList({"Party"}));
}

TEST_F(LifecycleWindow, TheImportFileMustBeNamedEventInfoXmlExactly) {
    open({{"Party", "Party"}});
    writeEventInfo(root, "Other", "Other");
    // Only the case of the file name changes, so folder and content stay valid and the refusal
    // comes from the name alone.
    QFile::rename(root + "Other/event_info.xml", root + "Other/Event_info.xml");
    // The hook answers for the file dialog and checks the title it is asked with.
    SetFileDialogHook([&](const FileDialogRequest& r) {
        EXPECT_EQ(r.title, "Select an event to import");
        return root + "Other/Event_info.xml";
    });
    // OnImportEvent goes through the file dialog, where the other tests give ImportEvent the path
    // directly.
    window->OnImportEvent();
    EXPECT_EQ(boxes.texts(), QStringList({"ERROR: please select an event_info.xml file to import"}));
    EXPECT_EQ(titles(), QStringList({"Party"}));
}

TEST_F(LifecycleWindow, ImportFromOutsideCopiesTheEventIn) {
    open({{"Party", "Party"}});
    // A folder beside the root, not under it, so the import has to copy.
    const QString usb = scratch.filePath("usb") + "/";
    writeEventInfo(usb, "Gala", "Gala", "night");
    // A file in a subfolder, to show that the copy takes the folder's whole tree.
    writeFile(usb + "Gala/portrait/settings.xml", "s");
    // The dialog is driven by hand: initialised, checked to be in Import mode, then its clone
    // button pressed and the copy waited on to the end.
    cloneAnswer = [](CCloneEventDialog& dlg) {
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.mode, int(CCloneEventDialog::Import));
        return runCopyToEnd(dlg, dlg.cloneButton());
    };
    window->ImportEvent(usb + "Gala/event_info.xml");
    // One dialog only: the import copy.
    EXPECT_EQ(modalTitles, QStringList({"Import Event"}));
    EXPECT_EQ(titles(), QStringList({"Gala", "Party"}));
    EXPECT_TRUE(QFileInfo::exists(root + "Gala/portrait/settings.xml"));
    EXPECT_TRUE(readFile(root + "events.xml").contains("<event_info>Gala/event_info.xml</event_info>"));
    EXPECT_FALSE(window->IsEventListModified());
}

// The copy is made to fail midway; the event must not be listed and events.xml must stay byte for
// byte the same.
TEST_F(LifecycleWindow, AFailedImportAddsNothing) {
    open({{"Party", "Party"}});
    const QByteArray before = readFile(root + "events.xml");
    const QString usb = scratch.filePath("usb") + "/";
    writeEventInfo(usb, "Gala", "Gala");
    writeFile(usb + "Gala/a.txt", "a");
    cloneAnswer = [&](CCloneEventDialog& dlg) {
        dlg.OnInitDialog();
        // Called with each status line of the copy worker; when it reports a.txt, a file of that
        // name is put in the target first, so the copy meets a file in its way.
        dlg.workerStatusHook = [&](const QString& s) {
            if (s == "Copying: Gala/a.txt") writeFile(root + "Gala/a.txt", "in the way");
        };
        return runCopyToEnd(dlg, dlg.cloneButton());
    };
    window->ImportEvent(usb + "Gala/event_info.xml");
    EXPECT_EQ(titles(), QStringList({"Party"}));
    EXPECT_EQ(readFile(root + "events.xml"), before);
}

// ---- edit ----------------------------------------------------------------------------------

TEST_F(LifecycleWindow, EditingWithoutChangesWritesNothing) {
    // Pressing OK with nothing changed must leave both the description and the list byte for byte
    // as they were.
    open({{"Party", "Party"}});
    const QByteArray info = readFile(root + "Party/event_info.xml");
    const QByteArray list = readFile(root + "events.xml");
    // The seam replaces running the dialog, so the answer calls OnInitDialog itself to fill the
    // fields before OK.
    editAnswer = [](CEventDialog& dlg) {
        dlg.OnInitDialog();
        dlg.OnOK();
        return dlg.result();
    };
    select("Party");
    window->OnEditEvent();
    // The edit dialog's title carries the full path of the description it edits.
    EXPECT_EQ(modalTitles, QStringList({"Edit Event - " + root + "Party/event_info.xml"}));
    EXPECT_EQ(readFile(root + "Party/event_info.xml"), info);
    EXPECT_EQ(readFile(root + "events.xml"), list);
}

TEST_F(LifecycleWindow, EditingSavesTheDescriptionAndKeepsOnlyTheReferenceInTheList) {
    // The profile's settings file must exist under the event folder.
    writeSettings(root + "Party/portrait/settings.xml");
    // One profile, id 1, with no landscape path and a portrait path relative to the event folder.
    writeEventInfo(root, "Party", "Party", "", {{1, "", "portrait/settings.xml"}});
    open({{"Party", "Party"}, {"Gala", "Gala"}});
    editAnswer = [](CEventDialog& dlg) {
        dlg.OnInitDialog();
        dlg.nameEdit()->setText("Birthday");
        dlg.passwordEdit()->setText("pw");
        dlg.OnOK();
        return dlg.result();
    };
    select("Party");
    window->OnEditEvent();
    EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().join("|").toStdString();
    // Read back from disk: the new title, the profile and a password all stay in event_info.xml.
    const CEventInfo saved = readEventInfo(root, "Party");
    EXPECT_EQ(saved.title, "Birthday");
    EXPECT_EQ(saved.profiles.size(), 1);
    EXPECT_FALSE(saved.password.isEmpty());
    // The in-memory list entry holds neither profiles nor password, while events.xml carries the
    // new title.
    const CEventInfo& entry = window->currentEvents[indexOf("Birthday")];
    EXPECT_TRUE(entry.profiles.isEmpty());
    EXPECT_TRUE(entry.password.isEmpty());
    EXPECT_TRUE(readFile(root + "events.xml").contains("<title>Birthday</title>"));
    EXPECT_FALSE(window->IsEventListModified());
}

TEST_F(LifecycleWindow, EditingAnOldBetaStyleEventMovesItIntoItsFolder) {
    // The settings file already lies under Gala, where the inline profile path points.
    writeSettings(root + "Gala/landscape/settings.xml");
    // An inline event: no folder name, and a profile path that starts at the root with the event's
    // folder.
    const QString beta =
        "<event id=\"y\"><title>Gala</title><description/><eventVonuGalleryId/><password/><passwordHint/>"
        "<profiles default=\"1\" initial=\"0\"><profile id=\"1\"><landscape>Gala/landscape/settings.xml</landscape>"
        "<portrait/></profile></profiles><prizeMode>false</prizeMode><prizes/></event>";
    // An empty folder makes open() write no description, so the entry stays inline.
    open({{"Gala", "", beta}});
    ASSERT_TRUE(window->currentEvents[0].isOldBetaStyle);
    editAnswer = [](CEventDialog& dlg) {
        dlg.OnInitDialog();
        // Opening the dialog already strips the Gala/ prefix, leaving the path relative to the
        // event folder.
        EXPECT_EQ(dlg.rows[0].landscape, "landscape/settings.xml");
        dlg.OnOK();
        return dlg.result();
    };
    select("Gala");
    window->OnEditEvent();
    EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().join("|").toStdString();
    // After OK the event has its folder, Gala, with its own description; the entry is no longer
    // inline and the list refers to it.
    const CEventInfo saved = readEventInfo(root, "Gala");
    ASSERT_EQ(saved.profiles.size(), 1);
    EXPECT_EQ(saved.profiles[0].landscape, "landscape/settings.xml");
    EXPECT_FALSE(window->currentEvents[0].isOldBetaStyle);
    EXPECT_EQ(window->currentEvents[0].folderName, "Gala");
    EXPECT_TRUE(readFile(root + "events.xml").contains("<event_info>Gala/event_info.xml</event_info>"));
}

TEST_F(LifecycleWindow, AnOldBetaStyleEventWithoutProfilesStaysInTheListAndWritesNoFile) {
    // An inline event with no profiles gives no folder to move into.
    const QString beta = "<event id=\"y\"><title>Old</title><description/><profiles/><prizes/></event>";
    open({{"Old", "", beta}});
    editAnswer = [](CEventDialog& dlg) {
        dlg.OnInitDialog();
        dlg.descriptionEdit()->setText("kept");
        dlg.OnOK();
        return dlg.result();
    };
    select("Old");
    window->OnEditEvent();
    // With an empty folder name a description would land straight in the root; none is written
    // there.
    EXPECT_FALSE(QFileInfo::exists(root + "event_info.xml"));
    EXPECT_TRUE(window->currentEvents[0].isOldBetaStyle);
    // The change is kept in the inline entry of events.xml instead.
    EXPECT_TRUE(readFile(root + "events.xml").contains("<description>kept</description>"));
}

TEST_F(LifecycleWindow, AnUnreadableDescriptionIsReportedAndTheDialogStillOpens) {
    open({{"Party", "Party"}});
    // Broken after open(), so loading the list was not affected.
    writeFile(root + "Party/event_info.xml", "<broken");
    bool opened = false;
    editAnswer = [&](CEventDialog& dlg) {
        opened = true;
        dlg.OnInitDialog();
        // The name field is filled from the list entry even though the file could not be read.
        EXPECT_EQ(dlg.nameEdit()->text(), "Party");
        return int(QDialog::Rejected);
    };
    select("Party");
    window->OnEditEvent();
    EXPECT_EQ(boxes.texts(), QStringList({"Error loading XML file:\n" + root + "Party/event_info.xml"}));
    EXPECT_TRUE(opened);
    // Rejecting the dialog leaves the broken file as it was.
    EXPECT_EQ(readFile(root + "Party/event_info.xml"), "<broken");
}

// An event folder that leads out of the events root (a ".." name, or a link to a folder
// elsewhere) is never opened for editing: the description there is neither read nor written.
TEST_F(LifecycleWindow, EditRefusesAnEventFolderOutsideTheRoot) {
    const QString elsewhere = scratch.filePath("elsewhere");
    writeEventInfo(elsewhere + "/", "Gala", "Gala");
    // A link inside the root whose target lies outside it.
    ASSERT_TRUE(QFile::link(elsewhere + "/Gala", root + "Linked"));
    const QByteArray before = readFile(elsewhere + "/Gala/event_info.xml");
    // Each spelling gets a fresh window from open(); the folder name is changed in memory only,
    // and RefillEventList brings the rows up to date before the row is selected.
    for (const QString folder : {"Linked", "../elsewhere/Gala"}) {
        open({{"Party", "Party"}});
        window->currentEvents[0].folderName = folder;
        window->RefillEventList();
        bool opened = false;
        // Had the dialog opened, it would rename the event and save; the unchanged description
        // outside shows nothing was written there.
        editAnswer = [&](CEventDialog& dlg) {
            opened = true;
            dlg.OnInitDialog();
            dlg.nameEdit()->setText("Changed");
            dlg.OnOK();
            return dlg.result();
        };
        select("Party");
        window->OnEditEvent();
        EXPECT_EQ(boxes.texts(), QStringList({"ERROR: the event folder lies outside the events folder:\n" + folder}))
            << folder.toStdString();
        EXPECT_FALSE(opened) << folder.toStdString();
        EXPECT_EQ(readFile(elsewhere + "/Gala/event_info.xml"), before) << folder.toStdString();
    }
}

TEST_F(LifecycleWindow, EditWithTheEventsFolderGoneStillOpensTheDialog) {
    // The whole root goes after loading, so the window still lists Party.
    open({{"Party", "Party"}});
    ASSERT_TRUE(QDir(root).removeRecursively());
    bool opened = false;
    editAnswer = [&](CEventDialog&) {
        opened = true;
        return int(QDialog::Rejected);
    };
    select("Party");
    window->OnEditEvent();
    EXPECT_TRUE(opened);
    // One box reports the problem, and it is not the outside-the-root refusal: a missing folder is
    // not taken for one outside.
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_FALSE(boxes.texts()[0].contains("outside"));
}

// ---- clone ---------------------------------------------------------------------------------

TEST_F(LifecycleWindow, CloneAddsTheCopyAndRefusesOldBetaStyleEvents) {
    // Inline, so it has no folder to clone.
    const QString beta = "<event id=\"y\"><title>Old</title><description/><profiles/><prizes/></event>";
    open({{"Party", "Party"}, {"Old", "", beta}});
    cloneAnswer = [](CCloneEventDialog& dlg) {
        dlg.OnInitDialog();
        return runCopyToEnd(dlg, dlg.cloneButton());
    };
    select("Party");
    window->OnCloneEvent();
    // The copy takes the suffixed title and a folder of the same name, and becomes the selected
    // row.
    EXPECT_EQ(titles(), QStringList({"Old", "Party", "Party (copy)"}));
    EXPECT_EQ(window->GetSelectedEventIndex(), indexOf("Party (copy)"));
    EXPECT_TRUE(QFileInfo::exists(root + "Party (copy)/event_info.xml"));

    // The old beta style event is refused before any dialog, with a message that asks for an edit
    // first.
    select("Old");
    window->OnCloneEvent();
    EXPECT_EQ(boxes.texts(), QStringList({"ERROR: Old beta style event.\nPlease edit and save the event to "
                                          "update it before cloning"}));
}

TEST_F(LifecycleWindow, CloneOfAFolderOutsideTheRootIsRefused) {
    open({{"Party", "Party"}});
    // Changed in memory only; the refusal comes before any dialog, so no title is recorded.
    window->currentEvents[0].folderName = "../elsewhere";
    window->RefillEventList();
    select("Party");
    window->OnCloneEvent();
    EXPECT_EQ(boxes.texts(), QStringList({"ERROR: the event folder lies outside the events folder:\n../elsewhere"}));
    EXPECT_TRUE(modalTitles.isEmpty());
}

// ---- manifests -----------------------------------------------------------------------------

TEST_F(LifecycleWindow, RegenerateWritesAManifestPerProfileFolder) {
    // Each profile folder needs a settings file for its manifest.
    writeSettings(root + "Party/portrait/settings.xml");
    writeSettings(root + "Party/landscape/settings.xml");
    writeEventInfo(root, "Party", "Party", "", {{1, "landscape/settings.xml", "portrait/settings.xml"}});
    // Empty has a description but no profiles.
    writeEventInfo(root, "Empty", "Empty");
    open({{"Party", "Party"}, {"Empty", "Empty"}});
    select("Party");
    // The seam runs the manifest dialog to its end before this returns.
    window->OnRegenerateManifests();
    EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(QFileInfo::exists(root + "Party/portrait/manifest.xml"));
    EXPECT_TRUE(QFileInfo::exists(root + "Party/landscape/manifest.xml"));
    select("Empty");
    window->OnRegenerateManifests();
    EXPECT_EQ(boxes.texts(), QStringList({"Error: the event does not have any profiles"}));
}

TEST_F(LifecycleWindow, RegenerateWritesNoManifestThroughALinkedEventFolder) {
    const QString elsewhere = scratch.filePath("elsewhere") + "/";
    writeSettings(elsewhere + "Gala/portrait/settings.xml");
    writeEventInfo(elsewhere, "Gala", "Gala", "", {{1, "", "portrait/settings.xml"}});
    // Linked, inside the root, leads to Gala outside it, which has a valid profile.
    ASSERT_TRUE(QFile::link(elsewhere + "Gala", root + "Linked"));
    open({{"Party", "Party"}});
    window->currentEvents[0].folderName = "Linked";
    window->RefillEventList();
    select("Party");
    window->OnRegenerateManifests();
    EXPECT_EQ(boxes.texts(), QStringList({"ERROR: the event folder lies outside the events folder:\nLinked"}));
    EXPECT_TRUE(modalTitles.isEmpty());
    // No manifest is written at the link's target.
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "Gala/portrait/manifest.xml"));
}

TEST_F(LifecycleWindow, RegenerateWritesNoManifestThroughALinkedProfileFolder) {
    const QString elsewhere = scratch.filePath("elsewhere") + "/";
    writeSettings(elsewhere + "portrait/settings.xml");
    writeSettings(root + "Party/landscape/settings.xml");
    writeEventInfo(root, "Party", "Party", "", {{1, "landscape/settings.xml", "portrait/settings.xml"}});
    // The event folder lies inside the root, but its portrait folder is a link to outside; the
    // landscape folder is real.
    ASSERT_TRUE(QFile::link(elsewhere + "portrait", root + "Party/portrait"));
    open({{"Party", "Party"}});
    select("Party");
    window->OnRegenerateManifests();
    EXPECT_EQ(boxes.texts(),
              QStringList({"ERROR: profile path leads outside the event folder: portrait/settings.xml"}));
    // The refusal names the profile path as the description holds it, and nothing is written at
    // the link's target.
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "portrait/manifest.xml"));
}

TEST_F(LifecycleWindow, RegenerateRefusesOldBetaStyleEventsAndMissingDescriptions) {
    const QString beta = "<event id=\"y\"><title>Old</title><description/><profiles/><prizes/></event>";
    open({{"Party", "Party"}, {"Old", "", beta}});
    // Party loses its description on disk, while Old never had one.
    QFile::remove(root + "Party/event_info.xml");
    const QString text =
        "ERROR: Old beta style event.\nPlease edit and save the event to update it before regenerating the manifests";
    select("Old");
    window->OnRegenerateManifests();
    select("Party");
    window->OnRegenerateManifests();
    // Both refusals use the same old beta style text, so a missing description is reported like an
    // inline event.
    EXPECT_EQ(boxes.texts(), QStringList({text, text}));
}

// ---- remove and delete ---------------------------------------------------------------------

TEST_F(LifecycleWindow, RemoveTakesTheEventOffTheListOnly) {
    open({{"Party", "Party"}, {"Gala", "Gala"}});
    select("Party");
    // Yes goes to the one confirmation.
    boxes.answer(MbAnswer::Yes);
    window->OnRemoveEvent();
    EXPECT_EQ(boxes.texts(), QStringList({"Are you sure you want to remove event 'Party'?\n\nNote: this will remove "
                                          "the event from the list of events but doesn't delete any files."}));
    EXPECT_EQ(titles(), QStringList({"Gala"}));
    // The files stay; only the list and events.xml lose the event.
    EXPECT_TRUE(QFileInfo::exists(root + "Party/event_info.xml"));
    EXPECT_FALSE(readFile(root + "events.xml").contains("Party"));
}

TEST_F(LifecycleWindow, DeleteMovesTheFolderToTheTrash) {
    open({{"Party", "Party"}, {"Gala", "Gala"}});
    select("Party");
    // Yes goes to the one confirmation, which names the folder to be deleted.
    boxes.answer(MbAnswer::Yes);
    window->OnDeleteEvent();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0],
              "Are you sure you want to delete event 'Party' and all its files?\n\nFolder to be "
              "deleted:\n" +
                  root + "Party");
    // The folder is gone from the root while Gala's stays.
    EXPECT_FALSE(QFileInfo::exists(root + "Party"));
    EXPECT_EQ(titles(), QStringList({"Gala"}));
    EXPECT_FALSE(readFile(root + "events.xml").contains("Party"));
    EXPECT_TRUE(QFileInfo::exists(root + "Gala/event_info.xml"));
    // In the user's trash, from where it can be restored.
    const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Trash";
    // Under XDG_DATA_HOME/Trash, files/ holds the folder and info/ its .trashinfo record, as in
    // the freedesktop.org trash layout.
    EXPECT_TRUE(QFileInfo::exists(trash + "/files/Party/event_info.xml"));
    EXPECT_TRUE(readFile(trash + "/info/Party.trashinfo").startsWith("[Trash Info]\nPath="));
}

// Without a trash that can be made (the data folder is a file), the folder stays where it is
// and the error names it; the event is off the list all the same.
TEST_F(LifecycleWindow, DeleteWithoutAUsableTrashKeepsTheFolder) {
    // Restored right after the delete, so later tests see the usual data folder.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // A plain file where a folder is needed makes blocked/share, and any trash inside it,
    // impossible to create.
    writeFile(scratch.filePath("blocked"), "a file, not a folder");
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath("blocked/share")));
    open({{"Party", "Party"}, {"Gala", "Gala"}});
    select("Party");
    boxes.answer(MbAnswer::Yes);
    window->OnDeleteEvent();
    qputenv("XDG_DATA_HOME", savedData);
    // Two boxes: the confirmation, then the error naming the folder.
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_EQ(boxes.texts()[1], "Error deleting folder:\n" + root + "Party");
    EXPECT_TRUE(QFileInfo::exists(root + "Party/event_info.xml"));
    // No files or info folder appears in the working directory either, so no trash was made there.
    EXPECT_EQ(QDir(QDir::currentPath()).entryList({"files", "info"}, QDir::Dirs), QStringList());
    // The event leaves the list even though its folder stays.
    EXPECT_EQ(titles(), QStringList({"Gala"}));
}

TEST_F(LifecycleWindow, DeleteNeverTouchesTheRootOrAnythingOutsideIt) {
    const QString beta = "<event id=\"y\"><title>Old</title><description/><profiles/><prizes/></event>";
    open({{"Party", "Party"}, {"Old", "", beta}});
    writeFile(scratch.filePath("precious/keep.txt"), "keep");
    // A link in the root to a folder outside, holding a file that must survive.
    QFile::link(scratch.filePath("precious"), root + "Linked");

    // Old is inline: refused as old beta style.
    select("Old");
    window->OnDeleteEvent();
    // Then a relative path out of the root, then the link; each refused with the folder name as
    // given.
    window->currentEvents[indexOf("Party")].folderName = "../precious";
    window->RefillEventList();
    select("Party");
    window->OnDeleteEvent();
    window->currentEvents[indexOf("Party")].folderName = "Linked";
    window->RefillEventList();
    select("Party");
    window->OnDeleteEvent();

    ASSERT_EQ(boxes.texts().size(), 3);
    EXPECT_TRUE(boxes.texts()[0].startsWith("ERROR: Old beta style event.\n"));
    EXPECT_EQ(boxes.texts()[1], "ERROR: the event folder lies outside the events folder:\n../precious");
    EXPECT_EQ(boxes.texts()[2], "ERROR: the event folder lies outside the events folder:\nLinked");
    // Nothing outside was touched, events.xml is still there and both events stay listed.
    EXPECT_TRUE(QFileInfo::exists(scratch.filePath("precious/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(root + "events.xml"));
    EXPECT_EQ(window->currentEvents.size(), 2);
}

// Folder names that name the events root itself in another spelling are refused as well.
TEST_F(LifecycleWindow, DeleteRefusesFolderNamesThatNameTheRoot) {
    // Each name resolves to the root itself, e.g. root + "Party/.." leads back to root; each runs
    // on a fresh window with Yes scripted, so only the refusal can stop the delete.
    for (const QString name : {".", "./", "Party/..", "/", "./.", "Party/../."}) {
        open({{"Party", "Party"}, {"Gala", "Gala"}});
        window->currentEvents[indexOf("Party")].folderName = name;
        window->RefillEventList();
        select("Party");
        boxes.answer(MbAnswer::Yes);
        window->OnDeleteEvent();
        EXPECT_EQ(boxes.texts(), QStringList({"ERROR: the event folder lies outside the events folder:\n" + name}))
            << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(root + "events.xml")) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(root + "Gala/event_info.xml")) << name.toStdString();
        EXPECT_EQ(window->currentEvents.size(), 2) << name.toStdString();
        if (!QFileInfo::exists(root + "events.xml")) return;  // the root is gone: nothing more to learn
    }
}

}  // namespace
