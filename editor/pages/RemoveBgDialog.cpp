/*
 * Builds the Remove Background dialog as a SettingsFormDialog. Each control is bound to one
 * setting of the copy through table_, enable rules switch controls on and off from the stored
 * values, and layOutDialog places the controls in three groups. Each colour row and its opacity
 * box are separate entries bound to the same colour setting, the box to its alpha only.
 */
#include "editor/pages/RemoveBgDialog.h"

#include "editor/pagescore/PageTexts.h"

namespace tamsel::editor {

namespace {
using S = CPhotoboothSettings;
}  // namespace

CRemoveBgDialog::CRemoveBgDialog(QWidget* parent, CPhotoboothSettings* settings)
    : SettingsFormDialog(parent, settings, QStringLiteral("Remove Background Settings"), kRemoveBgArticle) {
    auto& t = table_;
    // A colour button stores the controls first; the opacity box alone decides the alpha.
    const auto storeFirst = [this] { table_.storeSettings(); };
    t.check(TAMSEL_SETTING(removeBgApplyToEvf), "Remove background in live view");
    t.check(TAMSEL_SETTING(removeBgBackgroundTransparent), "Transparent background");
    t.check(TAMSEL_SETTING(removeBgBackgroundColorWash), "Apply color wash to background, color:");
    t.colorRow("removeBgBackgroundColor", &S::removeBgBackgroundColor, {}, true, storeFirst);
    // The opacity box edits the colour's alpha through the reference the lambda returns, within 0
    // to 1.
    t.numberAt(
        "removeBgBackgroundColor.alpha", [](S& s) -> double& { return s.removeBgBackgroundColor.alpha; },
        "opacity (0-1.0):", SettingsTable::NumberRange(0, 1));
    t.check(TAMSEL_SETTING(removeBgBackgroundBlur), "Blur background, blur radius:");
    t.number(TAMSEL_SETTING(removeBgBackgroundBlurRadius), {}, 0, 100);
    t.number(TAMSEL_SETTING(removeBgBackgroundSaturation), "Background saturation (0-5.0):", 0, 5);
    t.number(TAMSEL_SETTING(removeBgBackgroundContrast), "Background contrast (0-5.0):", 0, 5);
    t.listByIndex(
        TAMSEL_SETTING(removeBg), "Background removal method for photos and slideshow GIFS:",
        {QStringLiteral("built-in background removal"), QStringLiteral("web service - preview size (<0.25M pixels)"),
         QStringLiteral("web service - full size")});
    t.check(TAMSEL_SETTING(removeBgAddHalo), "Add outline, color:");
    t.colorRow("removeBgHaloColor", &S::removeBgHaloColor, {}, true, storeFirst);
    t.numberAt(
        "removeBgHaloColor.alpha", [](S& s) -> double& { return s.removeBgHaloColor.alpha; },
        "opacity (0-1.0):", SettingsTable::NumberRange(0, 1));
    t.number(TAMSEL_SETTING(removeBgHaloPercentage), "Outline size (% of image width):", 0.1, 50);
    t.number(TAMSEL_SETTING(removeBgHaloXOffset), "Outline x offset (% of image width):", 0, 50);
    t.number(TAMSEL_SETTING(removeBgHaloYOffset), "y offset:", 0, 50);

    const auto transparent = [](const S& v) { return v.removeBgBackgroundTransparent; };
    // The enable rules read the stored settings: with a transparent background, the wash, blur,
    // saturation and contrast controls are off and the removal method is on; without it, the
    // opposite holds.
    t.enableWhen({"removeBgBackgroundBlur", "removeBgBackgroundColorWash", "removeBgBackgroundSaturation",
                  "removeBgBackgroundContrast"},
                 [transparent](const S& v) { return !transparent(v); });
    // Example: with the background not transparent and blur ticked, the radius is enabled; ticking
    // Transparent disables it again, whatever the blur box says.
    t.enableWhen({"removeBgBackgroundBlurRadius"},
                 [transparent](const S& v) { return !transparent(v) && v.removeBgBackgroundBlur; });
    t.enableWhen({"removeBgBackgroundColorButton", "removeBgBackgroundColor.alpha"},
                 [transparent](const S& v) { return !transparent(v) && v.removeBgBackgroundColorWash; });
    // The outline controls depend only on the outline box, not on transparency.
    t.enableWhen({"removeBgHaloColorButton", "removeBgHaloColor.alpha", "removeBgHaloPercentage", "removeBgHaloXOffset",
                  "removeBgHaloYOffset"},
                 [](const S& v) { return v.removeBgAddHalo; });
    t.enableWhen({"removeBg"}, transparent);

    // The ids ending in Row and Button belong to the colour rows that colorRow added above.
    layOutDialog({
        {0, {}, {{"removeBgApplyToEvf"}}},
        {0,
         "Background",
         {{"removeBgBackgroundTransparent"},
          {"removeBg"},
          {"removeBgBackgroundColorWash", "removeBgBackgroundColorRow", "removeBgBackgroundColor.alpha"},
          {"removeBgBackgroundBlur", "removeBgBackgroundBlurRadius"},
          {"removeBgBackgroundSaturation"},
          {"removeBgBackgroundContrast"}}},
        {0,
         "Outline",
         {{"removeBgAddHalo", "removeBgHaloColorRow", "removeBgHaloColor.alpha"},
          {"removeBgHaloPercentage"},
          {"removeBgHaloXOffset", "removeBgHaloYOffset"}}},
    });
}

}  // namespace tamsel::editor
