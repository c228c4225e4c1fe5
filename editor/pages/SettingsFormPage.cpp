/*
 * Implements the common page body, whose table writes straight into the sheet's working settings.
 * Each control change reruns UpdateControls, and every showing reloads the controls and applies
 * the rules. Leaving stores with checks and records the refused control on the page. Dialog
 * buttons go through runOnCopy, which hands a copy to the dialog and assigns it back only on OK.
 */
#include "editor/pages/SettingsFormPage.h"

#include "editor/shared/EditorUi.h"

#include <QBoxLayout>
#include <QDialog>

namespace tamsel::editor {

SettingsFormPage::SettingsFormPage(CPhotoboothSettings* settings, QWidget* parent, const char* helpArticle)
    : SettingsPage(settings, parent), table_(this, settings), helpArticle_(QString::fromLatin1(helpArticle)) {
    table_.setOnChange([this] { UpdateControls(); });
}

QString SettingsFormPage::helpUrl() const { return helpArticle_.isEmpty() ? QString() : editorHelpUrl(helpArticle_); }

void SettingsFormPage::loadControls() { table_.loadSettings(); }

bool SettingsFormPage::storeControls() {
    QWidget* refused = nullptr;
    const bool stored = table_.storeSettings(&refused);
    // On success refused stays null, which clears any control refused before.
    setRefusedControl(refused);
    return stored;
}

void SettingsFormPage::UpdateControls() { afterRules(table_.applyCurrentRules()); }

void SettingsFormPage::OnInitDialog() {
    loadControls();
    UpdateControls();
}

void SettingsFormPage::OnSetActive() {
    loadControls();
    UpdateControls();
}

bool SettingsFormPage::OnKillActive() { return storeControls(); }

bool SettingsFormPage::runOnCopy(SettingsDialogKind kind, AfterOk after, bool storeFirst) {
    const SettingsDialogFactory factory = SettingsDialogFor(kind);
    // A kind with no dialog opens nothing and answers false, as a Cancel would.
    if (!factory) return false;
    if (storeFirst) storeControls();  // the dialog opens even after a refused value
    // The dialog edits only this copy, so a null dialog or a Cancel leaves the working settings
    // untouched.
    CPhotoboothSettings copy(*settings());
    std::unique_ptr<QDialog> dialog = factory(this, &copy);
    if (!dialog || RunModal(*dialog) != QDialog::Accepted) return false;
    *settings() = copy;
    // Assign stops after the assignment; AssignAndLoad reloads the controls without rerunning the
    // rules; AssignLoadAndUpdate does both.
    if (after != AfterOk::Assign) loadControls();
    if (after == AfterOk::AssignLoadAndUpdate) UpdateControls();
    return true;
}

QPushButton* SettingsFormPage::dialogButton(const char* name, const QString& text, SettingsDialogKind kind,
                                            AfterOk after, std::function<void()> beforeOpen) {
    QPushButton* b = table_.button(name, text, [this, kind, after, beforeOpen = std::move(beforeOpen)] {
        // The factory is looked up again at each press, so one replaced after construction is
        // used, and an empty one makes the press do nothing.
        if (!SettingsDialogFor(kind)) return;
        if (beforeOpen) {
            // Storing before beforeOpen lets it see the controls' values; runOnCopy then stores a
            // second time before copying.
            storeControls();
            beforeOpen();
        }
        runOnCopy(kind, after);
    });
    // Availability is decided once, when the button is made.
    table_.setAvailable(QString::fromLatin1(name), bool(SettingsDialogFor(kind)));
    return b;
}

void SettingsFormPage::colorRow(const char* name, CGColor CPhotoboothSettings::*member, const QString& label) {
    table_.colorRow(name, member, label);
}

void SettingsFormPage::layOutPage(const std::vector<ControlSet::Group>& groups) {
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(table_.layOut(groups));
}

}  // namespace tamsel::editor
