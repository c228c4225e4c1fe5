/*
 * Edits how events are synced. A combo offers Dropbox, Get or Post, and one shared place shows
 * only the chosen method's edit; the password row appears for Post alone. The caller fills the
 * public members, showMembers copies them into the controls, and readControls copies them back, so
 * the members follow the controls at each method change and at OK. The members are put into the
 * controls again on the first show, so values set between construction and exec appear. OK refuses
 * Dropbox when no Dropbox account is known.
 */
#include "cam/app/SyncDialog.h"

#include "cam/log/CamLog.h"
#include "common/ui/ControlFields.h"
#include "common/ui/MessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tamsel::cam {

CSyncDialog::CSyncDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Sync Events"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    methodCombo = new QComboBox(this);
    methodCombo->addItems({QStringLiteral("Dropbox"), QStringLiteral("Get"), QStringLiteral("Post")});
    grid->addWidget(new QLabel(QStringLiteral("Method:"), this), 0, 0);
    grid->addWidget(methodCombo, 0, 1);
    // The placeholder text is replaced by UpdateControls as soon as a method is chosen.
    urlLabel = new QLabel(QStringLiteral("Static"), this);
    grid->addWidget(urlLabel, 1, 0);
    // The three edits share one place; only the chosen method's is visible.
    getUrlEdit = new QLineEdit(this);
    postUrlEdit = new QLineEdit(this);
    dropboxPrefixEdit = new QLineEdit(this);
    auto* shared = new QWidget(this);
    auto* overlay = new QGridLayout(shared);
    overlay->setContentsMargins(0, 0, 0, 0);
    // All three edits sit in the same cell, so the one left visible fills the place.
    overlay->addWidget(getUrlEdit, 0, 0);
    overlay->addWidget(postUrlEdit, 0, 0);
    overlay->addWidget(dropboxPrefixEdit, 0, 0);
    grid->addWidget(shared, 1, 1);
    passwordLabel = new QLabel(QStringLiteral("Password:"), this);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    grid->addWidget(passwordLabel, 2, 0);
    grid->addWidget(passwordEdit, 2, 1);
    grid->setColumnMinimumWidth(1, 300);
    layout->addLayout(grid);
    layout->addStretch();
    auto* buttons = new QDialogButtonBox(this);
    okButton = buttons->addButton(QStringLiteral("Update all events"), QDialogButtonBox::AcceptRole);
    cancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    okButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSyncDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSyncDialog::reject);
    layout->addWidget(buttons);
    connect(methodCombo, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    showMembers();
}

// The text members (the method, a choice, is shown and read on its own).
template <class F>
void CSyncDialog::controlFields(F f) {
    // The password edit is bound to postPassword, because only Post uses a password.
    f(getUrlEdit, getUrl);
    f(postUrlEdit, postUrl);
    f(passwordEdit, postPassword);
    f(dropboxPrefixEdit, dropboxPrefix);
}

void CSyncDialog::showMembers() {
    // The texts go into the edits before the combo changes, because UpdateControls reads every
    // control back into the members; the other order would overwrite the members with the edits'
    // old text.
    controlFields(ShowInControl{});
    // A method that is none of the three selects nothing.
    const QSignalBlocker quiet(methodCombo);
    // findText gives -1 for an empty or unknown method, which clears the selection. readControls
    // then turns that into an empty method: "ftp" becomes "".
    methodCombo->setCurrentIndex(methodCombo->findText(method, Qt::MatchExactly | Qt::MatchCaseSensitive));
    UpdateControls();
}

void CSyncDialog::showEvent(QShowEvent* event) {
    // Only the first show loads the members, so showing the dialog again keeps what the user
    // typed.
    if (!shown_) {
        shown_ = true;
        showMembers();
    }
    QDialog::showEvent(event);
}

void CSyncDialog::readControls() {
    method = methodCombo->currentIndex() >= 0 ? methodCombo->currentText() : QString();
    controlFields(ReadFromControl{});
}

void CSyncDialog::UpdateControls() {
    readControls();
    const bool get = method == QLatin1String("Get");
    const bool post = method == QLatin1String("Post");
    const bool dropbox = method == QLatin1String("Dropbox");
    // When no method is chosen, the label keeps its last text and every method edit is hidden.
    if (get || post)
        urlLabel->setText(QStringLiteral("Sync server URL:"));
    else if (dropbox)
        urlLabel->setText(QStringLiteral("Dropbox prefix:"));
    getUrlEdit->setVisible(get);
    passwordLabel->setVisible(post);
    passwordEdit->setVisible(post);
    postUrlEdit->setVisible(post);
    dropboxPrefixEdit->setVisible(dropbox);
}

void CSyncDialog::accept() {
    readControls();
    // Only Dropbox is checked; Get or Post with an empty address is accepted.
    if (method == QLatin1String("Dropbox") && dropboxAccount.isEmpty()) {
        showMessage(this, kCamTitle,
                    QStringLiteral("Unable to sync via Dropbox because the app is not signed into Dropbox"),
                    MbIcon::Warning);
        return;
    }
    QDialog::accept();
}

}  // namespace tamsel::cam
