// A list of rows with columns: one row selected at a time, whole rows selected, columns sized
// in proportion to the list's width, and a context menu of its own while a row is selected.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QList>
#include <QStringList>
#include <QTreeWidget>

#include <functional>

namespace tamsel::editor {

class ReportList : public QTreeWidget {
public:
    // percents: each column's share of the width (less a few pixels), in per cent.
    ReportList(QWidget* parent, const QStringList& headers, const QList<int>& percents);

    // The context menu: fill adds the items (run only while a row is selected).
    void setMenu(std::function<void(QMenu&)> fill) { fillMenu_ = std::move(fill); }

    // The selected row, -1 for none.
    int selectedRow() const;
    // Selects a row and scrolls it into view (-1: nothing selected).
    void selectRow(int row);
    // Makes the list hold one row per entry of texts (rows kept where they can be).
    void setRows(const QList<QStringList>& texts);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    std::function<void(QMenu&)> fillMenu_;
};

}  // namespace tamsel::editor
