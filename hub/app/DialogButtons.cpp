#include "hub/app/DialogButtons.h"

#include "hub/core/HubLogic.h"

#include <QBoxLayout>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>

namespace tamsel::hub {

DialogButtons addDialogButtons(QDialog* dialog, QBoxLayout* layout, const QString& helpUrl, HelpPlace helpPlace) {
    DialogButtons b;
    auto* row = new QHBoxLayout;
    if (!helpUrl.isEmpty()) b.help = new QPushButton(QStringLiteral("Help"), dialog);
    b.ok = new QPushButton(QStringLiteral("OK"), dialog);
    b.cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    b.ok->setDefault(true);
    if (b.help && helpPlace == HelpPlace::Left) row->addWidget(b.help);
    row->addStretch();
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    if (b.help && helpPlace == HelpPlace::Right) row->addWidget(b.help);
    layout->addLayout(row);
    QObject::connect(b.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    if (b.help) {
        QObject::connect(b.help, &QPushButton::clicked, dialog, [helpUrl] { openInBrowser(helpUrl); });
        auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
        QObject::connect(f1, &QShortcut::activated, b.help, &QPushButton::click);
    }
    return b;
}

}  // namespace tamsel::hub
