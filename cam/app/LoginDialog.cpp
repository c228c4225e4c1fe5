/*
 * Builds the Login Details dialog: a user name edit, a masked password edit and OK/Cancel buttons.
 * OK goes through accept, which copies both edits into the public username and password members
 * before checking them. The members therefore hold the typed text even when a check keeps the
 * dialog open.
 */
#include "cam/app/LoginDialog.h"

#include "cam/log/CamLog.h"
#include "common/ui/MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::cam {

CLoginDialog::CLoginDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Login Details"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    usernameEdit = new QLineEdit(this);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    usernameEdit->setMinimumWidth(220);
    form->addRow(QStringLiteral("Username:"), usernameEdit);
    form->addRow(QStringLiteral("Password:"), passwordEdit);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Being the default button, OK is the one that Enter triggers.
    okButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CLoginDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLoginDialog::reject);
    layout->addWidget(buttons);
}

void CLoginDialog::accept() {
    username = usernameEdit->text();
    password = passwordEdit->text();
    // The user name is checked first, so with both edits empty only its message shows. Text made
    // only of spaces counts as filled.
    if (username.isEmpty()) {
        showMessage(this, kCamTitle, QStringLiteral("Please enter a username"), MbIcon::Error);
        usernameEdit->setFocus();
        return;
    }
    if (password.isEmpty()) {
        showMessage(this, kCamTitle, QStringLiteral("Please enter a password"), MbIcon::Error);
        passwordEdit->setFocus();
        return;
    }
    // The dialog closes as Accepted only when both fields are non-empty.
    QDialog::accept();
}

}  // namespace tamsel::cam
