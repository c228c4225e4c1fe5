// A dialog's members and the controls that show them, each pair named once for both
// directions. A field list calls f(control, member) for each pair:
//
//   template <class F>
//   void CTextSettingsDialog::controlFields(F f) {
//       f(phoneEdit, phoneNumber);
//       f(folderEdit, folder);
//   }
//   void CTextSettingsDialog::showMembers() { controlFields(ShowInControl{}); }
//   void CTextSettingsDialog::readControls() { controlFields(ReadFromControl{}); }
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QString>

namespace tamsel {

// Member to control.
struct ShowInControl {
    void operator()(QLineEdit* edit, const QString& value) const { edit->setText(value); }
    void operator()(QCheckBox* check, bool value) const { check->setChecked(value); }
};

// Control back to member.
struct ReadFromControl {
    void operator()(const QLineEdit* edit, QString& value) const { value = edit->text(); }
    void operator()(const QCheckBox* check, bool& value) const { value = check->isChecked(); }
};

}  // namespace tamsel
