// "Video Edit List": the clips of the custom video edit list on a copy of the settings, with
// import and export of the list; and "Video Clip", which edits one clip.
#pragma once

#include "editor/pages/DataExchange.h"
#include "editor/pages/PageDialog.h"
#include "editor/pages/ReportList.h"
#include "editor/pagescore/VideoEditList.h"

namespace tamsel::editor {

class CPhotoboothSettings;

class CVideoClipDialog : public PageDialog, public CVideoEditListItem {
public:
    // The clip's values and the captured video's duration (whole seconds).
    CVideoClipDialog(QWidget* parent, const CVideoEditListItem& clip, int videoDuration);

    CVideoEditListItem& clip() { return *this; }

    void OnInitDialog() override;
    // The transform boxes follow their check boxes.
    void UpdateControls();
    // The label under the speeds: the clip's length in the output.
    void UpdateDuration();
    void OnSwapTimes();
    void OnSwapSpeeds();
    void OnSwapTransforms();
    void OnOK();

    const ExchangeTable<CVideoEditListItem>& table() const { return table_; }

private:
    int videoDuration_;
    ExchangeTable<CVideoEditListItem> table_;
};

class CVideoEditListDialog : public PageDialog {
public:
    CVideoEditListDialog(QWidget* parent, CPhotoboothSettings* settings);

    void OnInitDialog() override;
    // The commands; those on a clip act on the selected row and do nothing without one.
    void OnAddClip();
    void OnEditClip();
    void OnInsertClipAbove();
    void OnInsertClipBelow();
    void OnMoveClip(ClipMove move);
    void OnDeleteClip();
    void OnImport();
    void OnExport();
    void OnOK();

    ReportList* clipList() const { return list_; }
    QString summary() const;
    int selectedRow() const;

private:
    void FillClipList();
    void UpdateDurationSummary();
    // Runs the clip dialog on clip; true (and clip changed) on OK.
    bool RunClipDialog(CVideoEditListItem& clip);
    void InsertClip(int index);

    CPhotoboothSettings* settings_;
    ControlSet controls_;
    ReportList* list_;
};

}  // namespace tamsel::editor
