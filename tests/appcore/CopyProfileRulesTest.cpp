// The rules of the Copy Profile dialog: information text, suggestion and input checks.
#include "editor/appcore/CopyProfile.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// The information text drops the leading folders both paths share. Here only "/data" is common, so
// the source shows as Other/Party/portrait/settings.xml and the destination as Events/Party.
TEST(CopyProfileRules, InformationTextDropsTheCommonLeadingFolders) {
    EXPECT_EQ(copyProfileInfoText("/data/Other/Party/portrait/settings.xml", "/data/Events/Party"),
              "Copy profile: Other/Party/portrait/settings.xml\nto: Events/Party");
    // When the destination is an ancestor of the source, "/a" is the deepest shared folder, so "b"
    // is kept on both lines.
    EXPECT_EQ(copyProfileInfoText("/a/b/c/settings.xml", "/a/b"), "Copy profile: b/c/settings.xml\nto: b");
    // A folder name that only begins like the other one is not shared.
    EXPECT_EQ(copyProfileInfoText("/data/Party2/settings.xml", "/data/Party"),
              "Copy profile: Party2/settings.xml\nto: Party");
}

TEST(CopyProfileRules, SuggestsTheSourceFolderNameWhenFree) {
    QTemporaryDir tmp;
    const QString event = tmp.path() + "/Events/Party";
    ASSERT_TRUE(QDir().mkpath(event));
    EXPECT_EQ(copyProfileSuggestion(tmp.path() + "/Other/portrait/settings.xml", event), "portrait");
    // The folder name is suggested without its dotted ending, so "portrait.v2" still suggests
    // "portrait".
    EXPECT_EQ(copyProfileSuggestion(tmp.path() + "/Other/portrait.v2/settings.xml", event), "portrait");
    ASSERT_TRUE(QDir().mkpath(event + "/portrait"));
    // Once the event folder holds a "portrait" subfolder, the name is taken and the suggestion is
    // empty rather than some other variant.
    EXPECT_EQ(copyProfileSuggestion(tmp.path() + "/Other/portrait/settings.xml", event), "");
    EXPECT_EQ(copyProfileSourceFolder("/x/y/settings.xml"), "/x/y");
}

TEST(CopyProfileRules, ChecksInOrderAndListsVisibleSubfolders) {
    QTemporaryDir tmp;
    const QString event = tmp.path() + "/Party";
    ASSERT_TRUE(QDir().mkpath(event + "/portrait"));
    ASSERT_TRUE(QDir().mkpath(event + "/landscape"));
    // ".cache" and the file event_info.xml are set up so that the error below shows they are not
    // listed: only visible subfolders appear.
    ASSERT_TRUE(QDir().mkpath(event + "/.cache"));
    ASSERT_TRUE(test::writeFile(event + "/event_info.xml", "x"));

    // The checks stop at the first rule that fails: blank after trimming, then forbidden
    // characters, then "." or "..", then an existing folder.
    EXPECT_EQ(checkCopyProfileInput("  ", event), "Please enter the subfolder name for the copied profile");
    EXPECT_EQ(checkCopyProfileInput("a/b", event),
              "Destination subfolder can't contain any of the following characters:\n\\ / : * ? < > \" |");
    EXPECT_EQ(checkCopyProfileInput("..", event), "Destination subfolder can't be \".\" or \"..\"");
    // The name is trimmed before the existence check, and the existing subfolders are listed in
    // name order, landscape before portrait.
    EXPECT_EQ(checkCopyProfileInput(" portrait ", event),
              "ERROR: Destination subfolder 'portrait'already exists\n\nThe event folder already contains "
              "the folowing subfolders:\nlandscape, portrait");
    EXPECT_EQ(checkCopyProfileInput("portrait2", event), "");
    // The copied settings keep their file name and land directly in the destination folder.
    EXPECT_EQ(copiedSettingsPath("/o/portrait/settings.xml", event + "/portrait2"), event + "/portrait2/settings.xml");
}

}  // namespace
