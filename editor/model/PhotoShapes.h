// The shapes of the camera's photos, one table: the name a profile stores as its aspectRatio,
// in the order the setup wizard of "Create event..." offers them (its answer is the index),
// with the photo's long and short side.
#pragma once

#include <QString>

namespace tamsel::editor {

struct PhotoShape {
    const char* name;
    int longSide, shortSide;
    bool square() const { return longSide == shortSide; }
    // "4:3", "1:1", ...
    QString RatioText() const;
};

inline constexpr PhotoShape kPhotoShapes[] = {
    {"normal", 4, 3},
    {"square", 1, 1},
    {"dslr3to2", 3, 2},
    {"video16to9", 16, 9},
};

// The entry of a stored name (exactly as stored); null for any other text.
const PhotoShape* FindPhotoShape(const QString& name);
// The entry at the wizard's index; null outside the table.
const PhotoShape* PhotoShapeAt(int index);

}  // namespace tamsel::editor
