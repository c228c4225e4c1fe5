// Columns sized as shares of a list's width, the way the editor's lists lay them out: each
// column gets its per cent of the list's width less 4 pixels, rounded down, whenever the list
// changes size. Where a share is narrower than the header's own minimum section size (which
// follows the font and can exceed 60 pixels), the minimum is lowered so that every share holds.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QList>

namespace tamsel::editor {

// Sizes the header's sections for a list width of width pixels.
void SizeColumnsByPercent(QHeaderView* header, int width, const QList<int>& percents);
// Keeps the columns of view (with that header) sized so from now on; the last column does not
// stretch.
void KeepColumnsByPercent(QAbstractItemView* view, QHeaderView* header, const QList<int>& percents);

}  // namespace tamsel::editor
