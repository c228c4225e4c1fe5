// The entry points the settings pages call: each editor runs on a copy of the settings and,
// when it ends with OK or Save, assigns the copy back. The result says whether the settings
// changed.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/layoutcore/GifFrames.h"

#include <memory>

namespace tamsel::editor {

class CPhotoboothSettings;

// The print layout editor (Photos page).
bool EditPrintLayout(QWidget* parent, CPhotoboothSettings& settings);

// The GIF layout editor of the burst GIF (Burst GIFs page) or the slideshow GIF (Slideshow page).
bool EditGifLayout(QWidget* parent, CPhotoboothSettings& settings, GifLayoutMode mode);

// The custom slideshow layout and its animation layers (Slideshow page, "Settings...").
bool EditSlideshowCustomSettings(QWidget* parent, CPhotoboothSettings& settings);

// The same editors for a caller that runs the dialog itself: built on *copy, which they
// overwrite with their result when they end with OK or Save.
std::unique_ptr<QDialog> MakePrintLayoutDialog(QWidget* parent, CPhotoboothSettings* copy);
std::unique_ptr<QDialog> MakeGifLayoutDialog(QWidget* parent, CPhotoboothSettings* copy, GifLayoutMode mode);
std::unique_ptr<QDialog> MakeSlideshowCustomDialog(QWidget* parent, CPhotoboothSettings* copy);

}  // namespace tamsel::editor
