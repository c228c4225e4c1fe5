// A level bar in a frame: the frame's inside, one pixel in on every side, filled with a colour
// up to the level (0..100) of its width.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QColor>
#include <QWidget>

namespace tamsel::cam {

class CColorBar : public QWidget {
    Q_OBJECT
public:
    explicit CColorBar(QWidget* parent = nullptr);

    // Clamps to 0..100; a new level resizes the bar in its frame.
    void SetLevel(int level);
    int level() const { return level_; }
    // A new colour repaints the bar.
    void SetColor(const QColor& color);
    QColor color() const { return color_; }
    // The frame the bar is sized in (the bar becomes its child); sizes the bar at once.
    void SetFrame(QFrame* frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resizeToLevel();
    QFrame* frame_ = nullptr;
    int level_ = 0;
    QColor color_ = Qt::black;
};

}  // namespace tamsel::cam
