/*
 * Starts the editor. It creates the QApplication, sets the name and icon, installs termination
 * signal handling, stores the LAN address in the shared lanAddress, registers the settings pages,
 * and runs the main window modally. For the length of the run, the signal action is bound to that
 * window; it is cleared with an empty action before the window is destroyed.
 */
#include "editor/app/TamselEditorApp.h"

#include "common/NetAdapters.h"
#include "common/ui/ProgramIcon.h"
#include "common/ui/TerminationSignals.h"
#include "editor/app/TamselEditorDlg.h"
#include "editor/pages/SettingsPage.h"
#include "editor/shared/EditorGlobals.h"

#include <QApplication>

namespace tamsel::editor {

QString FindLanAddress() {
    const QList<QHostAddress> found = localLanAddresses();
    return found.isEmpty() ? QString() : found.last().toString();  // the last one found wins
}

void CloseOnTerminationSignals(CTamselEditorDlg& main) {
    // DiscardUnsaved closes without asking; any other kind goes through OnCancel, which may ask
    // about saving.
    onTerminationSignal(closeWindowAction(&main, [&main](SignalClose how) {
        if (how == SignalClose::DiscardUnsaved)
            main.CloseBySignalWithoutSaving();
        else
            main.OnCancel();
    }));
}

int RunEditorWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TamselEditor"));
    QApplication::setWindowIcon(programIcon());
    installTerminationSignals();
    lanAddress = FindLanAddress();
    RegisterSettingsPages();
    CTamselEditorDlg main;
    CloseOnTerminationSignals(main);
    main.exec();
    // Cleared before main goes out of scope, so the action never refers to a destroyed window.
    onTerminationSignal({});
    return 0;
}

}  // namespace tamsel::editor
