// The video edit list without its dialogs: its texts, its commands and the checks of its clips.
#include "editor/pagescore/VideoEditList.h"
#include "tests/pagescore/VideoClips.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

TEST(VideoEditList, FormatSeconds) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},   {0.25, "0.25"}, {12.3456, "12.346"}, {1.5, "1.5"},  {2, "2"},
        {10, "10"}, {100, "100"},   {-0.5, "-0.5"},      {0.0004, "0"}, {7.1005, "7.101"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatSeconds(seconds), text) << seconds;
}

// The five row texts are start, end, start speed, end speed and the edited length: 6 seconds of
// video at the mean speed (1 + 3) / 2 = 2 gives 3. An end before the start is accepted.
TEST(VideoEditList, RowTextsAndSummary) {
    CVideoEditListItem backwards = clip(10, 4, 1, 3);
    EXPECT_EQ(ClipRowTexts(backwards), QStringList({"10", "4", "1", "3", "3"}));
    // Once startXform is set, the start column adds position, scale and rotation; startXformSY,
    // never set here, shows as 1.
    backwards.startXform = true;
    backwards.startXformX = 10, backwards.startXformY = -20, backwards.startXformSX = -1,
    backwards.startXformRotation = 15;
    backwards.endXformSY = 0.5;  // no end transform: not shown
    EXPECT_EQ(ClipRowTexts(backwards)[0], "10, Pos:10,-20; Scale:-1,1, Rot:15");
    EXPECT_EQ(ClipRowTexts(backwards)[1], "4");
    // A zero or negative speed has no length, and the fifth column reads "error" instead.
    EXPECT_EQ(ClipRowTexts(clip(0, 1, 0, 0))[4], "error");
    EXPECT_EQ(ClipRowTexts(clip(0, 1, -1, 0.5))[4], "error");

    // Captured length is shown whole and edited length to one decimal: 4 + 3 = 7.0. An empty list
    // gives 0.0, and a single clip in error turns the whole edited length into ERROR.
    EXPECT_EQ(VideoEditSummary({clip(0, 4), clip(10, 4, 1, 3)}, 12),
              "Duration of captured video: 12 secs\nDuration of edited video: 7.0 secs (approx)");
    EXPECT_EQ(VideoEditSummary({}, 3),
              "Duration of captured video: 3 secs\nDuration of edited video: 0.0 secs (approx)");
    EXPECT_EQ(VideoEditSummary({clip(0, 4), clip(0, 1, 0, 0), clip(0, 2)}, 12),
              "Duration of captured video: 12 secs\nDuration of edited video: ERROR");
}

// "Move clip to top" and "to bottom" exchange the clip with the first or last one; the clips
// between keep their places.
TEST(VideoEditList, MovesExchangeTwoClips) {
    // moved is the clip's new index, or -1 when nothing moves.
    struct Case {
        const char* before;
        int index;
        ClipMove move;
        const char* after;
        int moved;
    };
    // ToTop on D swaps it with A (DBCA) rather than shifting B and C down. A move past either end,
    // or an index outside 0..size-1 such as -1 or 4, returns -1 and leaves the order as it was.
    const Case cases[] = {
        {"ABCD", 3, ClipMove::ToTop, "DBCA", 0},  {"ABCD", 0, ClipMove::ToBottom, "DBCA", 3},
        {"ABCD", 2, ClipMove::Up, "ACBD", 1},     {"ABCD", 1, ClipMove::Down, "ACBD", 2},
        {"ABCD", 0, ClipMove::ToTop, "ABCD", -1}, {"ABCD", 0, ClipMove::Up, "ABCD", -1},
        {"ABCD", 3, ClipMove::Down, "ABCD", -1},  {"ABCD", 3, ClipMove::ToBottom, "ABCD", -1},
        {"ABCD", -1, ClipMove::Up, "ABCD", -1},   {"ABCD", 4, ClipMove::ToTop, "ABCD", -1},
        {"AB", 1, ClipMove::ToTop, "BA", 0},      {"A", 0, ClipMove::Down, "A", -1},
    };
    for (const Case& c : cases) {
        CVideoEditList list = clips(c.before);
        EXPECT_EQ(MoveClip(list, c.index, c.move), c.moved) << c.before << " " << c.index;
        EXPECT_EQ(names(list), c.after) << c.before << " " << c.index;
    }
}

// ClipProblems checks a clip against a 12-second video and gives one newline-ended line per
// problem, start before end. A reversed clip (3, 0) has none. A NaN start is reported as below 0
// and a NaN speed as below 0.1.
TEST(VideoEditList, ProblemsTheListReports) {
    const double nan = std::nan("");
    const std::pair<CVideoEditListItem, const char*> cases[] = {
        {clip(0, 3), ""},
        {clip(3, 0), ""},
        {clip(-1, 13), "start time must not be less than 0\nend time is more than video duration: 12\n"},
        {clip(13, -2), "start time is more than video duration: 12\nend time must not be less than 0\n"},
        {clip(4, 4), "start and end times must be different\n"},
        {clip(0, 1, 0.05, 0.1), "start speed must be at least 0.1\n"},
        {clip(0, 1, 0.1, 0.099), "end speed must be at least 0.1\n"},
        {clip(nan, 1, 1, nan), "start time must not be less than 0\nend speed must be at least 0.1\n"},
    };
    for (const auto& [c, problems] : cases) EXPECT_EQ(ClipProblems(c, 12), problems) << c.startTime << " " << c.endTime;
}

// JudgeClip, for a 3-second video, returns Accept, Refuse with a reason, or Ask with a question
// the user answers.
TEST(VideoEditList, TheClipDialogsJudgement) {
    struct Case {
        CVideoEditListItem clip;
        ClipVerdict::Kind kind;
        const char* text;
    };
    // Times 0.0005 apart are refused as equal. Times past the duration are not refused but asked
    // about, with a text naming which of the two times is too long. A NaN start is refused under
    // the "must be different" message.
    const Case cases[] = {
        {clip(3, 0), ClipVerdict::Accept, ""},
        {clip(2, 2.0005), ClipVerdict::Refuse, "Start time and end time must be different"},
        {clip(-1, 2), ClipVerdict::Refuse, "Start time and end time must not be negative"},
        {clip(0, 2, 0.05, 1), ClipVerdict::Refuse, "Start speed and end speed must be at least 0.1"},
        {clip(0, 2, 1, 0), ClipVerdict::Refuse, "Start speed and end speed must be at least 0.1"},
        {clip(0, 2, 0.1, 0.1), ClipVerdict::Accept, ""},
        {clip(4, 5), ClipVerdict::Ask,
         "Start and end times should not be longer than the duration of the video (3 secs).\n\nDo you want to accept "
         "the accept the settings?"},
        {clip(4, 1), ClipVerdict::Ask,
         "Start time should not be longer than the duration of the video (3 secs).\n\nDo you want to accept the accept "
         "the setting?"},
        {clip(1, 4), ClipVerdict::Ask,
         "End time should not be longer than the duration of the video (3 secs).\n\nDo you want to accept the accept "
         "the setting?"},
        {clip(std::nan(""), 1), ClipVerdict::Refuse, "Start time and end time must be different"},
    };
    for (const Case& c : cases) {
        const ClipVerdict v = JudgeClip(c.clip, 3);
        EXPECT_EQ(v.kind, c.kind) << c.clip.startTime << " " << c.clip.endTime;
        EXPECT_EQ(v.text, c.text) << c.clip.startTime << " " << c.clip.endTime;
        // The list accepts without a question every clip the clip dialog accepts.
        if (v.kind == ClipVerdict::Accept) {
            // Only accepted clips are checked: Ask cases exceed the duration, which ClipProblems
            // reports.
            EXPECT_EQ(ClipProblems(c.clip, 3), "");
        }
    }
}

}  // namespace
