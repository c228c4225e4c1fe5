// The controls of a page or dialog on one settings object: the exchange table bound to it and
// the colour swatches that show its colours.
#pragma once

#include "editor/model/PhotoboothSettings.h"
#include "editor/pages/DataExchange.h"

#include <functional>
#include <utility>
#include <vector>

namespace tamsel::editor {

class ColorSwatch;

// "member", &CPhotoboothSettings::member
#define TAMSEL_SETTING(member) TAMSEL_FIELD(::tamsel::editor::CPhotoboothSettings, member)

class SettingsTable : public ExchangeTable<CPhotoboothSettings> {
public:
    SettingsTable(QWidget* owner, CPhotoboothSettings* settings)
        : ExchangeTable<CPhotoboothSettings>(owner), settings_(settings) {}

    CPhotoboothSettings* settings() const { return settings_; }

    // Controls and swatches <- settings.
    void loadSettings();
    // Controls -> settings with their checks; false (message shown, focus on the control, the
    // control in *refused) at the first refused value.
    bool storeSettings(QWidget** refused = nullptr);
    // The settings as the controls would store them now (no message).
    CPhotoboothSettings currentView() { return view(*settings_); }
    // Enables and shows the controls by their rules, judged on currentView(); returns that view.
    CPhotoboothSettings applyCurrentRules() {
        CPhotoboothSettings v = currentView();
        applyRules(v);
        return v;
    }

    // A colour: swatch `name` and its "..." button `name`Button, laid out with the label as
    // `name`Row. beforeEdit runs when the button is pressed, before the colour dialog opens. On
    // OK of the colour dialog red, green and blue take the chosen colour; alpha becomes 1, or is
    // kept with keepAlpha.
    void colorRow(const char* name, CGColor CPhotoboothSettings::*member, const QString& label, bool keepAlpha = false,
                  std::function<void()> beforeEdit = {});
    // Paints the swatches again from the settings.
    void paintSwatches();

private:
    CPhotoboothSettings* settings_;
    std::vector<std::pair<ColorSwatch*, CGColor CPhotoboothSettings::*>> swatches_;
};

}  // namespace tamsel::editor
