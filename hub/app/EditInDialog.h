// Editing a struct in a dialog whose members mirror its fields, each pair named once for both
// directions:
//
//   CEmailSettingsDialog dlg(parent);
//   return editInDialog(dlg, account, [](EmailAccount& a, CEmailSettingsDialog& d, auto f) {
//       f(a.emailServer, d.host);
//       f(a.emailPort, d.port);
//   });
#pragma once

#include <QDialog>

namespace tamsel::hub {

// Copies each field into the dialog's member, runs the dialog and on OK copies the members
// back; true when it ended with OK (else the fields are untouched).
template <class Dialog, class Fields, class Visit>
bool editInDialog(Dialog& dlg, Fields& fields, Visit visit) {
    visit(fields, dlg, [](const auto& field, auto& member) { member = field; });
    if (dlg.exec() != QDialog::Accepted) return false;
    visit(fields, dlg, [](auto& field, const auto& member) { field = member; });
    return true;
}

}  // namespace tamsel::hub
