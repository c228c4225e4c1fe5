/*
 * Draws a level bar as a child laid over a frame's inside. An event filter on the frame resizes
 * the bar whenever the frame resizes, and paintEvent fills the bar's own rectangle with its
 * colour. Level changes resize the bar; colour changes only repaint it.
 */
#include "cam/app/ColorBar.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>

namespace tamsel::cam {

CColorBar::CColorBar(QWidget* parent) : QWidget(parent) {}

void CColorBar::SetLevel(int level) {
    level = qBound(0, level, 100);
    // A level equal to the current one after clamping does nothing. Without a frame the level is
    // only stored, and it is applied by SetFrame.
    if (level == level_) return;
    level_ = level;
    if (frame_) resizeToLevel();
}

void CColorBar::SetColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void CColorBar::SetFrame(QFrame* frame) {
    // The previous frame's filter is removed so that frame's resizes no longer move the bar.
    if (frame_) frame_->removeEventFilter(this);
    frame_ = frame;
    if (!frame_) return;
    setParent(frame_);
    frame_->installEventFilter(this);
    resizeToLevel();
    show();
}

void CColorBar::resizeToLevel() {
    const QRect inner = frame_->rect().adjusted(1, 1, -1, -1);
    // Integer division rounds down: a frame 102 wide at level 33 gives 100*33/100 = 33 pixels.
    const int width = qMax(0, frame_->width() - 2) * level_ / 100;
    setGeometry(inner.left(), inner.top(), width, inner.height());
}

bool CColorBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == frame_ && event->type() == QEvent::Resize) resizeToLevel();
    // The resize is passed on, not consumed, so the frame still handles it.
    return QWidget::eventFilter(watched, event);
}

void CColorBar::paintEvent(QPaintEvent*) {
    if (!frame_) return;
    QPainter p(this);
    p.fillRect(rect(), color_);
}

}  // namespace tamsel::cam
