/*
 * The File Purge Settings dialog: a purge check box, a maximum age in hours, a base folder, and
 * OK, Cancel and Set defaults. exec copies the three members into the controls, and OK copies them
 * back. The age must be a whole number from 1 to 1000; otherwise a warning appears and the dialog
 * stays open. Set defaults rewrites the age and folder while keeping the check box.
 */
#include "hub/app/PurgeSettingsDialog.h"

#include "common/Helpers.h"
#include "common/ui/MessageBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::hub {

namespace {
// The default base folder of Set defaults, copied into purgeBaseDir as it stands; nothing here
// expands its braced part.
const char kDefaultBaseDir[] = "{documents}/Tamsel Didav for iPad/downloads";
}

CPurgeSettingsDialog::CPurgeSettingsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("File Purge Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral(
        "Purge all XML, JPEG, GIF, MP4 and log files older than the maximum age in hours in the base directory "
        "and all subdirectories"));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* grid = new QGridLayout;
    check_ = new QCheckBox(QStringLiteral("Purge files older than:"));
    check_->setObjectName(QStringLiteral("purgeCheck"));
    age_ = new QLineEdit;
    age_->setObjectName(QStringLiteral("ageEdit"));
    grid->addWidget(check_, 0, 0);
    grid->addWidget(age_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("hours")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Base dir:")), 1, 0);
    baseDir_ = new QLineEdit;
    baseDir_->setObjectName(QStringLiteral("baseDirEdit"));
    grid->addWidget(baseDir_, 1, 1, 1, 2);
    layout->addLayout(grid);
    auto* range =
        new QLabel(QStringLiteral("The maximum age is 1 to 1000 hours; a stored age below 1 hour is "
                                  "replaced by 24 hours."));
    range->setObjectName(QStringLiteral("rangeNote"));
    range->setWordWrap(true);
    layout->addWidget(range);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    defaults_ = buttons->addButton(QStringLiteral("Set defaults"), QDialogButtonBox::ResetRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPurgeSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPurgeSettingsDialog::reject);
    connect(defaults_, &QPushButton::clicked, this, &CPurgeSettingsDialog::setDefaults);
}

void CPurgeSettingsDialog::showMembers() {
    check_->setChecked(purgeFiles);
    age_->setText(QString::number(purgeAgeInHours));
    baseDir_->setText(purgeBaseDir);
}

bool CPurgeSettingsDialog::readControls() {
    // purgeFiles is taken before the age is checked. When the age fails, only this member has
    // changed.
    purgeFiles = check_->isChecked();
    // "48" gives 48, while "0", "1001" or non-numeric text gives no value.
    const std::optional<int> age = ParseIntInRange(age_->text(), 1, 1000);
    if (!age) {
        showMessage(this, QStringLiteral("Tamsel Hub"), IntegerRangeMessage(1, 1000), MbIcon::Warning);
        // The focus and selection go to the bad age, so typing replaces it.
        age_->setFocus();
        age_->selectAll();
        return false;
    }
    purgeAgeInHours = *age;
    purgeBaseDir = baseDir_->text();
    return true;
}

void CPurgeSettingsDialog::setDefaults() {
    // The age must be readable for the members to be taken; the defaults replace it anyway.
    purgeFiles = check_->isChecked();
    purgeBaseDir = baseDir_->text();
    // The two members set here replace what was typed. showMembers then puts them back into the
    // edits, losing any typed base folder while keeping the check box state.
    purgeAgeInHours = 24;
    purgeBaseDir = QString::fromLatin1(kDefaultBaseDir);
    showMembers();
}

int CPurgeSettingsDialog::exec() {
    // exec shows the members because the caller sets them after construction.
    showMembers();
    return QDialog::exec();
}

void CPurgeSettingsDialog::accept() {
    // An invalid age returns without closing, so the operator can correct it.
    if (!readControls()) return;
    QDialog::accept();
}

}  // namespace tamsel::hub
