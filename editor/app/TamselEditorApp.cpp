#include "editor/app/TamselEditorApp.h"

#include "common/ui/ProgramIcon.h"
#include "common/ui/TerminationSignals.h"
#include "editor/app/TamselEditorDlg.h"
#include "editor/pages/SettingsPage.h"
#include "editor/shared/EditorGlobals.h"

#include <QApplication>
#include <QNetworkInterface>

namespace tamsel::editor {

QString FindLanAddress() {
    QString found;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nic : interfaces) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack) ||
            nic.type() == QNetworkInterface::Loopback)
            continue;
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol) continue;
            const QString text = ip.toString();
            if (text != QLatin1String("0.0.0.0")) found = text;  // the last one found wins
        }
    }
    return found;
}

void CloseOnTerminationSignals(CTamselEditorDlg& main) {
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
    onTerminationSignal({});
    return 0;
}

}  // namespace tamsel::editor
