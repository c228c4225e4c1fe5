// Composes a print layout page at print resolution: background, photo slots (their images or
// numbered placeholders), overlay, QR codes, captions, the selection with its handles, effect
// notes and the sharing crop shade. Painting reads the settings and never changes them: the
// caption boxes and letter heights it measures are handed back apart.
#pragma once

#include "editor/layoutcore/LayoutCommon.h"

#include <QHash>
#include <QImage>
#include <QString>

namespace tamsel::editor {

class CPhoto;
class CPhotoboothSettings;

// A caption's anchor and the size of its text, as last measured.
struct CaptionBox {
    double x = 0, y = 0, w = 0, h = 0;
};

struct PrintLayoutScene {
    const CPhotoboothSettings* settings = nullptr;
    const CSelectedItems* photos = nullptr;
    const CSelectedItems* captions = nullptr;
    const CSelectedItems* qrcodes = nullptr;
    const QImage* background = nullptr;  // null or empty: none
    const QImage* overlay = nullptr;
    const QHash<QString, QImage>* images = nullptr;  // images of named slots by name
    bool showEffects = false;
    bool showSharingCrop = false;
    double handleRadius = 7;
};

struct PrintLayoutMeasures {
    QHash<int, CaptionBox> captionBoxes;  // by caption index
    QHash<int, int> captionSizes;         // height of "M" in each caption's font
};

// Draws the scene onto canvas (print size, RGB).
void PaintPrintLayout(QImage& canvas, const PrintLayoutScene& scene, PrintLayoutMeasures* measures);

// The placeholder colour of a slot (number zero-based), dimmed or normal.
QColor PhotoSlotColor(int number, bool dimmed);
// The label of a slot: number + 1, or its suffixed name.
QString PhotoSlotLabel(const CPhoto& photo);
// The file name of a slot's image with its suffix put in before the extension.
QString SuffixedName(const QString& name, const QString& suffix);
// The effect note of a slot, one line each, every line ending in a line break.
QString PhotoEffectNote(const CPhoto& photo);
// The anchor shift of an alignment: W/2 for "center", W for "right", else 0.
double AlignmentShift(const QString& alignment, double width);
// The caption's box measured as the painter draws it.
CaptionBox MeasureCaptionBox(const CCaption& caption);

}  // namespace tamsel::editor
