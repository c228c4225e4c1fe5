// "Prizes": the prize list of one event with the probability of each prize; add, edit, delete.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/model/EventInfo.h"

#include <QDialog>
#include <QStringList>

#include <functional>

namespace tamsel::editor {

class CEditPrizeDlg;

// Sum of the weightings of all prizes.
qint64 prizeWeightingSum(const QList<CPrize>& prizes);
// "%5.5g%%" of weighting / sum * 100; "100%" when the sum is below 1.
QString prizeProbabilityText(int weighting, qint64 sum);
// "Weighting (%d)" with the sum.
QString prizeWeightingTitle(qint64 sum);
// The six column texts of the prize at index.
QStringList prizeRowTexts(const CPrize& prize, int index, qint64 sum);
// The prize the Add command proposes when the event has count prizes.
CPrize proposedNewPrize(int count);

class CPrizesDlg : public QDialog {
    Q_OBJECT
public:
    // event: the description whose prize list the dialog changes in place (the caller passes a
    // copy and keeps it only on OK).
    CPrizesDlg(QWidget* parent, CEventInfo* event);

    // Runs one prize editor; true for OK. Tests replace it to answer the editor.
    std::function<bool(CEditPrizeDlg&)> runPrizeEditor;

    QTreeWidget* list() const { return list_; }

    void FillList();
    int selectedPrize() const;  // -1 without a selection
    void selectRow(int row);

    void OnEditPrize();
    void OnDeletePrize();
    void OnAddPrize();
    void OnHelp();
    // The menu of a right click: null without a selection (tests look at its items).
    QMenu* buildContextMenu(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    CEventInfo* event_;
    QTreeWidget* list_;
};

}  // namespace tamsel::editor
