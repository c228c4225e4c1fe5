// The Text Message Settings dialog: the messaging account (sending phone number, account SID,
// auth token), the country prefix put in front of national numbers and the folder scanned for
// text requests. The Preferences dialog opens it from its "Settings..." button next to "Send
// texts" (editTextAccount) and takes the values back only on OK, as they were typed.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "hub/app/DialogButtons.h"

#include <QDialog>
#include <QString>

namespace tamsel::hub {

struct TextAccount;

class CTextSettingsDialog : public QDialog, public DialogButtons {
    Q_OBJECT
public:
    explicit CTextSettingsDialog(QWidget* parent = nullptr);

    // Members, filled by the opener before exec() and read after OK.
    QString phoneNumber;  // MmsTwilioFrom
    QString accountSid;
    QString authToken;  // plain while the dialog is open
    QString countryPrefix;
    QString folder;

    void showMembers();
    void readControls();
    int exec() override;  // shows the members first
    // Calls f(control, member) for each control that shows a member (ControlFields.h).
    template <class F>
    void controlFields(F f);

    // Controls (public for tests).
    QLabel* noteLabel;
    QLineEdit* phoneEdit;
    QLineEdit* sidEdit;
    QLineEdit* tokenEdit;
    QLineEdit* prefixEdit;
    QLineEdit* folderEdit;

public slots:
    // The checks of the account and the prefix; the first that fails is shown and keeps the
    // dialog open with the focus on its field.
    void accept() override;
};

// The "Settings..." button of the Preferences dialog: runs the dialog on the account and
// copies it back on OK.
bool editTextAccount(QWidget* parent, TextAccount& account);

}  // namespace tamsel::hub
