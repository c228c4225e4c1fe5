// The common body of the settings pages: a page is a table of controls bound to members of the
// working settings (ExchangeTable), enable and show rules, buttons that open dialogs on a copy
// of the settings, colour swatches and a help article. A page class only declares its table,
// rules, buttons and layout in its constructor.
//
//   activate: first OnInitDialog (load the controls, UpdateControls), then every time
//             OnSetActive (load the controls, UpdateControls)
//   leave/OK: OnKillActive stores the controls with their checks; a refusal keeps the page
#pragma once

#include "editor/pages/SettingsDialogs.h"
#include "editor/pages/SettingsPage.h"
#include "editor/pages/SettingsTable.h"

#include <QPushButton>

#include <vector>

namespace tamsel::editor {

class SettingsFormPage : public SettingsPage {
public:
    using Settings = CPhotoboothSettings;

    // helpArticle: the page's help article path, nullptr for a page without help.
    SettingsFormPage(CPhotoboothSettings* settings, QWidget* parent, const char* helpArticle);

    QString helpUrl() const override;

    SettingsTable& table() { return table_; }
    const SettingsTable& table() const { return table_; }

    // Controls <- working copy (with the colour swatches).
    void loadControls();
    // Controls -> working copy with their checks; false (message shown, focus on the control)
    // at the first refused value.
    bool storeControls();
    // Enables, disables, shows and hides the controls by the page's rules, judged on the
    // working copy as the controls would store it. Never shows a message.
    void UpdateControls();

    // What a dialog button does after its dialog ends with OK.
    enum class AfterOk {
        Assign,               // assign the copy back only; the controls keep what they show
        AssignAndLoad,        // ... then load the controls from the working copy
        AssignLoadAndUpdate,  // ... then load the controls and run UpdateControls
    };
    // Opens a dialog on a copy of the working copy: store the controls (unless storeFirst is
    // false; a refusal does not stop the dialog), copy, run, on OK assign back and do after.
    // Returns true when the dialog ended with OK.
    bool runOnCopy(SettingsDialogKind kind, AfterOk after, bool storeFirst = true);

protected:
    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnKillActive() override;

    // Page-specific work after the rules (texts that follow the settings).
    virtual void afterRules(const CPhotoboothSettings& view) {}

    // A button that opens a dialog on a copy of the settings; disabled while the dialog does
    // not exist. beforeOpen runs first (after the store, before the copy is made).
    QPushButton* dialogButton(const char* name, const QString& text, SettingsDialogKind kind, AfterOk after,
                              std::function<void()> beforeOpen = {});
    // A colour setting: swatch `name` and its "..." button `name`Button, laid out together with
    // their label as `name`Row. The controls are not stored first; on OK of the colour dialog
    // the colour is set (alpha 1).
    void colorRow(const char* name, CGColor CPhotoboothSettings::*member, const QString& label);

    // Puts the groups on the page (with the page's own extra widgets below, when given).
    void layOutPage(const std::vector<ControlSet::Group>& groups);

    SettingsTable table_;

private:
    QString helpArticle_;
};

}  // namespace tamsel::editor
