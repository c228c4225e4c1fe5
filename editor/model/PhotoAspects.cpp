/*
 * Looks up kPhotoAspects by name (first exact match) or by bounds-checked index, returning null
 * otherwise. RatioText turns longSide 3, shortSide 2 into "3:2".
 */
#include "editor/model/PhotoAspects.h"

#include <iterator>

namespace tamsel::editor {

QString PhotoAspect::RatioText() const { return QStringLiteral("%1:%2").arg(longSide).arg(shortSide); }

const PhotoAspect* FindPhotoAspect(const QString& name) {
    for (const PhotoAspect& a : kPhotoAspects)
        if (name == QLatin1String(a.name)) return &a;
    return nullptr;
}

const PhotoAspect* PhotoAspectAt(int index) {
    return index >= 0 && index < int(std::size(kPhotoAspects)) ? &kPhotoAspects[index] : nullptr;
}

}  // namespace tamsel::editor
