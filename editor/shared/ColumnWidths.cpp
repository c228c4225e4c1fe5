#include "editor/shared/ColumnWidths.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>

#include <algorithm>
#include <climits>

namespace tamsel::editor {

namespace {

// Watches the view's viewport, whose width is settled (scroll bars placed) when it is resized.
class PercentColumns : public QObject {
public:
    PercentColumns(QAbstractItemView* view, QHeaderView* header, const QList<int>& percents)
        : QObject(view), view_(view), header_(header), percents_(percents) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Resize && view_ && header_ && watched == view_->viewport())
            SizeColumnsByPercent(header_, view_->viewport()->width(), percents_);
        return false;
    }

private:
    QPointer<QAbstractItemView> view_;
    QPointer<QHeaderView> header_;
    QList<int> percents_;
};

}  // namespace

void SizeColumnsByPercent(QHeaderView* header, int width, const QList<int>& percents) {
    const int usable = std::max(0, width - 4);
    int narrowest = INT_MAX;
    for (int percent : percents) narrowest = std::min(narrowest, usable * percent / 100);
    header->setMinimumSectionSize(-1);  // back to the header's own minimum
    if (narrowest < header->minimumSectionSize()) header->setMinimumSectionSize(narrowest);
    for (int i = 0; i < percents.size(); ++i) header->resizeSection(i, usable * percents[i] / 100);
}

void KeepColumnsByPercent(QAbstractItemView* view, QHeaderView* header, const QList<int>& percents) {
    header->setStretchLastSection(false);  // the shares are the layout, the last one too
    view->viewport()->installEventFilter(new PercentColumns(view, header, percents));
    SizeColumnsByPercent(header, view->viewport()->width(), percents);
}

}  // namespace tamsel::editor
