/*
 * Builds the OK/Cancel/Help row at the foot of the hub's dialogs and connects each button to its
 * dialog. Help and F1 both go through openHelpPage, which opens the page under the hub's title.
 */
#include "hub/app/DialogButtons.h"

#include "common/ui/HelpPage.h"
#include "hub/core/HubLogic.h"

#include <QBoxLayout>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>

namespace tamsel::hub {

void openHelpPage(QWidget* parent, const QString& url) { openHelpPageInBrowser(parent, kHubTitle, url); }

DialogButtons addDialogButtons(QDialog* dialog, QBoxLayout* layout, const QString& helpUrl, HelpPlace helpPlace) {
    DialogButtons b;
    auto* row = new QHBoxLayout;
    // Only a non-empty URL gets a Help button, so every later use of helpButton first checks it
    // for null.
    if (!helpUrl.isEmpty()) b.helpButton = new QPushButton(QStringLiteral("Help"), dialog);
    b.okButton = new QPushButton(QStringLiteral("OK"), dialog);
    b.cancelButton = new QPushButton(QStringLiteral("Cancel"), dialog);
    // As the default button, OK is pressed by Enter in the dialog.
    b.okButton->setDefault(true);
    if (b.helpButton && helpPlace == HelpPlace::Left) row->addWidget(b.helpButton);
    row->addStretch();
    row->addWidget(b.okButton);
    row->addWidget(b.cancelButton);
    if (b.helpButton && helpPlace == HelpPlace::Right) row->addWidget(b.helpButton);
    layout->addLayout(row);
    QObject::connect(b.okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(b.cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    if (b.helpButton) {
        QObject::connect(b.helpButton, &QPushButton::clicked, dialog,
                         [dialog, helpUrl] { openHelpPage(dialog, helpUrl); });
        // F1 clicks the Help button instead of opening the page itself, so both take one path; the
        // dialog owns the shortcut.
        auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
        QObject::connect(f1, &QShortcut::activated, b.helpButton, &QPushButton::click);
    }
    return b;
}

}  // namespace tamsel::hub
