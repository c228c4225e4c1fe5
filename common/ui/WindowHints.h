// A top-level window's hints (stay on top, ...) changed in place. QWidget::setWindowFlag makes
// the window anew: a shown window is hidden first, which ends a dialog's exec() and so the
// program whose main window it is, and a window not yet shown whose place was set has that
// place taken as its frame's, so the window manager puts it lower and further right than asked.
#pragma once

#include <Qt>

class QWidget;

namespace tamsel {

// Sets or clears hint on the top-level window: the widget keeps the flags, and its native
// window, when it has one, takes them from the window system as it stands. The window stays
// shown or hidden, where it is and as large as it is.
void setWindowHint(QWidget* window, Qt::WindowType hint, bool on);

}  // namespace tamsel
