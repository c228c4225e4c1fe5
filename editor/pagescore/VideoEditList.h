// The custom video edit list: the clips the booth cuts from the captured video, in order. Each
// clip plays a stretch of the captured video (backwards when it starts after it ends), its speed
// ramping from a start to an end speed, optionally moving, scaling and rotating from a start to
// an end transform. The list's texts, its commands, the checks of its clips and its file.
#pragma once

#include "editor/model/SettingsItems.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamsel::editor {

class CPhotoboothSettings;
using CVideoEditList = QList<CVideoEditListItem>;

// Seconds with up to three decimals and no trailing zeros: 0.25 -> "0.25", 2 -> "2", 10 -> "10".
QString FormatSeconds(double seconds);
// How long the clip plays in the output: the stretch divided by the mean of its two speeds;
// nothing when the speeds add up to 0 or less.
std::optional<double> ClipEditedLength(const CVideoEditListItem& clip);
// The texts of a clip's row: start time, end time (each with its transform when it has one),
// start speed, end speed, duration ("error" without one).
QStringList ClipRowTexts(const CVideoEditListItem& clip);
// The summary under the list: the captured and the edited duration.
QString VideoEditSummary(const CVideoEditList& clips, int videoDuration);

// The moves of a clip; each exchanges the clip with another one (the clips between keep their
// places). Returns the clip's new index, or -1 when nothing moves (first or last row, no clip).
enum class ClipMove { ToTop, Up, Down, ToBottom };
int MoveClip(CVideoEditList& clips, int index, ClipMove move);

// The problems the list reports for a clip when it is accepted ("" for none), one a line.
QString ClipProblems(const CVideoEditListItem& clip, int videoDuration);

// The clip dialog's judgement of a clip.
struct ClipVerdict {
    enum Kind { Accept, Refuse, Ask } kind = Accept;
    QString text;  // the error, or the question whose Yes accepts the clip
};
ClipVerdict JudgeClip(const CVideoEditListItem& clip, int videoDuration);
// The slowest speed a clip may have, in the clip dialog and the list alike.
inline constexpr double kMinClipSpeed = 0.1;

// Reads the edit list of a settings file into settings: the clips (and the captured duration
// when the file names one) when the file's video settings hold a list; nothing otherwise.
// Returns the message to show, settings unchanged, when the file is refused; else empty.
QString ImportVideoEditList(const QString& path, CPhotoboothSettings& settings);
// Writes the edit list and the video keys it goes with to path. False when that fails.
bool ExportVideoEditList(const CPhotoboothSettings& settings, const QString& path);

}  // namespace tamsel::editor
