/*
 * Holds two dialogs. CVideoClipDialog is itself the clip it edits: table_ binds its controls to
 * its own inherited fields. Its swap commands store the controls, swap the fields and reload them,
 * and OnOK judges the result against the video duration. CVideoEditListDialog changes
 * settings_->videoEditList in place. Each command changes the list, rebuilds every row through
 * FillClipList, reselects a row and refreshes the duration summary. A clip is always edited on a
 * local copy through RunClipDialog and written into the list only on OK.
 */
#include "editor/pages/VideoEditListDialog.h"

#include "common/ui/MessageBox.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/pages/PageFiles.h"
#include "editor/pagescore/PageTexts.h"
#include "editor/shared/EditorUi.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace tamsel::editor {

namespace {

using C = CVideoEditListItem;

}  // namespace

// ---- Video Clip --------------------------------------------------------------------------------

CVideoClipDialog::CVideoClipDialog(QWidget* parent, const CVideoEditListItem& clip, int videoDuration)
    : PageDialog(parent), CVideoEditListItem(clip), videoDuration_(videoDuration), table_(this) {
    setWindowTitle(QStringLiteral("Video Clip"));
    auto& t = table_;
    // One helper binds each double field through a pointer to member, so every numeric box reads
    // and writes the clip's own value by reference.
    const auto num = [&t](const char* name, double C::*member, const char* label) {
        t.numberAt(
            name, [member](C& c) -> double& { return c.*member; }, QString::fromUtf8(label));
    };
    num("startTime", &C::startTime, "Start time (secs):");
    num("endTime", &C::endTime, "End time (secs):");
    num("startSpeed", &C::startSpeed, "Start speed:");
    num("endSpeed", &C::endSpeed, "End speed:");
    t.check(TAMSEL_FIELD(C, startXform), "Start transform");
    num("startXformX", &C::startXformX, "Start position: x=");
    num("startXformY", &C::startXformY, "y=");
    num("startXformSX", &C::startXformSX, "Start scale:     x=");
    num("startXformSY", &C::startXformSY, "y=");
    num("startXformRotation", &C::startXformRotation, "Start rotation:");
    t.check(TAMSEL_FIELD(C, endXform), "End transform");
    num("endXformX", &C::endXformX, "End position:   x=");
    num("endXformY", &C::endXformY, "y=");
    num("endXformSX", &C::endXformSX, "End scale:       x=");
    num("endXformSY", &C::endXformSY, "y=");
    num("endXformRotation", &C::endXformRotation, "End rotation:");
    t.note("duration", {});
    t.button("swapTimesButton", QStringLiteral("<-Swap->"), [this] { OnSwapTimes(); });
    t.button("swapSpeedsButton", QStringLiteral("<-Swap->"), [this] { OnSwapSpeeds(); });
    t.button("swapTransformsButton", QStringLiteral("<- Swap ->"), [this] { OnSwapTransforms(); });
    t.enableWhen({"startXformX", "startXformY", "startXformSX", "startXformSY", "startXformRotation"},
                 [](const C& v) { return v.startXform; });
    t.enableWhen({"endXformX", "endXformY", "endXformSX", "endXformSY", "endXformRotation"},
                 [](const C& v) { return v.endXform; });
    // Any change reapplies the enable rules; the duration label is recomputed only when one of the
    // four time or speed boxes is left.
    t.setOnChange([this] { UpdateControls(); });
    for (const char* name : {"startTime", "endTime", "startSpeed", "endSpeed"})
        t.onLeave(QString::fromLatin1(name), [this] { UpdateDuration(); });

    // Start values on the left, end values on the right, the swap buttons between them.
    auto* grid = new QGridLayout;
    // A label, when there is one, goes in the given column and its control in the next.
    const auto cell = [&](const char* name, int row, int column) {
        const QString n = QString::fromLatin1(name);
        if (QLabel* l = t.labelOf(n)) grid->addWidget(l, row, column);
        grid->addWidget(t.control(n), row, column + 1);
    };
    // Start cells use columns 0 to 3, the swap buttons column 5, end cells columns 6 to 9; column
    // 4 is a 12-pixel gap and column 10 stretches to keep the grid to the left.
    cell("startTime", 0, 0), cell("endTime", 0, 6);
    grid->addWidget(t.control(QStringLiteral("swapTimesButton")), 0, 5);
    cell("startSpeed", 1, 0), cell("endSpeed", 1, 6);
    grid->addWidget(t.control(QStringLiteral("swapSpeedsButton")), 1, 5);
    // The transform check boxes have no separate label, so each spans the two columns a label and
    // a box would take.
    grid->addWidget(t.control(QStringLiteral("startXform")), 2, 0, 1, 2);
    grid->addWidget(t.control(QStringLiteral("endXform")), 2, 6, 1, 2);
    grid->addWidget(t.control(QStringLiteral("swapTransformsButton")), 2, 5);
    cell("startXformX", 3, 0), cell("startXformY", 3, 2), cell("endXformX", 3, 6), cell("endXformY", 3, 8);
    cell("startXformSX", 4, 0), cell("startXformSY", 4, 2), cell("endXformSX", 4, 6), cell("endXformSY", 4, 8);
    cell("startXformRotation", 5, 0), cell("endXformRotation", 5, 6);
    grid->setColumnMinimumWidth(4, 12);
    grid->setColumnStretch(10, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(t.control(QStringLiteral("duration")));
    layout->addWidget(OkCancelButtons(this, [this] { OnOK(); }));
}

void CVideoClipDialog::OnInitDialog() {
    PageDialog::OnInitDialog();
    // Controls are loaded before the rules and the duration are computed from them.
    table_.load(clip());
    UpdateControls();
    UpdateDuration();
}

void CVideoClipDialog::UpdateControls() { table_.applyRules(table_.view(clip())); }

void CVideoClipDialog::UpdateDuration() {
    // When ClipEditedLength gives no value, the label shows ERROR instead of a length.
    const std::optional<double> length = ClipEditedLength(table_.view(clip()));
    table_.get<QLabel>(QStringLiteral("duration"))
        ->setText(QStringLiteral("Duration:\n") +
                  (length ? FormatSeconds(*length) + QStringLiteral(" secs") : QStringLiteral("ERROR")));
}

void CVideoClipDialog::OnSwapTimes() {
    // Storing first carries unsaved edits in the boxes into the swap; without it, the reload would
    // drop them.
    table_.store(clip());
    std::swap(startTime, endTime);
    table_.load(clip());
}

void CVideoClipDialog::OnSwapSpeeds() {
    table_.store(clip());
    std::swap(startSpeed, endSpeed);
    table_.load(clip());
}

void CVideoClipDialog::OnSwapTransforms() {
    table_.store(clip());
    // The check boxes are swapped with their values, so UpdateControls must run to move the
    // enabled state to match.
    std::swap(startXform, endXform);
    std::swap(startXformX, endXformX);
    std::swap(startXformY, endXformY);
    std::swap(startXformSX, endXformSX);
    std::swap(startXformSY, endXformSY);
    std::swap(startXformRotation, endXformRotation);
    table_.load(clip());
    UpdateControls();
}

void CVideoClipDialog::OnOK() {
    // If OK comes before the dialog was initialised, loading first keeps store from writing
    // unloaded controls over the clip.
    if (!isInitialised()) OnInitDialog();
    if (!table_.store(clip())) return;
    // Refuse shows the text and keeps the dialog open. Ask accepts only on Yes. Any other verdict
    // accepts.
    const ClipVerdict verdict = JudgeClip(clip(), videoDuration_);
    if (verdict.kind == ClipVerdict::Refuse) {
        showMessage(this, EditorTitle(), verdict.text, MbIcon::Error);
        return;
    }
    if (verdict.kind == ClipVerdict::Ask &&
        showMessage(this, EditorTitle(), verdict.text, MbIcon::Question, MbButtons::YesNo) != MbAnswer::Yes)
        return;
    accept();
}

// ---- Video Edit List ---------------------------------------------------------------------------

CVideoEditListDialog::CVideoEditListDialog(QWidget* parent, CPhotoboothSettings* settings)
    : PageDialog(parent), settings_(settings), controls_(this) {
    setWindowTitle(QStringLiteral("Video Edit List"));
    setSizeGripEnabled(true);
    // Start and end time a third each, the speeds an eighth, the duration a tenth.
    list_ = new ReportList(this,
                           {QStringLiteral("Start time"), QStringLiteral("End time"), QStringLiteral("Start speed"),
                            QStringLiteral("End speed"), QStringLiteral("Duration")},
                           {33, 33, 12, 12, 10});
    list_->setMenu([this](QMenu& menu) {
        menu.addAction(QStringLiteral("Edit clip..."), this, [this] { OnEditClip(); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("Insert clip above..."), this, [this] { OnInsertClipAbove(); });
        menu.addAction(QStringLiteral("Insert clip below..."), this, [this] { OnInsertClipBelow(); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("Move clip to top"), this, [this] { OnMoveClip(ClipMove::ToTop); });
        menu.addAction(QStringLiteral("Move clip up"), this, [this] { OnMoveClip(ClipMove::Up); });
        menu.addAction(QStringLiteral("Move clip down"), this, [this] { OnMoveClip(ClipMove::Down); });
        menu.addAction(QStringLiteral("Move clip to bottom"), this, [this] { OnMoveClip(ClipMove::ToBottom); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("Delete clip"), this, [this] { OnDeleteClip(); });
    });
    // A double-click does the same as the menu's Edit clip.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEditClip(); });
    controls_.add(QStringLiteral("clipList"), list_);
    controls_.note("summary", {});
    controls_.button("addClipButton", QStringLiteral("Add clip..."), [this] { OnAddClip(); });
    controls_.button("importButton", QStringLiteral("Import..."), [this] { OnImport(); });
    controls_.button("exportButton", QStringLiteral("Export..."), [this] { OnExport(); });

    QHBoxLayout* bottom = ButtonRow(
        {controls_.control(QStringLiteral("addClipButton")), controls_.control(QStringLiteral("importButton")),
         controls_.control(QStringLiteral("exportButton"))},
        OkCancelButtons(this, [this] { OnOK(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(controls_.control(QStringLiteral("summary")));
    layout->addLayout(bottom);
    resize(760, 420);
}

void CVideoEditListDialog::OnInitDialog() {
    PageDialog::OnInitDialog();
    FillClipList();
    UpdateDurationSummary();
}

QString CVideoEditListDialog::summary() const { return controls_.get<QLabel>(QStringLiteral("summary"))->text(); }

int CVideoEditListDialog::selectedRow() const { return list_->selectedRow(); }

void CVideoEditListDialog::FillClipList() {
    QList<QStringList> rows;
    // Every row is rebuilt from the list, so the view always matches settings_->videoEditList.
    for (const CVideoEditListItem& clip : settings_->videoEditList) rows.append(ClipRowTexts(clip));
    list_->setRows(rows);
}

void CVideoEditListDialog::UpdateDurationSummary() {
    controls_.get<QLabel>(QStringLiteral("summary"))
        ->setText(VideoEditSummary(settings_->videoEditList, settings_->videoDuration));
}

bool CVideoEditListDialog::RunClipDialog(CVideoEditListItem& clip) {
    // The clip dialog works on its own copy; clip is overwritten only when the dialog was
    // accepted.
    CVideoClipDialog dlg(this, clip, settings_->videoDuration);
    if (RunModal(dlg) != QDialog::Accepted) return false;
    clip = dlg.clip();
    return true;
}

void CVideoEditListDialog::OnAddClip() {
    CVideoEditList& clips = settings_->videoEditList;
    CVideoEditListItem clip;
    // The first clip starts as a default clip whose end time is the video duration; later clips
    // start as a copy of the last one.
    if (clips.isEmpty())
        clip.endTime = settings_->videoDuration;
    else
        clip = clips.last();
    if (!RunClipDialog(clip)) return;
    // A new clip always goes to the end and is selected there.
    clips.append(clip);
    FillClipList();
    list_->selectRow(int(clips.size()) - 1);
    list_->setFocus();
    UpdateDurationSummary();
}

void CVideoEditListDialog::OnEditClip() {
    const int row = selectedRow();
    // With no selection, or a selection past the list's end, nothing happens.
    if (row < 0 || row >= settings_->videoEditList.size()) return;
    CVideoEditListItem clip = settings_->videoEditList[row];
    if (!RunClipDialog(clip)) return;
    settings_->videoEditList[row] = clip;
    FillClipList();
    list_->selectRow(row);
    UpdateDurationSummary();
}

// The new clip starts as a copy of the selected one and is inserted at index, so a selection is
// required even though index is given.
void CVideoEditListDialog::InsertClip(int index) {
    const int row = selectedRow();
    if (row < 0 || row >= settings_->videoEditList.size()) return;
    CVideoEditListItem clip = settings_->videoEditList[row];
    if (!RunClipDialog(clip)) return;
    settings_->videoEditList.insert(index, clip);
    FillClipList();
    list_->selectRow(index);
    UpdateDurationSummary();
}

// With row 2 selected, above inserts at 2 and pushes the selected clip to 3; below inserts at 3.
void CVideoEditListDialog::OnInsertClipAbove() { InsertClip(selectedRow()); }
void CVideoEditListDialog::OnInsertClipBelow() { InsertClip(selectedRow() + 1); }

void CVideoEditListDialog::OnMoveClip(ClipMove move) {
    // MoveClip gives the clip's new row, or a negative value when nothing was moved, which leaves
    // the view as it is.
    const int moved = MoveClip(settings_->videoEditList, selectedRow(), move);
    if (moved < 0) return;
    FillClipList();
    list_->selectRow(moved);
}

void CVideoEditListDialog::OnDeleteClip() {
    const int row = selectedRow();
    if (row < 0 || row >= settings_->videoEditList.size()) return;
    settings_->videoEditList.removeAt(row);
    FillClipList();
    // Row -1 leaves no clip selected after the deletion.
    list_->selectRow(-1);
    UpdateDurationSummary();
}

void CVideoEditListDialog::OnImport() {
    // When ImportFile returns false, the list and summary are left unrefreshed.
    if (!ImportFile(this, QStringLiteral("Load Video Edit List"), QStringLiteral("Video edit list (*.xml)"),
                    [this](const QString& path) { return ImportVideoEditList(path, *settings_); }))
        return;
    FillClipList();
    UpdateDurationSummary();
}

void CVideoEditListDialog::OnExport() {
    // The callback returns an empty string on success and the error text otherwise.
    ExportFile(this, QStringLiteral("Save Video Edit List"), QStringLiteral("Video edit list (*.xml)"),
               QStringLiteral(".xml"), [this](const QString& path) {
                   return ExportVideoEditList(*settings_, path)
                              ? QString()
                              : QStringLiteral("Error saving video edit list to file:\n") + path;
               });
}

void CVideoEditListDialog::OnOK() {
    const CVideoEditList& clips = settings_->videoEditList;
    // Clips are checked in order. The user may accept each problem and go on. The first one
    // declined selects that clip's row and keeps the dialog open, so later clips are not checked.
    for (int i = 0; i < clips.size(); ++i) {
        const QString problems = ClipProblems(clips[i], settings_->videoDuration);
        if (problems.isEmpty()) continue;
        const QString text = QStringLiteral("Error with item %1:\n").arg(i + 1) + problems +
                             QStringLiteral("\nDo you want to accept these settings?");
        if (showMessage(this, EditorTitle(), text, MbIcon::Question, MbButtons::YesNo) != MbAnswer::Yes) {
            list_->selectRow(i);
            list_->setFocus();
            return;
        }
    }
    accept();
}

}  // namespace tamsel::editor
