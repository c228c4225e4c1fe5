// Editing values in a dialog whose members mirror them, each pair named once for both
// directions. A field list calls f(value, member) for each pair and f.secret(value, member)
// for a password kept encrypted (EncryptString) while the dialog shows it plain:
//
//   CEmailSettingsDialog dlg(parent);
//   return editInDialog(dlg, account, [](EmailAccount& a, CEmailSettingsDialog& d, auto f) {
//       f(a.emailServer, d.host);
//       f(a.emailPort, d.port);
//   });
//
// Where the copy back needs more (a lock held, other steps between), the opener calls the
// field list itself with IntoDialog{} and OutOfDialog{}.
#pragma once

#include "common/Cipher.h"

#include <QDialog>
#include <QString>

namespace tamsel {

// Value to member.
struct IntoDialog {
    template <class Value, class Member>
    void operator()(const Value& value, Member& member) const {
        member = value;
    }
    void secret(const QString& encrypted, QString& member) const { member = DecryptString(encrypted); }
};

// Member back to value.
struct OutOfDialog {
    template <class Value, class Member>
    void operator()(Value& value, const Member& member) const {
        value = member;
    }
    void secret(QString& encrypted, const QString& member) const { encrypted = EncryptString(member); }
};

// Copies each value into the dialog's member, runs the dialog (run(dlg)) and on OK copies the
// members back; true when it ended with OK (else the values are untouched).
template <class Dialog, class Values, class FieldList, class Run>
bool editInDialog(Dialog& dlg, Values& values, FieldList fields, Run run) {
    fields(values, dlg, IntoDialog{});
    if (run(dlg) != QDialog::Accepted) return false;
    fields(values, dlg, OutOfDialog{});
    return true;
}

// The same, the dialog run by exec().
template <class Dialog, class Values, class FieldList>
bool editInDialog(Dialog& dlg, Values& values, FieldList fields) {
    return editInDialog(dlg, values, fields, [](QDialog& d) { return d.exec(); });
}

}  // namespace tamsel
