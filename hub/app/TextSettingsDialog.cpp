/*
 * Builds the form for the text-messaging account and keeps its five text members apart from the
 * line edits. Values move between the members and the edits only at set points. exec() pushes the
 * members into the edits, and accept() pulls the edits back and runs the checks. editTextAccount()
 * moves the values between a TextAccount and the dialog around the run.
 */
#include "hub/app/TextSettingsDialog.h"

#include "common/Helpers.h"
#include "common/ui/ControlFields.h"
#include "common/ui/EditInDialog.h"
#include "hub/app/DialogButtons.h"
#include "hub/app/FieldChecks.h"
#include "hub/app/PreferencesDialog.h"
#include "hub/core/HubLogic.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::hub {

CTextSettingsDialog::CTextSettingsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Text Message Settings"));
    auto* layout = new QVBoxLayout(this);
    noteLabel = new QLabel(QStringLiteral("To send text messages you need an account with Twilio (www.twilio.com) who "
                                          "make a charge for each MMS or SMS message. MMS messages can only be sent in "
                                          "the US and Canada. In other countries an SMS message with a link to the "
                                          "photo will be sent instead."),
                           this);
    noteLabel->setWordWrap(true);
    layout->addWidget(noteLabel);

    auto* grid = new QGridLayout;
    phoneEdit = new QLineEdit(this);
    sidEdit = new QLineEdit(this);
    tokenEdit = new QLineEdit(this);
    tokenEdit->setEchoMode(QLineEdit::Password);
    prefixEdit = new QLineEdit(this);
    // Narrow enough for a short prefix: the pixel width of "+12345" in the edit's own font, plus
    // 16 pixels of slack.
    prefixEdit->setMaximumWidth(prefixEdit->fontMetrics().horizontalAdvance(QStringLiteral("+12345")) + 16);
    const struct {
        const char* label;
        QLineEdit* edit;
    } rows[] = {
        {"Twilio messaging phone number:", phoneEdit},
        {"Twilio AccountSID:", sidEdit},
        {"Twilio AuthToken:", tokenEdit},
        {"Country prefix (e.g. +1 for the US):", prefixEdit},
    };
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.label), this), row, 0);
        // Column 1 stretches (set below), so the other edits fill it. The narrow prefix edit is
        // left-aligned so it sits at the start of that column.
        if (r.edit == prefixEdit)
            grid->addWidget(r.edit, row++, 1, Qt::AlignLeft);
        else
            grid->addWidget(r.edit, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Base folder (scan XML files in this folder and subfolders):"), this));
    folderEdit = new QLineEdit(this);
    layout->addWidget(folderEdit);

    // The assignment operator is called by name so that only the DialogButtons part takes what
    // addDialogButtons returns. The QDialog part, being a QObject, cannot be copied.
    DialogButtons::operator=(addDialogButtons(this, layout, kHubHelpUrl, HelpPlace::Right));
    resize(580, sizeHint().height());
}

// Pairs each edit with the member it shows, in form order. showMembers passes ShowInControl and
// readControls passes ReadFromControl, so both directions use this one pairing, and a new field
// needs one line here.
template <class F>
void CTextSettingsDialog::controlFields(F f) {
    f(phoneEdit, phoneNumber);
    f(sidEdit, accountSid);
    f(tokenEdit, authToken);
    f(prefixEdit, countryPrefix);
    f(folderEdit, folder);
}

void CTextSettingsDialog::showMembers() { controlFields(ShowInControl{}); }

void CTextSettingsDialog::readControls() { controlFields(ReadFromControl{}); }

// Fills the edits from the members before running, so values the opener set after construction are
// what the user sees.
int CTextSettingsDialog::exec() {
    showMembers();
    return QDialog::exec();
}

// The members take the edited text before any check, so they hold it even when a check fails. The
// checks use trimmed copies. Each field's empty test comes before its form test, so an empty phone
// number gets the "Please enter" message. Returning without QDialog::accept leaves the dialog
// open.
void CTextSettingsDialog::accept() {
    readControls();
    const QString phone = phoneNumber.trimmed();
    const QString prefix = countryPrefix.trimmed();
    if (!passFieldChecks(
            this, {
                      {phone.isEmpty(), "Please enter the Twilio messaging phone number", phoneEdit},
                      {!IsInternationalPhoneNumber(phone),
                       "The Twilio messaging phone number must be in the form +12345678", phoneEdit},
                      {accountSid.trimmed().isEmpty(), "Please enter the Twilio AccountSID", sidEdit},
                      {authToken.trimmed().isEmpty(), "Please enter the Twilio AuthToken", tokenEdit},
                      {prefix.isEmpty(), "Please enter the country prefix", prefixEdit},
                      {!IsInternationalPhoneNumber(prefix), "The country must be in the form +1 or +12", prefixEdit},
                  }))
        return;
    // The values go back as typed.
    QDialog::accept();
}

// The lambda names each pair of account field and dialog member once. editInDialog calls it with
// its own f, and its result is what this returns.
bool editTextAccount(QWidget* parent, TextAccount& account) {
    CTextSettingsDialog dlg(parent);
    return editInDialog(dlg, account, [](TextAccount& a, CTextSettingsDialog& d, auto f) {
        f(a.MmsTwilioFrom, d.phoneNumber);
        f(a.MmsTwilioAccountSID, d.accountSid);
        f(a.MmsTwilioAuthToken, d.authToken);
        f(a.MmsCountryPrefix, d.countryPrefix);
        f(a.textFolder, d.folder);
    });
}

}  // namespace tamsel::hub
