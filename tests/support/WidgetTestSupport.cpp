/*
 * Checks a list's column widths at three window sizes. At each size the window is resized and
 * shown, and pending events are processed so the layout settles. Every column is then compared
 * with its share.
 */
#include "tests/support/WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHeaderView>

namespace tamsel::test {

void expectColumnSharesAtSizes(QWidget* window, QAbstractItemView* list, QHeaderView* header,
                               const QList<int>& percents, const char* what) {
    for (const QSize size : {QSize(640, 560), QSize(1000, 700), QSize(700, 600)}) {
        window->resize(size);
        window->show();
        QCoreApplication::processEvents();
        // The shares use integer division. For example, a viewport 600 wide gives 596, and a 25%
        // column must then be 596 * 25 / 100 = 149 pixels.
        const int width = list->viewport()->width() - 4;
        for (int i = 0; i < percents.size(); ++i)
            EXPECT_EQ(header->sectionSize(i), width * percents[i] / 100)
                << what << " column " << i << " at " << size.width();
    }
    window->hide();
}

}  // namespace tamsel::test
