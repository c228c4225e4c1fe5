/*
 * Formats, checks and reorders the clips of a video edit list, and moves that list to and from a
 * settings file. Both the row texts and the summary get each clip's edited length from
 * ClipEditedLength. ClipProblems lists every fault of a clip. JudgeClip stops at the first fault
 * and separates faults that refuse a clip from times past the duration, which only lead to a
 * question. Import reads the video_settings part through ReadSettingsPart and returns its message,
 * which is empty on success.
 */
#include "editor/pagescore/VideoEditList.h"

#include "editor/model/PhotoboothSettings.h"
#include "editor/pagescore/SettingsFiles.h"

#include <cmath>
#include <utility>

namespace tamsel::editor {

QString FormatSeconds(double seconds) {
    QString text = QString::asprintf("%0.3f", seconds);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

// Divides the source span by the mean of the two speeds. For example, 4 s of source at speeds 1
// and 3 gives 4 * 2 / 4 = 2 s. A speed sum that is zero, negative or NaN yields no length.
std::optional<double> ClipEditedLength(const CVideoEditListItem& clip) {
    const double sum = clip.startSpeed + clip.endSpeed;
    if (!(sum > 0)) return std::nullopt;
    return std::fabs(clip.endTime - clip.startTime) * 2 / sum;
}

namespace {

// The transform is appended only when xform is set, for example "1.5, Pos:10,20; Scale:1,1,
// Rot:0".
QString timeText(double time, bool xform, double x, double y, double sx, double sy, double rotation) {
    QString text = FormatSeconds(time);
    if (xform)
        text += QStringLiteral(", Pos:") + FormatSeconds(x) + QLatin1Char(',') + FormatSeconds(y) +
                QStringLiteral("; Scale:") + FormatSeconds(sx) + QLatin1Char(',') + FormatSeconds(sy) +
                QStringLiteral(", Rot:") + FormatSeconds(rotation);
    return text;
}

}  // namespace

// The columns in order are start, end, start speed, end speed and edited length, with "error" when
// the clip has no length.
QStringList ClipRowTexts(const CVideoEditListItem& c) {
    const std::optional<double> length = ClipEditedLength(c);
    return {timeText(c.startTime, c.startXform, c.startXformX, c.startXformY, c.startXformSX, c.startXformSY,
                     c.startXformRotation),
            timeText(c.endTime, c.endXform, c.endXformX, c.endXformY, c.endXformSX, c.endXformSY, c.endXformRotation),
            FormatSeconds(c.startSpeed), FormatSeconds(c.endSpeed),
            length ? FormatSeconds(*length) : QStringLiteral("error")};
}

// A single clip without a length turns the whole edited total into ERROR; an empty list gives 0.0.
QString VideoEditSummary(const CVideoEditList& clips, int videoDuration) {
    const QString captured = QStringLiteral("Duration of captured video: %1 secs\n").arg(videoDuration);
    double total = 0;
    for (const CVideoEditListItem& clip : clips) {
        const std::optional<double> length = ClipEditedLength(clip);
        if (!length) return captured + QStringLiteral("Duration of edited video: ERROR");
        total += *length;
    }
    return captured + QString::asprintf("Duration of edited video: %0.1f secs (approx)", total);
}

// Swaps rather than shifts: ToTop on index 3 of 5 exchanges clips 0 and 3 and leaves the others in
// place. Returns the clip's new index, or -1 when index is out of range or the move changes
// nothing, such as Up on the first clip.
int MoveClip(CVideoEditList& clips, int index, ClipMove move) {
    const int last = int(clips.size()) - 1;
    if (index < 0 || index > last) return -1;
    int other = -1;
    switch (move) {
    case ClipMove::ToTop: other = 0; break;
    case ClipMove::Up: other = index - 1; break;
    case ClipMove::Down: other = index + 1; break;
    case ClipMove::ToBottom: other = last; break;
    }
    if (other < 0 || other > last || other == index) return -1;
    std::swap(clips[index], clips[other]);
    return other;
}

QString ClipProblems(const CVideoEditListItem& c, int d) {
    // Written so that a number that is not one (from a file) counts as a problem too.
    QString problems;
    if (!(c.startTime >= 0)) problems += QStringLiteral("start time must not be less than 0\n");
    if (c.startTime > d) problems += QStringLiteral("start time is more than video duration: %1\n").arg(d);
    if (!(c.endTime >= 0)) problems += QStringLiteral("end time must not be less than 0\n");
    if (c.endTime > d) problems += QStringLiteral("end time is more than video duration: %1\n").arg(d);
    // Uses exact equality here, whereas JudgeClip refuses times closer together than 0.001.
    if (c.startTime == c.endTime) problems += QStringLiteral("start and end times must be different\n");
    if (!(c.startSpeed >= kMinClipSpeed)) problems += QStringLiteral("start speed must be at least 0.1\n");
    if (!(c.endSpeed >= kMinClipSpeed)) problems += QStringLiteral("end speed must be at least 0.1\n");
    return problems;
}

ClipVerdict JudgeClip(const CVideoEditListItem& c, int d) {
    // The negated test refuses NaN times as well.
    if (!(std::fabs(c.endTime - c.startTime) >= 0.001))
        return {ClipVerdict::Refuse, QStringLiteral("Start time and end time must be different")};
    if (c.startTime < 0 || c.endTime < 0)
        return {ClipVerdict::Refuse, QStringLiteral("Start time and end time must not be negative")};
    if (!(c.startSpeed >= kMinClipSpeed && c.endSpeed >= kMinClipSpeed))
        return {ClipVerdict::Refuse, QStringLiteral("Start speed and end speed must be at least 0.1")};
    // Times past the duration are checked last and only lead to Ask, so they are reached only once
    // every refusing check has passed.
    if (c.startTime > d)
        return {ClipVerdict::Ask,
                c.endTime > d ? QStringLiteral("Start and end times should not be longer than the duration of the "
                                               "video (%1 secs).\n\nDo you want to accept the accept the settings?")
                                    .arg(d)
                              : QStringLiteral("Start time should not be longer than the duration of the video (%1 "
                                               "secs).\n\nDo you want to accept the accept the setting?")
                                    .arg(d)};
    if (c.endTime > d)
        return {ClipVerdict::Ask, QStringLiteral("End time should not be longer than the duration of the video (%1 "
                                                 "secs).\n\nDo you want to accept the accept the setting?")
                                      .arg(d)};
    return {};
}

QString ImportVideoEditList(const QString& path, CPhotoboothSettings& settings) {
    return ReadSettingsPart(path, "video_settings", QStringLiteral("Error reading video edit list"),
                            QStringLiteral("video_settings not found in XML file"),
                            [&settings](const pugi::xml_node& video) {
                                const pugi::xml_node list = video.child("videoEditList");
                                // A part without videoEditList changes nothing, not even
                                // videoDuration. A part with it replaces the list rather than
                                // merging into it.
                                if (!list) return;
                                ReadXmlChildInt(video, "videoDuration", settings.videoDuration);
                                settings.videoEditList.clear();
                                // Only element children named clip are read; comments and other
                                // elements are skipped.
                                for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling())
                                    if (c.type() == pugi::node_element && qstrcmp(c.name(), "clip") == 0)
                                        settings.videoEditList.append(ReadXmlVideoClip(c));
                            })
        .message;
}

// Writes the video edit form from a copy, leaving the caller's const settings as given.
bool ExportVideoEditList(const CPhotoboothSettings& settings, const QString& path) {
    CPhotoboothSettings copy(settings);
    return copy.SaveFile(path, SettingsXmlVideoEdit);
}

}  // namespace tamsel::editor
