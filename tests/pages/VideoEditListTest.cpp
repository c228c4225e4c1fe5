// The video edit list's dialogs and its file (its texts, commands and checks: tests/pagescore).
#include "editor/model/ProgramVersion.h"
#include "editor/pages/QRProcessingDialogs.h"
#include "editor/pages/VideoEditListDialog.h"
#include "editor/pages/VideoSettingsDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/pagescore/VideoClips.h"
#include "tests/support/WidgetTestSupport.h"

#include <QPushButton>
#include <QTemporaryDir>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

// ---- the dialogs --------------------------------------------------------------------------------

class EditListDialog : public ::testing::Test {
protected:
    // Hooks are cleared after each test, so a later test never meets this test's clip dialog or
    // file answer.
    void TearDown() override {
        SetModalHook({});
        SetFileDialogHook({});
    }
    // The clip dialog answers: it takes the clip shown, sets start/end, and ends with OK.
    void clipDialogSets(double start, double end) {
        // The reference cast throws std::bad_cast if any other dialog opens. offered records the
        // clip as the dialog received it, before the new times are typed in.
        SetModalHook([this, start, end](QDialog& d) {
            auto& c = dynamic_cast<CVideoClipDialog&>(d);
            c.OnInitDialog();
            offered = c.clip();
            setControlText(c.table().control("startTime"), QString::number(start));
            setControlText(c.table().control("endTime"), QString::number(end));
            c.OnOK();
            return c.result();
        });
    }

    // copy is the settings every dialog edits, offered is the last clip shown by the clip dialog,
    // and boxes records and answers the message boxes.
    CPhotoboothSettings copy;
    CVideoEditListItem offered;
    ScriptedMessageBoxes boxes;
};

TEST_F(EditListDialog, Commands) {
    struct Case {
        const char* before;
        int selected;
        std::function<void(CVideoEditListDialog&)> command;
        const char* after;
        int selectedAfter;
    };
    using D = CVideoEditListDialog;
    // Each case gives the clips before, the selected row (-1 for none), the command, the clips
    // after and the row selected after. ToTop and ToBottom swap the selected clip with the first
    // or last one instead of shifting the rest, so moving D to the top of ABCD gives DBCA.
    // Commands with nothing selected, and Up on the first row, change nothing, and a delete leaves
    // no selection.
    const std::vector<Case> cases = {
        {"ABCD", 3, [](D& d) { d.OnMoveClip(ClipMove::ToTop); }, "DBCA", 0},
        {"ABCD", 0, [](D& d) { d.OnMoveClip(ClipMove::ToBottom); }, "DBCA", 3},
        {"ABCD", 1, [](D& d) { d.OnMoveClip(ClipMove::Up); }, "BACD", 0},
        {"ABCD", 1, [](D& d) { d.OnMoveClip(ClipMove::Down); }, "ACBD", 2},
        {"ABCD", 0, [](D& d) { d.OnMoveClip(ClipMove::Up); }, "ABCD", 0},
        {"ABCD", 2, [](D& d) { d.OnDeleteClip(); }, "ABD", -1},
        {"ABCD", -1, [](D& d) { d.OnDeleteClip(); }, "ABCD", -1},
        {"ABCD", -1, [](D& d) { d.OnMoveClip(ClipMove::ToTop); }, "ABCD", -1},
        {"ABC", 1, [](D& d) { d.OnInsertClipAbove(); }, "AEBC", 1},  // E: the copy of B, made clip 5
        {"ABC", 1, [](D& d) { d.OnInsertClipBelow(); }, "ABEC", 2},
        {"ABC", 2, [](D& d) { d.OnInsertClipBelow(); }, "ABCE", 3},
        {"ABC", 1, [](D& d) { d.OnEditClip(); }, "AEC", 1},
        {"ABC", -1, [](D& d) { d.OnEditClip(); }, "ABC", -1},
        {"ABC", 0, [](D& d) { d.OnAddClip(); }, "ABCE", 3},
    };
    // Every clip the hook returns has start 5 and end 10, which lies within the duration of 12, so
    // no question box appears and the last check finds none.
    copy.videoDuration = 12;
    clipDialogSets(5, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + std::to_string(c.selected));
        copy.videoEditList = clips(c.before);
        CVideoEditListDialog d(nullptr, &copy);
        d.OnInitDialog();
        d.clipList()->selectRow(c.selected);
        c.command(d);
        EXPECT_EQ(names(copy.videoEditList), c.after);
        EXPECT_EQ(d.selectedRow(), c.selectedAfter);
        // The list widget is rebuilt to match: one row per clip, with the formatted start time in
        // column 0. The summary equals VideoEditSummary over the new list.
        ASSERT_EQ(d.clipList()->topLevelItemCount(), copy.videoEditList.size());
        for (int i = 0; i < copy.videoEditList.size(); ++i)
            EXPECT_EQ(d.clipList()->topLevelItem(i)->text(0), FormatSeconds(copy.videoEditList[i].startTime));
        EXPECT_EQ(d.summary(), VideoEditSummary(copy.videoEditList, 12));
    }
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(EditListDialog, AddProposesTheWholeVideoOrACopyOfTheLastClip) {
    // With no clips, Add offers the whole video, 0 to 7. With clips, it offers a copy of the last
    // one, which is why the end speed of 2 shows in the offered clip.
    copy.videoDuration = 7;
    clipDialogSets(0, 7);
    CVideoEditListDialog d(nullptr, &copy);
    d.OnInitDialog();
    d.OnAddClip();
    EXPECT_EQ(offered, clip(0, 7));
    copy.videoEditList[0].endSpeed = 2;
    d.OnAddClip();
    EXPECT_EQ(offered, clip(0, 7, 1, 2));
    EXPECT_EQ(copy.videoEditList.size(), 2);
    EXPECT_EQ(d.selectedRow(), 1);
}

TEST_F(EditListDialog, CancelledClipDialogChangesNothing) {
    // The hook types a start time of 9 and then cancels, and none of edit, insert or add may
    // change the list.
    SetModalHook([](QDialog& d) {
        auto& c = dynamic_cast<CVideoClipDialog&>(d);
        c.OnInitDialog();
        setControlText(c.table().control("startTime"), "9");
        return int(QDialog::Rejected);
    });
    copy.videoEditList = clips("AB");
    CVideoEditListDialog d(nullptr, &copy);
    d.OnInitDialog();
    d.clipList()->selectRow(1);
    for (auto command : {&CVideoEditListDialog::OnEditClip, &CVideoEditListDialog::OnInsertClipAbove,
                         &CVideoEditListDialog::OnAddClip})
        (d.*command)();
    EXPECT_EQ(names(copy.videoEditList), "AB");
}

TEST_F(EditListDialog, OkAsksAboutEachClipWithProblems) {
    copy.videoDuration = 12;
    // The first clip is fine, the second has a start speed of 0.05, and the third starts at 13,
    // past the duration of 12. OK therefore asks twice, numbering the items from 1.
    copy.videoEditList = {clip(0, 4), clip(0, 4, 0.05, 1), clip(13, 4)};
    CVideoEditListDialog d(nullptr, &copy);
    d.OnInitDialog();
    // Yes accepts item 2 and moves on. No for item 3 stops OK, leaves the dialog open and selects
    // row 2, which is the third clip.
    boxes.answer(MbAnswer::Yes);
    boxes.answer(MbAnswer::No);
    d.OnOK();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.selectedRow(), 2);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text,
              "Error with item 2:\nstart speed must be at least 0.1\n\nDo you want to accept these settings?");
    EXPECT_EQ(
        boxes.shown()[1].text,
        "Error with item 3:\nstart time is more than video duration: 12\n\nDo you want to accept these settings?");
    EXPECT_EQ(boxes.shown()[1].buttons, MbButtons::YesNo);
    EXPECT_EQ(boxes.shown()[1].icon, MbIcon::Question);
    EXPECT_EQ(boxes.shown()[1].caption, "Tamsel Didav Event Editor");
    // Answering Yes to both questions lets OK accept the same list.
    boxes.answer(MbAnswer::Yes);
    boxes.answer(MbAnswer::Yes);
    d.OnOK();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The clip dialog refuses what the list would report: speeds below 0.1 included.
TEST_F(EditListDialog, ClipDialogChecks) {
    struct Case {
        const char* start;
        const char* end;
        const char* startSpeed;
        std::optional<MbAnswer> answer;  // to the question, when one is asked
        bool accepted;
        const char* message;
    };
    // The dialog is given a video duration of 3. An end before the start passes, and 3 and 3.0002
    // count as the same time. A speed of exactly 0.1 passes. An end past the duration asks, and
    // the answer decides. A text that is not a number is refused.
    const Case cases[] = {
        {"3", "0", "1", {}, true, nullptr},
        {"3", "3.0002", "1", {}, false, "Start time and end time must be different"},
        {"-1", "2", "1", {}, false, "Start time and end time must not be negative"},
        {"0", "2", "0.05", {}, false, "Start speed and end speed must be at least 0.1"},
        {"0", "2", "0.1", {}, true, nullptr},
        {"2", "5", "1", MbAnswer::Yes, true,
         "End time should not be longer than the duration of the video (3 secs).\n\nDo you want to accept the accept "
         "the setting?"},
        {"2", "5", "1", MbAnswer::No, false,
         "End time should not be longer than the duration of the video (3 secs).\n\nDo you want to accept the accept "
         "the setting?"},
        {"0", "x", "1", {}, false, "Enter a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.end + " " + c.startSpeed);
        ScriptedMessageBoxes asked;
        if (c.answer) asked.answer(*c.answer);
        CVideoClipDialog d(nullptr, CVideoEditListItem(), 3);
        d.OnInitDialog();
        setControlText(d.table().control("startTime"), c.start);
        setControlText(d.table().control("endTime"), c.end);
        setControlText(d.table().control("startSpeed"), c.startSpeed);
        d.OnOK();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(asked.texts(), c.message ? QStringList({c.message}) : QStringList());
    }
}

TEST_F(EditListDialog, ClipDialogSwapsAndShowsTheDuration) {
    // Start 10, end 4 and speeds 1 and 3 give 6 seconds of source, shown as 3 secs, which fits
    // dividing by the mean speed of 2. The import test's 7.0 secs is likewise 4 plus 3 for the
    // same two clips.
    CVideoEditListItem c = clip(10, 4, 1, 3);
    c.startXform = true;
    c.startXformX = 5;
    c.startXformSX = -1;
    CVideoClipDialog d(nullptr, c, 12);
    d.OnInitDialog();
    auto* duration = d.table().get<QLabel>("duration");
    EXPECT_EQ(duration->text(), "Duration:\n3 secs");
    EXPECT_TRUE(d.table().control("startXformX")->isEnabled());
    EXPECT_FALSE(d.table().control("endXformRotation")->isEnabled());
    // The swap buttons exchange the start and end fields. Swapping the transforms also moves the
    // enabled state and puts the start's scale of -1 on the end side, leaving 1 at the start.
    d.table().get<QPushButton>("swapTimesButton")->click();
    EXPECT_EQ(controlText(d.table().control("startTime")), "4");
    EXPECT_EQ(controlText(d.table().control("endTime")), "10");
    d.table().get<QPushButton>("swapSpeedsButton")->click();
    EXPECT_EQ(controlText(d.table().control("startSpeed")), "3");
    d.table().get<QPushButton>("swapTransformsButton")->click();
    EXPECT_FALSE(d.table().control("startXformX")->isEnabled());
    EXPECT_TRUE(d.table().control("endXformX")->isEnabled());
    EXPECT_EQ(controlText(d.table().control("endXformSX")), "-1");
    EXPECT_EQ(controlText(d.table().control("startXformSX")), "1");
    // Ticking the start transform turns its fields on again, so both transforms end up on.
    d.table().get<QCheckBox>("startXform")->click();
    EXPECT_TRUE(d.table().control("startXformRotation")->isEnabled());
    auto* endSpeed = d.table().get<QLineEdit>("endSpeed");
    endSpeed->setText("-3");  // the speeds add up to 0
    emit endSpeed->editingFinished();
    EXPECT_EQ(duration->text(), "Duration:\nERROR");
    // While the duration shows ERROR, OK is refused. Once the end speed is set back to 1, OK is
    // accepted and the clip holds the swapped values.
    d.OnOK();
    EXPECT_NE(d.result(), QDialog::Accepted);
    endSpeed->setText("1");
    d.OnOK();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.clip().startTime, 4);
    EXPECT_EQ(d.clip().endXformX, 5);
    EXPECT_TRUE(d.clip().startXform && d.clip().endXform);
}

// ---- the file -----------------------------------------------------------------------------------

class EditListFile : public EditListDialog {
protected:
    // This is the stored file that the export must reproduce byte for byte and that the import
    // reads.
    QString fixture() const { return sourceDir() + "/tests/pages/data/video_edit_list.xml"; }
    // These settings match the stored file; the second clip has a start transform, so the file
    // also covers the transform attributes.
    static CPhotoboothSettings fixtureSettings() {
        CPhotoboothSettings s;
        s.videoDuration = 12;
        s.videoFrameRate = 60;
        s.videoPresetEffect = "thirds";
        s.videoPresetEffectBorder = 2;
        s.customVideoEditList = true;
        CVideoEditListItem second = clip(10, 4, 1, 3);
        second.startXform = true;
        second.startXformX = 10, second.startXformY = -20, second.startXformSX = -1, second.startXformRotation = 15;
        s.videoEditList = {clip(0, 4), second};
        s.videoLoops = 5;  // not part of the file
        return s;
    }
    void choose(const QString& path) {
        // The hook records every file dialog request and answers with the given path.
        SetFileDialogHook([this, path](const FileDialogRequest& r) {
            requests << r;
            return path;
        });
    }

    // The program version stays at 2.1 for the whole test.
    ScopedProgramVersion version{"2.1"};
    QTemporaryDir tmp;
    QList<FileDialogRequest> requests;
};

TEST_F(EditListFile, ExportWritesTheListWithItsVideoKeys) {
    copy = fixtureSettings();
    CVideoEditListDialog d(nullptr, &copy);
    d.OnInitDialog();
    // A path without an extension gets .xml added, while CUTS.XML keeps its upper-case extension
    // and gets no second one.
    choose(tmp.filePath("cuts"));
    d.OnExport();
    EXPECT_EQ(readFile(tmp.filePath("cuts.xml")), readFile(fixture()));
    EXPECT_EQ(requests[0].title, "Save Video Edit List");
    EXPECT_FALSE(requests[0].confirmOverwrite);
    choose(tmp.filePath("CUTS.XML"));
    d.OnExport();
    EXPECT_EQ(readFile(tmp.filePath("CUTS.XML")), readFile(fixture()));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("CUTS.XML.xml")));
    // The file dialog does not confirm overwriting, so the dialog asks by itself once cuts.xml
    // exists.
    boxes.answer(MbAnswer::No);
    choose(tmp.filePath("cuts"));
    d.OnExport();
    EXPECT_EQ(boxes.texts(), QStringList({"cuts.xml already exists.\nDo you want to replace it?"}));

    // A directory named dir.xml gets past the question but cannot be written, so the error shows
    // with the full path.
    QDir().mkpath(tmp.filePath("dir.xml"));
    boxes.answer(MbAnswer::Yes);
    choose(tmp.filePath("dir.xml"));
    d.OnExport();
    EXPECT_EQ(boxes.texts().last(), "Error saving video edit list to file:\n" + tmp.filePath("dir.xml"));
}

TEST_F(EditListFile, ImportTakesTheClipsAndTheCapturedDuration) {
    // These values differ from the file, so each value after the import shows whether it came from
    // the file.
    copy.videoDuration = 3;
    copy.videoEditList = clips("ABC");
    copy.videoFrameRate = 30;
    CVideoEditListDialog d(nullptr, &copy);
    d.OnInitDialog();
    choose(fixture());
    d.OnImport();
    EXPECT_EQ(requests[0].title, "Load Video Edit List");
    EXPECT_EQ(requests[0].mode, FileDialogRequest::Mode::Open);
    EXPECT_EQ(copy.videoEditList, fixtureSettings().videoEditList);
    EXPECT_EQ(copy.videoDuration, 12);
    EXPECT_EQ(copy.videoFrameRate, 30);  // the list and the duration only
    EXPECT_EQ(d.clipList()->topLevelItemCount(), 2);
    EXPECT_EQ(d.summary(), "Duration of captured video: 12 secs\nDuration of edited video: 7.0 secs (approx)");
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(EditListFile, FilesWithoutAListOrRefusedChangeNothing) {
    struct Case {
        const char* content;
        const char* message;
    };
    // A file without an edit list returns no message, and the others return the reason. In every
    // case the settings differ from their earlier state in no key.
    const Case cases[] = {
        {"<tamsel_didav><video_settings><videoDuration>20</videoDuration></video_settings></tamsel_didav>", ""},
        {"<tamsel_didav><video_settings><videoEditList>", "ERROR: settings file is not a valid XML file"},
        {"<didav><video_settings><videoEditList/></video_settings></didav>",
         "Error reading video edit list: XML file is not a photo booth settings file"},
        {"<tamsel_didav><general_settings/></tamsel_didav>",
         "Error reading video edit list: video_settings not found in XML file"},
    };
    for (const Case& c : cases) {
        writeFile(tmp.filePath("in.xml"), c.content);
        CPhotoboothSettings s;
        s.videoDuration = 3;
        s.videoEditList = clips("AB");
        const CPhotoboothSettings before = s;
        EXPECT_EQ(ImportVideoEditList(tmp.filePath("in.xml"), s), c.message) << c.content;
        EXPECT_EQ(differingKeys(s, before), QStringList()) << c.content;
    }
    // Other elements in the list are skipped; a list without a duration keeps the duration.
    writeFile(tmp.filePath("in.xml"),
              "<tamsel_didav><video_settings><videoEditList><clip startTime=\"2\"/><note/>"
              "<Clip startTime=\"3\"/></videoEditList></video_settings></tamsel_didav>");
    CPhotoboothSettings s;
    s.videoDuration = 9;
    EXPECT_EQ(ImportVideoEditList(tmp.filePath("in.xml"), s), "");
    // Only the lower-case clip element is read. <Clip> differs in case and is skipped along with
    // <note/>, so one clip results.
    EXPECT_EQ(s.videoEditList, CVideoEditList({clip(2, 1)}));
    EXPECT_EQ(s.videoDuration, 9);
}

TEST_F(EditListFile, VideosPageShowsTheImportedDurationAfterOk) {
    choose(fixture());
    // The hook imports and presses OK inside the edit list dialog. The page must then show the
    // imported duration in its own control, not only in working.
    SetModalHook([](QDialog& dlg) {
        auto& d = dynamic_cast<CVideoEditListDialog&>(dlg);
        d.OnInitDialog();
        d.OnImport();
        d.OnOK();
        return d.result();
    });
    CPhotoboothSettings working;
    working.videoEnable = true;
    working.customVideoEditList = true;
    CVideoSettingsDialog page(&working);
    page.activate();
    page.table().get<QPushButton>("editListButton")->click();
    EXPECT_EQ(working.videoDuration, 12);
    EXPECT_EQ(controlText(page.table().control("videoDuration")), "12");
    EXPECT_EQ(working.videoEditList.size(), 2);
}

}  // namespace

namespace {

// The lists of the page dialogs give each column its share of the list's width less 4
// pixels, also a share narrower than the header's own minimum (the QR rules' "Type" column,
// the speed and duration columns here), on every resize.
TEST(ReportLists, ColumnsTakeTheirSharesOfTheWidth) {
    // The percents of each list add up to 100.
    CPhotoboothSettings settings;
    CVideoEditListDialog clipsDialog(nullptr, &settings);
    CQRProcessingSettingsDialog rulesDialog(nullptr, &settings);
    struct Case {
        const char* dialog;
        QDialog* dlg;
        ReportList* list;
        QList<int> percents;
    } cases[] = {
        {"video edit list", &clipsDialog, clipsDialog.clipList(), {33, 33, 12, 12, 10}},
        {"QR code processing", &rulesDialog, rulesDialog.ruleList(), {10, 50, 40}},
    };
    for (const Case& c : cases) expectColumnSharesAtSizes(c.dlg, c.list, c.list->header(), c.percents, c.dialog);
}

}  // namespace
