/*
 * A QTreeWidget used as a flat, single-selection table of whole rows: columns keep their given
 * share of the width, and the caller's fill function builds the context menu.
 */
#include "editor/pages/ReportList.h"

#include "editor/shared/ColumnWidths.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace tamsel::editor {

ReportList::ReportList(QWidget* parent, const QStringList& headers, const QList<int>& percents) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHeaderLabels(headers);
    KeepColumnsByPercent(this, header(), percents);
}

int ReportList::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void ReportList::selectRow(int row) {
    clearSelection();
    QTreeWidgetItem* item = topLevelItem(row);
    setCurrentItem(item);
    if (item) scrollToItem(item);
}

void ReportList::setRows(const QList<QStringList>& texts) {
    while (topLevelItemCount() < texts.size()) insertTopLevelItem(0, new QTreeWidgetItem);
    while (topLevelItemCount() > texts.size()) delete takeTopLevelItem(0);
    for (int i = 0; i < texts.size(); ++i)
        for (int column = 0; column < texts[i].size(); ++column) topLevelItem(i)->setText(column, texts[i][column]);
}

void ReportList::contextMenuEvent(QContextMenuEvent* e) {
    // No menu opens without a fill function or while no row is selected.
    if (!fillMenu_ || selectedRow() < 0) return;
    QMenu menu(this);
    fillMenu_(menu);
    menu.exec(e->globalPos());
}

}  // namespace tamsel::editor
