// A dialog that a settings page opens on a copy of its settings (the page makes the copy and
// assigns it back after OK): its controls are bound to the copy by table, with enable rules
// that follow the controls at once; OK stores them with their checks and closes only when every
// value was taken; Cancel leaves the copy to be thrown away.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/pages/PageDialog.h"
#include "editor/pages/SettingsTable.h"

#include <QStringList>

#include <vector>

namespace tamsel::editor {

class SettingsFormDialog : public PageDialog {
public:
    // helpArticle: the dialog's help article path, nullptr for a dialog without help.
    SettingsFormDialog(QWidget* parent, CPhotoboothSettings* settings, const QString& title,
                       const char* helpArticle = nullptr);

    CPhotoboothSettings* settings() const { return table_.settings(); }
    SettingsTable& table() { return table_; }
    const SettingsTable& table() const { return table_; }

    // Loads the controls once (the dialog does so itself when first shown).
    void activate() {
        if (!isInitialised()) OnInitDialog();
    }
    // Stores the controls with their checks; false at the first refused value (its message
    // shown, the control in refusedControl()).
    bool deactivate();
    QWidget* refusedControl() const { return refused_; }

    void OnInitDialog() override;
    // Enables and shows the controls by their rules, judged on the settings as the controls
    // would store them now. Never shows a message.
    void UpdateControls();
    // Stores the controls with their checks and closes with OK when every value was taken.
    virtual void OnOK();

    QString helpArticle() const override { return helpArticle_; }

protected:
    // Work after the rules (texts that follow the settings).
    virtual void afterRules(const CPhotoboothSettings& view) {}
    // Puts the groups into the dialog with a row of buttons below: the named buttons on the
    // left, then OK and Cancel (and "Help" when the dialog has a help article).
    void layOutDialog(const std::vector<ControlSet::Group>& groups, const QStringList& leftButtons = {});
    // The row of buttons below the groups, for dialogs that lay out their body themselves.
    QHBoxLayout* buttonRow(const QStringList& leftButtons = {});

    SettingsTable table_;

private:
    QString helpArticle_;
    QWidget* refused_ = nullptr;
};

}  // namespace tamsel::editor
