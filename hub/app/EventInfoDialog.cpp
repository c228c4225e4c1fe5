#include "hub/app/EventInfoDialog.h"

#include "hub/app/HubLogic.h"
#include "platform/MessageBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tamsel::hub {

CEventInfoDialog::CEventInfoDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Event Info"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    eventNameEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Event name:"), eventNameEdit);
    for (int i = 0; i < 5; ++i) {
        eventStringEdits[i] = new QLineEdit(this);
        form->addRow(QStringLiteral("Event string %1:").arg(i + 1), eventStringEdits[i]);
    }
    printCounterEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Print counter:"), printCounterEdit);
    layout->addLayout(form);
    auto* note = new QLabel(QStringLiteral("The event info can be accessed using the tokens {eventName} and {eventString1} "
                                           "to {eventString5}. This information can also be shared with other "
                                           "applications via the Windows registry."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QHBoxLayout;
    helpButton = new QPushButton(QStringLiteral("Help"), this);
    okButton = new QPushButton(QStringLiteral("OK"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    okButton->setDefault(true);
    buttons->addWidget(helpButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &CEventInfoDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CEventInfoDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, [] { openInBrowser(kEventInfoHelpUrl); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, helpButton, &QPushButton::click);
}

void CEventInfoDialog::showMembers() {
    eventNameEdit->setText(eventName);
    for (int i = 0; i < 5; ++i) eventStringEdits[i]->setText(eventStrings[i]);
    printCounterEdit->setText(QString::number(printCounter));
}

bool CEventInfoDialog::readControls() {
    eventName = eventNameEdit->text();
    for (int i = 0; i < 5; ++i) eventStrings[i] = eventStringEdits[i]->text();
    if (std::optional<int> v = parseWholeNumber(printCounterEdit->text(), 0, kMaxPrintCounter)) {
        printCounter = *v;
        return true;
    }
    showMessage(this, kHubTitle, rangeMessage(0, kMaxPrintCounter), MbIcon::Warning);
    printCounterEdit->setFocus();
    printCounterEdit->selectAll();
    return false;
}

int CEventInfoDialog::exec() {
    showMembers();
    return QDialog::exec();
}

void CEventInfoDialog::accept() {
    if (readControls()) QDialog::accept();
}

}  // namespace tamsel::hub
