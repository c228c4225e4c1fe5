#include "common/ui/WindowHints.h"

#include <QWidget>
#include <QWindow>

namespace tamsel {

void setWindowHint(QWidget* window, Qt::WindowType hint, bool on) {
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(hint, on);
    if (flags == window->windowFlags()) return;
    window->overrideWindowFlags(flags);
    // A native window made later takes the widget's flags; one that exists takes them here (on X
    // the window manager is asked to change its state, the window is not made anew).
    if (QWindow* native = window->windowHandle()) native->setFlags(flags);
}

}  // namespace tamsel
