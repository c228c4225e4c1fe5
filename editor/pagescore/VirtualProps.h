// Virtual props: PNG images in a profile folder ("prop*.png") that the booth draws over faces.
// Each prop's file name carries its size tag "_{w60%h45%}": w (5..100) is the eye distance of a
// face as a percentage of the prop's width, h (0..100) the height of the eye line above the
// prop's bottom edge as a percentage of the prop's height. A prop whose base name contains
// "Normal" can have a mirrored partner with "Reversed" before "Normal" (prop1Normal and
// prop1ReversedNormal); partners always carry the same tag.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tamsel::editor {

// The part of a file name before its first "_" (when that is not the first character), else
// before its first "."; empty otherwise.
QString GetPropBaseName(const QString& fileName);
// "_{w%d%h%d%}.png"
QString PropSizeTag(int w, int h);

struct PropSize {
    int w = 50;
    int h = 50;
};
// The numbers of a name's size tag (each 50 when the name has none).
PropSize PropSizeOf(const QString& name);
// The name with the size tag of w and h in place of its own (or added).
QString PropNameWithSize(const QString& name, int w, int h);
// The base name of the mirrored partner: without "Reversed" when it stands right after "prop"
// and a number, else with "Reversed" put there.
QString PropPartnerBase(const QString& base);

// The eye distance and eye line of the sample portrait the props are shown on.
inline constexpr int kPortraitWidth = 1500;
inline constexpr int kPortraitHeight = 1750;
inline constexpr int kPortraitEyeDistance = 218;
inline constexpr int kPortraitEyeLine = 1044;
// Where a prop of that size is drawn on the portrait for w and h.
QRect PropPlacement(QSize prop, int w, int h);

// One listed prop: the file it was read from and the name it gets on Save.
struct PropEntry {
    QString file;
    QString name;
    bool operator==(const PropEntry&) const = default;
};

// The props of a folder in name order: each "prop*.png" file (any case), a "Normal" prop
// followed by its "ReversedNormal" partner when there is one; other "Reversed" props are not
// listed on their own.
QList<PropEntry> ListProps(const QString& folder);
// Gives the entry at index, and its partner, the size tag of w and h.
void ResizeProp(QList<PropEntry>& entries, int index, int w, int h);
// True when Save would rename a file.
bool PropsChanged(const QList<PropEntry>& entries);
// Renames each entry's file to its new name within the folder. A file is never renamed onto
// another one (nor anything else that exists): such entries, and renames that fail, are
// returned as "old -> new" texts; the other renames go on.
QStringList SaveProps(const QString& folder, const QList<PropEntry>& entries);

}  // namespace tamsel::editor
