// The desktop's trash, by the freedesktop.org trash rules, so that a deleted event folder can
// be restored from the file manager.
//
// An entry on the file system of the home trash ($XDG_DATA_HOME/Trash, normally
// ~/.local/share/Trash, made when missing) is renamed into it. An entry on another file
// system goes into that volume's trash ($top/.Trash/$uid when $top/.Trash is a real folder
// with the sticky bit, else $top/.Trash-$uid, made when missing); when the volume has no
// usable trash it is copied into the home trash and then removed. Each trashed entry gets its
// .trashinfo file (original path and deletion date) beside it in the trash's info folder.
#pragma once

#include <QString>

namespace tamsel {

struct TrashPlaces {
    QString homeTrash;  // empty: $XDG_DATA_HOME/Trash (or ~/.local/share/Trash)
    QString volumeTop;  // empty: the mount point of the entry's file system
};

// Moves the file or folder at path into a trash. True when it lies in a trash now, with its
// .trashinfo (*trashedAs: its path there); false when no trash could take it, and the entry
// is then where it was. Only when the copy into the home trash succeeded but removing the
// original failed part way is false returned with a complete copy in the trash.
bool moveToTrash(const QString& path, QString* trashedAs = nullptr);
bool moveToTrash(const QString& path, const TrashPlaces& places, QString* trashedAs = nullptr);

}  // namespace tamsel
