/*
 * Implements the form dialog over a SettingsTable bound to the copy it was given. The constructor
 * ties every control change to UpdateControls, OnInitDialog loads the controls and applies the
 * rules, and OnOK stores with checks before accepting. deactivate clears the last refused control
 * before storing, so refusedControl reports only the latest attempt. layOutDialog puts the table's
 * groups above a button row: the named buttons, an optional Help, a stretch, then OK and Cancel.
 */
#include "editor/pages/SettingsFormDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::editor {

SettingsFormDialog::SettingsFormDialog(QWidget* parent, CPhotoboothSettings* settings, const QString& title,
                                       const char* helpArticle)
    : PageDialog(parent),
      table_(this, settings),
      helpArticle_(helpArticle ? QString::fromLatin1(helpArticle) : QString()) {
    setWindowTitle(title);
    table_.setOnChange([this] { UpdateControls(); });
}

bool SettingsFormDialog::deactivate() {
    // Reset first so a successful store leaves refusedControl null rather than pointing at a
    // control refused earlier.
    refused_ = nullptr;
    return table_.storeSettings(&refused_);
}

void SettingsFormDialog::OnInitDialog() {
    PageDialog::OnInitDialog();
    table_.loadSettings();
    UpdateControls();
}

void SettingsFormDialog::UpdateControls() { afterRules(table_.applyCurrentRules()); }

void SettingsFormDialog::OnOK() {
    // Loads the controls if the dialog was never initialised, so OK stores values taken from the
    // copy rather than controls never filled.
    activate();
    // On a refused value the dialog stays open with the message shown.
    if (deactivate()) accept();
}

QHBoxLayout* SettingsFormDialog::buttonRow(const QStringList& leftButtons) {
    auto* row = new QHBoxLayout;
    // Each name must already be a control in the table; they are placed left to right in the order
    // given.
    for (const QString& name : leftButtons) row->addWidget(table_.control(name));
    if (!helpArticle_.isEmpty()) {
        // OnHelp, not a lambda on this dialog's helpArticle(), so a derived dialog's article counts.
        table_.button("helpButton", QStringLiteral("Help"), [this] { OnHelp(); });
        row->addWidget(table_.control(QStringLiteral("helpButton")));
    }
    row->addStretch(1);
    // OK goes through the virtual OnOK so that a derived dialog's override is the one run.
    row->addWidget(OkCancelButtons(this, [this] { OnOK(); }));
    return row;
}

void SettingsFormDialog::layOutDialog(const std::vector<ControlSet::Group>& groups, const QStringList& leftButtons) {
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(table_.layOut(groups));
    layout->addLayout(buttonRow(leftButtons));
}

}  // namespace tamsel::editor
