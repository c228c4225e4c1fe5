// Name suggestions and input checks of the clone and import dialog.
#include "editor/appcore/CloneEvent.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// One row of the suggestion table. foldersOnDisk are made under a fresh temporary root, and
// listedTitles stand for events that are already listed.
struct SuggestCase {
    const char* name;
    QString title;
    QString folder;
    QStringList foldersOnDisk;
    QStringList listedTitles;
    bool import;
    QString wantTitle;
    QString wantFolder;
};

// Each row is one test case. Its name comes from the row's name field.
class CloneNames : public ::testing::TestWithParam<SuggestCase> {};

TEST_P(CloneNames, SuggestsTitleAndFolder) {
    const SuggestCase& c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const QString& f : c.foldersOnDisk) ASSERT_TRUE(QDir(root.path()).mkpath(f));
    std::vector<ListedEventName> listed;
    // Each listed event gets the same text as its title and as its folder.
    for (const QString& t : c.listedTitles) listed.push_back({t, t});
    const CloneSuggestion s = suggestCloneNames(c.title, c.folder, root.path() + "/", listed, c.import);
    EXPECT_EQ(s.title, c.wantTitle);
    EXPECT_EQ(s.folder, c.wantFolder);
}

// Title and folder always share one number. In folder_copy_taken, "Party (copy)" exists on disk,
// so both become "(copy 2)". Title checks ignore case, so "party (copy)" blocks "Party (copy)". A
// "(copy N)" ending is stripped from the source name before counting, so "Party (copy 2)" suggests
// "Party (copy)". An import keeps its names unless the title or folder is taken.
const SuggestCase kSuggestCases[] = {
    {"free", "Party", "Party", {"Party"}, {"Party"}, false, "Party (copy)", "Party (copy)"},
    {"folder_copy_taken",
     "Party",
     "Party",
     {"Party", "Party (copy)"},
     {"Party"},
     false,
     "Party (copy 2)",
     "Party (copy 2)"},
    {"folder_copy_2_and_3_taken",
     "Party",
     "Party",
     {"Party (copy)", "Party (copy 2)", "Party (copy 3)"},
     {},
     false,
     "Party (copy 4)",
     "Party (copy 4)"},
    {"title_taken_other_case",
     "Party",
     "Party",
     {"Party"},
     {"Party", "party (copy)"},
     false,
     "Party (copy 2)",
     "Party (copy 2)"},
    {"source_is_a_copy",
     "Party (copy 2)",
     "Party (copy 2)",
     {"Party", "Party (copy 2)"},
     {"Party", "Party (copy 2)"},
     false,
     "Party (copy)",
     "Party (copy)"},
    {"copy_upper_case", "Party (COPY 5)", "Party (COPY 5)", {}, {}, false, "Party (copy)", "Party (copy)"},
    {"copy_at_start_kept", "(copy) Party", "(copy) Party", {}, {}, false, "(copy) Party (copy)", "(copy) Party (copy)"},
    {"title_and_folder_differ",
     " Gala ",
     "gala2024",
     {"gala2024 (copy)"},
     {},
     false,
     "Gala (copy 2)",
     "gala2024 (copy 2)"},
    {"import_free_keeps_names", "Party", "Party", {}, {"Other"}, true, "Party", "Party"},
    {"import_folder_taken", "Party", "Party", {"Party"}, {}, true, "Party (copy)", "Party (copy)"},
    {"import_title_taken", "Party", "Party", {}, {"PARTY"}, true, "Party (copy)", "Party (copy)"},
};

// The row name becomes part of the gtest test name, so it must hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, CloneNames, ::testing::ValuesIn(kSuggestCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CloneNamesRules, BaseName) {
    // Surrounding spaces are trimmed, and only a trailing copy suffix is removed. The suffix
    // matches in any case, with or without a space before the bracket.
    EXPECT_EQ(cloneBaseName("  Party (copy 2) "), "Party");
    EXPECT_EQ(cloneBaseName("Party(Copy)"), "Party");
    EXPECT_EQ(cloneBaseName("(copy) Party"), "(copy) Party");
    EXPECT_EQ(cloneBaseName("Party"), "Party");
    // Number 1 gives the bare "(copy)", and every later number is written out.
    EXPECT_EQ(cloneCandidate("A", 1), "A (copy)");
    EXPECT_EQ(cloneCandidate("A", 7), "A (copy 7)");
}

// A plain file with the candidate's name also blocks that name, not only a folder.
TEST(CloneNamesRules, AFileOfTheCandidateNameCountsAsTaken) {
    QTemporaryDir root;
    ASSERT_TRUE(test::writeFile(root.path() + "/Party (copy)", "x"));
    const CloneSuggestion s = suggestCloneNames("Party", "Party", root.path(), {}, false);
    EXPECT_EQ(s.folder, "Party (copy 2)");
}

// The checks of the Clone button, in their order.
TEST(CloneInputChecks, InOrder) {
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/";
    ASSERT_TRUE(QDir(tmp.path()).mkpath("Taken"));
    const std::vector<ListedEventName> listed = {{"Gala", "GalaFolder"}};
    const QString forbidden = "Destination folder can't contain any of the following characters:\n\\ / : * ? < > \" |";

    EXPECT_EQ(checkCloneInput("   ", "", root, listed), "Please enter the destination folder");
    for (const char* bad : {"a\\b", "a/b", "c:", "x*", "y?", "<", ">", "\"q\"", "p|q", "../up"})
        EXPECT_EQ(checkCloneInput(bad, "T", root, listed), forbidden) << bad;
    EXPECT_EQ(checkCloneInput("..", "T", root, listed), "Destination folder can't be \".\" or \"..\"");
    // The folder name is trimmed before the existence check, and the error shows the full path.
    EXPECT_EQ(checkCloneInput(" Taken ", "", root, listed),
              "Error: Destination folder already exists:\n" + root + "Taken");
    EXPECT_EQ(checkCloneInput("New", "  ", root, listed), "Please enter the destination event title");
    // The title is trimmed and compared without regard to case. The message gives the folder of
    // the event that holds the title, not its title.
    EXPECT_EQ(checkCloneInput("New", " gala ", root, listed),
              "There is already an event with this title:\n" + root + "GalaFolder");
    // An empty result means every check passed.
    EXPECT_EQ(checkCloneInput(" New ", " Fresh ", root, listed), "");
}

}  // namespace
