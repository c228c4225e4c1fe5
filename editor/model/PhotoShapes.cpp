/*
 * Looks up entries of the static kPhotoShapes table by stored name or by wizard index, returning a
 * pointer into the table or null, and formats an entry's ratio text.
 */
#include "editor/model/PhotoShapes.h"

#include <iterator>

namespace tamsel::editor {

QString PhotoShape::RatioText() const { return QStringLiteral("%1:%2").arg(longSide).arg(shortSide); }

const PhotoShape* FindPhotoShape(const QString& name) {
    for (const PhotoShape& a : kPhotoShapes)
        if (name == QLatin1String(a.name)) return &a;
    return nullptr;
}

const PhotoShape* PhotoShapeAt(int index) {
    return index >= 0 && index < int(std::size(kPhotoShapes)) ? &kPhotoShapes[index] : nullptr;
}

}  // namespace tamsel::editor
