/*
 * Renders the built-in SVG once into an icon holding seven square pixmap sizes, which every later
 * call returns.
 */
#include "common/ui/ProgramIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace tamsel {

QIcon programIcon() {
    static const QIcon icon = [] {
        QIcon made;
        QSvgRenderer renderer{QByteArray(programIconSvg())};
        // An SVG that fails to parse leaves the icon empty, and that empty icon is kept as well.
        if (!renderer.isValid()) return made;
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            QPixmap pixmap(size, size);
            // Transparent, so the corners show through.
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            renderer.render(&p);
            p.end();
            made.addPixmap(pixmap);
        }
        return made;
    }();
    return icon;
}

}  // namespace tamsel
