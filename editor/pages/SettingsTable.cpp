/*
 * Binds the exchange table to one settings object and keeps its colour swatches in step with it.
 * Loading fills the controls and then repaints every swatch from its member; storing goes through
 * the table's checked store. A colour row registers a swatch with its member pointer, adds a "..."
 * button that edits that member directly, and puts both into one row widget under a label.
 */
#include "editor/pages/SettingsTable.h"

#include "editor/pages/ColorSwatch.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tamsel::editor {

void SettingsTable::loadSettings() {
    load(*settings_);
    // The swatches are painted from their members after the table load.
    paintSwatches();
}

bool SettingsTable::storeSettings(QWidget** refused) { return store(*settings_, refused); }

void SettingsTable::paintSwatches() {
    for (auto& [swatch, member] : swatches_) swatch->paint(settings_->*member);
}

void SettingsTable::colorRow(const char* name, CGColor CPhotoboothSettings::*member, const QString& label,
                             bool keepAlpha, std::function<void()> beforeEdit) {
    auto* row = new QWidget(owner());
    auto* swatch = new ColorSwatch(row);
    add(QString::fromLatin1(name), swatch);
    swatches_.emplace_back(swatch, member);
    const QByteArray buttonName = QByteArray(name) + "Button";
    QPushButton* button =
        this->button(buttonName.constData(), QStringLiteral("..."), [this, swatch, member, keepAlpha, beforeEdit] {
            if (beforeEdit) beforeEdit();
            // The chosen colour goes into the settings at once, without a store; the swatch is
            // repainted only when EditColor reports OK.
            if (EditColor(owner(), settings_->*member, keepAlpha)) swatch->paint(settings_->*member);
        });
    // Moved into the row so it sits beside the swatch in the row's layout.
    button->setParent(row);
    button->setFixedWidth(32);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(swatch);
    h->addWidget(button);
    h->addStretch(1);
    // Registered as `name`Row with the label, so a layout names the row rather than the swatch or
    // the button.
    add(QString::fromLatin1(name) + QStringLiteral("Row"), row, newLabel(label));
}

}  // namespace tamsel::editor
