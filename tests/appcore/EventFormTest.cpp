// What the "Event" dialog edits, without the dialog: the checks of OK in their order, the store
// into the event, and the settings files of its profiles.
#include "editor/appcore/EventForm.h"

#include "common/Cipher.h"
#include "tests/appcore/EventFolders.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::editor::lifecycle_test;
using tamsel::test::writeFile;

namespace {

// The alias gives these tests their own suite name while they reuse the Party folder with its
// portrait and landscape profiles.
class EventForm : public EventFolderFixture {};

// ---- OK checks -----------------------------------------------------------------------------

TEST_F(EventForm, OkChecksInTheirOrder) {
    EventDialogFields f;
    // Rows are indexed from 0 while messages number profiles from 1, so rows[3] is "Profile 4".
    f.rows[0].landscape = "landscape/settings.xml";
    f.rows[3].landscape = "landscape4/settings.xml";  // missing
    // defaultProfile counts from 1 (1 is rows[0]). An initialProfile of 0 passes with no row
    // behind it, as seen further down.
    f.defaultProfile = 3;                             // row 3 empty
    f.initialProfile = 5;                             // row 5 empty
    f.name = "  ";
    const CEventInfo before = event;

    // The missing settings file is reported before the default and initial profile checks, with
    // its path resolved against the event folder.
    EXPECT_EQ(checkEventDialogOk(f, &titles, event),
              "ERROR: Profile 4 landscape\nsettings file not found: " + folder + "/landscape4/settings.xml");
    f.rows[3].landscape.clear();
    EXPECT_EQ(checkEventDialogOk(f, &titles, event), "Error no profile defined for default profile");
    f.defaultProfile = 1;
    EXPECT_EQ(checkEventDialogOk(f, &titles, event), "Error no profile defined for initial profile");
    f.initialProfile = 0;
    EXPECT_EQ(checkEventDialogOk(f, &titles, event), "Please enter an event name");
    f.name = " Gala ";
    // " Gala " is trimmed and then matches another listed title, so it is refused.
    EXPECT_EQ(checkEventDialogOk(f, &titles, event), "Please choose unique event name");
    EXPECT_TRUE(event.IsEqual(before));  // nothing stored while refused
    f.name = "GALA";                     // differs from a listed title only in case
    // Only an exact match counts as taken, so "GALA" passes, and a passing check writes the fields
    // into the event.
    EXPECT_EQ(checkEventDialogOk(f, &titles, event), "");
    EXPECT_EQ(event.title, "GALA");
}

// "Party" is listed, but it is this event's own title, so it is no clash.
TEST_F(EventForm, KeepingItsOwnTitleIsAccepted) {
    EventDialogFields f;
    f.name = "Party";
    EXPECT_EQ(checkEventDialogOk(f, &titles, event), "");
}

// Each row path is refused for its own reason. "linked" is a symbolic link to a folder outside the
// event, so a path through it counts as leading outside even though its text stays inside.
TEST_F(EventForm, RowPathReasons) {
    writeFile(folder + "/broken/settings.xml", "<not xml");
    writeFile(folder + "/other/settings.xml", "<tamsel_didav/>");
    QDir().mkpath(tmp.path() + "/elsewhere");
    writeSettings(tmp.path() + "/elsewhere/settings.xml");
    QFile::link(tmp.path() + "/elsewhere", folder + "/linked");
    struct Case {
        int row;
        bool landscape;
        QString path;
        QString message;
    } cases[] = {
        {2, false, "../Other/settings.xml",
         "ERROR: Profile 2 portrait\nprofile path leads outside the event folder: ../Other/settings.xml"},
        {7, true, "/etc/settings.xml",
         "ERROR: Profile 7 landscape\nprofile path leads outside the event folder: /etc/settings.xml"},
        {3, true, "linked/settings.xml",
         "ERROR: Profile 3 landscape\nprofile path leads outside the event folder: linked/settings.xml"},
        {1, true, "   ", "ERROR: Profile 1 landscape\nsettings file not found: " + folder + "/   "},
        {30, false, "broken/settings.xml",
         "ERROR: Profile 30 portrait\nsettings file is not a valid XML file: " + folder + "/broken/settings.xml"},
        {4, true, "other/settings.xml", "ERROR: Profile 4 landscape\nXML file is not a photo booth settings file"},
    };
    // A blank path of spaces is not trimmed to nothing; it is resolved as a file name and reported
    // not found. Row 30 is also accepted as an index.
    for (const Case& c : cases) {
        EventDialogFields f;
        f.name = "Party";
        (c.landscape ? f.rows[size_t(c.row - 1)].landscape : f.rows[size_t(c.row - 1)].portrait) = c.path;
        EXPECT_EQ(checkEventDialogOk(f, &titles, event), c.message) << c.path.toStdString();
    }
}

TEST_F(EventForm, StoresTrimmedFieldsEncryptedPasswordAndRowsInOrder) {
    EventDialogFields f;
    f.name = " Party ";
    f.description = " desc ";
    f.galleryId = " g1 ";
    f.password = " secret ";
    f.passwordHint = " hint ";
    f.defaultProfile = 2;
    f.initialProfile = 0;
    // Backslashes in row paths are stored as forward slashes.
    f.rows[1].portrait = "portrait\\settings.xml";
    f.rows[4].landscape = "landscape\\settings.xml";
    ASSERT_EQ(checkEventDialogOk(f, &titles, event), "");
    EXPECT_EQ(event.title, "Party");
    EXPECT_EQ(event.description, "desc");
    // The gallery id is stored untrimmed, unlike the other text fields.
    EXPECT_EQ(event.eventVonuGalleryId, " g1 ");
    EXPECT_EQ(event.password, EncryptString("secret"));
    EXPECT_EQ(event.passwordHint, "hint");
    EXPECT_EQ(event.defaultProfile, 2);
    // Only rows with a path become profiles, in row order, each with the id row index + 1: rows[1]
    // gives id 2 and rows[4] gives id 5.
    ASSERT_EQ(event.profiles.size(), 2);
    EXPECT_EQ(event.profiles[0].id, 2);
    EXPECT_EQ(event.profiles[0].portrait, "portrait/settings.xml");
    EXPECT_EQ(event.profiles[0].landscape, "");
    EXPECT_EQ(event.profiles[1].id, 5);
    EXPECT_EQ(event.profiles[1].landscape, "landscape/settings.xml");

    // A blank password is trimmed to empty and then encrypted like any other.
    f.password = "   ";
    ASSERT_EQ(checkEventDialogOk(f, &titles, event), "");
    EXPECT_EQ(event.password, EncryptString(""));
}

TEST_F(EventForm, SharedProfileFoldersAreListedOncePerProfileAndOrientation) {
    CProfile a;
    a.id = 1;
    a.landscape = "landscape/settings.xml";
    a.portrait = "portrait/settings.xml";
    CProfile b = a;
    b.id = 2;
    event.profiles = {a, b};
    // Paths are listed per profile, landscape before portrait, and are not merged when two
    // profiles share folders.
    EXPECT_EQ(storedProfileSettingsPaths(event),
              QStringList({folder + "/landscape/settings.xml", folder + "/portrait/settings.xml",
                           folder + "/landscape/settings.xml", folder + "/portrait/settings.xml"}));
}

}  // namespace
