/*
 * Shows the prize list of one event in a six-column tree and lets the user add, edit and delete
 * prizes directly in the CEventInfo the dialog was given. The free functions build the row texts:
 * the weighting sum feeds both each row's probability and the Weighting header. Each command runs
 * a CEditPrizeDlg through runPrizeEditor, writes the result into event_->prizes, and then calls
 * FillList to rebuild the texts from that list. Where a row should stay selected, selectRow then
 * restores the selection. Row i of the tree shows prize i, and prize 0, the default prize, is
 * never offered for deletion.
 */
#include "editor/app/PrizesDlg.h"

#include "editor/app/PrizeEditor.h"
#include "editor/app/SettingsPropertySheet.h"
#include "editor/shared/ColumnWidths.h"
#include "editor/shared/EditorUi.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tamsel::editor {

// Summed in 64 bits so that many large int weightings cannot overflow the total; an empty list
// gives 0.
qint64 prizeWeightingSum(const QList<CPrize>& prizes) {
    qint64 sum = 0;
    for (const CPrize& p : prizes) sum += p.weighting;
    return sum;
}

// A sum below 1 (no prizes, or weightings that are all zero or negative) shows 100% rather than
// dividing by zero. Example: weighting 1 of sum 3 gives 33.3333…, which %5.5g prints with five
// significant digits as 33.333%.
QString prizeProbabilityText(int weighting, qint64 sum) {
    if (sum < 1) return QStringLiteral("100%");
    const double probability = double(weighting) / double(sum) * 100.0;
    return QString::asprintf("%5.5g%%", probability);
}

QString prizeWeightingTitle(qint64 sum) { return QStringLiteral("Weighting (%1)").arg(sum); }

// Column 0 is 1-based, so index 2 shows as 3. The order of the six texts must match the header
// labels set in the constructor.
QStringList prizeRowTexts(const CPrize& prize, int index, qint64 sum) {
    return {QString::number(index + 1),
            prize.description,
            QString::number(prize.weighting),
            prizeProbabilityText(prize.weighting, sum),
            QString::number(prize.maxActivations),
            prize.value};
}

// Numbering starts from the current count: with 2 prizes the proposal is "Prize #3" with value
// "3", weighting 1 and max awards 1.
CPrize proposedNewPrize(int count) {
    CPrize p;
    p.description = QStringLiteral("Prize #%1").arg(count + 1);
    p.value = QString::number(count + 1);
    p.weighting = 1;
    p.maxActivations = 1;
    return p;
}

CPrizesDlg::CPrizesDlg(QWidget* parent, CEventInfo* event) : QDialog(parent), event_(event) {
    setWindowTitle(QStringLiteral("Prizes"));
    // The default runner shows the editor modally; tests can assign another before any command
    // runs.
    runPrizeEditor = [](CEditPrizeDlg& dlg) { return RunModal(dlg) == QDialog::Accepted; };

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("prizeList"));
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Description"), QStringLiteral("Weighting"),
                            QStringLiteral("Probability"), QStringLiteral("Max awards"),
                            QStringLiteral("Value -> {prize}")});
    // One percentage per column in header order; together they add up to 100.
    KeepColumnsByPercent(list_, list_->header(), {3, 32, 15, 10, 13, 27});
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEditPrize(); });
    // The menu is built fresh for each right click and is null with no selection, so nothing opens
    // then; deleteLater frees it once exec has returned.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QMenu* menu = buildContextMenu(this)) {
            menu->exec(list_->viewport()->mapToGlobal(pos));
            menu->deleteLater();
        }
    });

    auto* help = new QPushButton(QStringLiteral("Help"), this);
    auto* add = new QPushButton(QStringLiteral("Add prize..."), this);
    add->setObjectName(QStringLiteral("addPrize"));
    connect(help, &QPushButton::clicked, this, &CPrizesDlg::OnHelp);
    connect(add, &QPushButton::clicked, this, &CPrizesDlg::OnAddPrize);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(help);
    row->addWidget(add);
    row->addStretch();
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(row);
    resize(640, 320);
    // Fills the rows from the event's prizes, so the list is complete before the dialog is first
    // shown.
    FillList();
}

// Brings the row count to the prize count by inserting or removing rows at the top, then rewrites
// every row's texts. This reuses the existing items, and each row is renumbered with probabilities
// from the new sum.
void CPrizesDlg::FillList() {
    const int count = int(event_->prizes.size());
    while (list_->topLevelItemCount() < count) list_->insertTopLevelItem(0, new QTreeWidgetItem);
    while (list_->topLevelItemCount() > count) delete list_->takeTopLevelItem(0);
    const qint64 sum = prizeWeightingSum(event_->prizes);
    // The header of column 2 carries the sum, so it is refreshed on every fill.
    list_->headerItem()->setText(2, prizeWeightingTitle(sum));
    for (int i = 0; i < count; ++i) {
        const QStringList texts = prizeRowTexts(event_->prizes[i], i, sum);
        QTreeWidgetItem* item = list_->topLevelItem(i);
        for (int c = 0; c < texts.size(); ++c) item->setText(c, texts[c]);
    }
}

// Uses the first selected row, since the selection mode is single. It returns -1 with no selection
// or when the row lies past the prize list.
int CPrizesDlg::selectedPrize() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return -1;
    const int row = list_->indexOfTopLevelItem(selected.first());
    return row < event_->prizes.size() ? row : -1;
}

// Clears first so that only the given row ends up selected; a row out of range leaves nothing
// selected.
void CPrizesDlg::selectRow(int row) {
    list_->clearSelection();
    if (QTreeWidgetItem* item = list_->topLevelItem(row)) {
        item->setSelected(true);
        list_->setCurrentItem(item);
        list_->scrollToItem(item);
    }
}

// The editor works on a copy, and prize 0 opens as the default prize. Cancel changes nothing. On
// OK only description, value, weighting and max awards are copied back, so any other members of
// the stored prize are kept.
void CPrizesDlg::OnEditPrize() {
    const int index = selectedPrize();
    if (index < 0) return;
    CEditPrizeDlg dlg(this);
    dlg.editing = true;
    dlg.defaultPrize = index == 0;
    dlg.prize = event_->prizes[index];
    if (!runPrizeEditor(dlg)) return;
    CPrize& p = event_->prizes[index];
    p.description = dlg.prize.description;
    p.value = dlg.prize.value;
    p.weighting = dlg.prize.weighting;
    p.maxActivations = dlg.prize.maxActivations;
    // Refill and then reselect, so the edited row stays selected and in view.
    FillList();
    selectRow(index);
}

void CPrizesDlg::OnDeletePrize() {
    const int index = selectedPrize();
    // The first prize is the default prize and stays.
    if (index <= 0) return;
    // Removal shifts the later prizes up by one; FillList then renumbers their rows.
    event_->prizes.removeAt(index);
    FillList();
}

// The proposal is numbered from the current prize count. On OK it is appended at the end, and the
// new last row is selected.
void CPrizesDlg::OnAddPrize() {
    CEditPrizeDlg dlg(this);
    dlg.editing = false;
    dlg.defaultPrize = false;
    dlg.prize = proposedNewPrize(int(event_->prizes.size()));
    if (!runPrizeEditor(dlg)) return;
    event_->prizes.append(dlg.prize);
    FillList();
    selectRow(int(event_->prizes.size()) - 1);
}

void CPrizesDlg::OnHelp() { openHelpPage(editorHelpUrl(QString::fromLatin1(kPrizeModeArticle))); }

// Edit and Add are always offered when a row is selected; Delete is left out for prize 0.
QMenu* CPrizesDlg::buildContextMenu(QWidget* parent) {
    const int index = selectedPrize();
    if (index < 0) return nullptr;
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Edit prize..."), this, &CPrizesDlg::OnEditPrize);
    if (index != 0) menu->addAction(QStringLiteral("Delete prize"), this, &CPrizesDlg::OnDeletePrize);
    menu->addAction(QStringLiteral("Add prize..."), this, &CPrizesDlg::OnAddPrize);
    return menu;
}

// When takeHelpKey takes the key, OnHelp is the action and QDialog never sees the key; every other
// key gets the default dialog handling.
void CPrizesDlg::keyPressEvent(QKeyEvent* e) {
    if (takeHelpKey(e, [this] { OnHelp(); })) return;
    QDialog::keyPressEvent(e);
}

}  // namespace tamsel::editor
