/*
 * Edits the current event's name, its five event strings and the print counter. exec shows the
 * public members in the line edits, and OK reads them back. When ParseIntInRange refuses the
 * counter for the range 0 to kMaxPrintCounter, the dialog stays open with the range message.
 */
#include "hub/app/EventInfoDialog.h"

#include "common/Helpers.h"
#include "common/ui/MessageBox.h"
#include "hub/app/DialogButtons.h"
#include "hub/core/HubLogic.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::hub {

CEventInfoDialog::CEventInfoDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Event Info"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    eventNameEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Event name:"), eventNameEdit);
    // The labels number the edits 1 to 5, matching the tokens eventString1 to eventString5 in the
    // note.
    for (int i = 0; i < 5; ++i) {
        eventStringEdits[i] = new QLineEdit(this);
        form->addRow(QStringLiteral("Event string %1:").arg(i + 1), eventStringEdits[i]);
    }
    printCounterEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Print counter:"), printCounterEdit);
    layout->addLayout(form);
    auto* note =
        new QLabel(QStringLiteral("The event info can be accessed using the tokens {eventName} and {eventString1} "
                                  "to {eventString5}. This information can also be shared with other "
                                  "applications via the Windows registry."),
                   this);
    note->setWordWrap(true);
    layout->addWidget(note);
    // The buttons are copied into the DialogButtons base; Help opens the event-info page.
    DialogButtons::operator=(addDialogButtons(this, layout, kEventInfoHelpUrl));
}

void CEventInfoDialog::showMembers() {
    eventNameEdit->setText(eventName);
    for (int i = 0; i < 5; ++i) eventStringEdits[i]->setText(eventStrings[i]);
    printCounterEdit->setText(QString::number(printCounter));
}

// The name and strings are stored before the counter is checked, so a refused counter still leaves
// the new texts in the members while printCounter keeps its old value.
bool CEventInfoDialog::readControls() {
    eventName = eventNameEdit->text();
    for (int i = 0; i < 5; ++i) eventStrings[i] = eventStringEdits[i]->text();
    if (std::optional<int> v = ParseIntInRange(printCounterEdit->text(), 0, kMaxPrintCounter)) {
        printCounter = *v;
        return true;
    }
    showMessage(this, kHubTitle, IntegerRangeMessage(0, kMaxPrintCounter), MbIcon::Warning);
    printCounterEdit->setFocus();
    printCounterEdit->selectAll();
    return false;
}

int CEventInfoDialog::exec() {
    showMembers();
    return QDialog::exec();
}

void CEventInfoDialog::accept() {
    // The dialog closes with OK only when readControls accepts the counter; otherwise it stays
    // open on the selected counter field.
    if (readControls()) QDialog::accept();
}

}  // namespace tamsel::hub
