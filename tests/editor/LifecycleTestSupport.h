// Helpers of the event lifecycle tests: event folders on disk (tests/appcore/EventFolders.h) and
// the driving of the copy dialogs.
#pragma once

#include "editor/app/CloneEventDialog.h"
#include "editor/app/CopyProfileDialog.h"
#include "tests/appcore/EventFolders.h"

#include "tests/support/TestSupport.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace tamsel::editor::lifecycle_test {

// Presses the dialog's start button, waits for the copy to end and presses Close; returns the
// dialog's result, or -1 when the copy did not start (a check refused the fields).
inline int runCopyToEnd(CopyWorkerDialog& dlg, QPushButton* start) {
    start->click();
    if (start->isEnabled()) return -1;
    if (!test::waitUntil([&] { return dlg.finished(); }, 10000)) return -2;
    dlg.cancelButton()->click();
    return dlg.result();
}

}  // namespace tamsel::editor::lifecycle_test
