// TamselHub: the sync hub for the booth iPads. Records the broadcast address of every LAN
// adapter, runs the main window, and ends once the window and its workers have stopped.
#include "common/MoviePreview.h"
#include "common/NetAdapters.h"
#include "common/ui/ProgramIcon.h"
#include "common/ui/TerminationSignals.h"
#include "hub/app/TamselHubDlg.h"

#include <QApplication>
#include <cstdlib>

using namespace tamsel;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TamselHub"));
    QApplication::setOrganizationName(QStringLiteral("TamselSystems"));
    QApplication::setWindowIcon(tamsel::programIcon());
    tamsel::installTerminationSignals();

    const QList<QHostAddress> broadcastAddresses = tamsel::localBroadcastAddresses();
    {
        tamsel::hub::CTamselHubDlg dlg(broadcastAddresses);
        // SIGTERM and SIGINT close the window as its Close button does; that close asks nothing,
        // so a further signal has nothing to discard.
        tamsel::onTerminationSignal(tamsel::closeWindowAction(&dlg, [&dlg](tamsel::SignalClose) { dlg.reject(); }));
        dlg.exec();
        tamsel::onTerminationSignal({});
    }
    // The movie-frame reader goes before the libraries do.
    OpenVideoFile(QString());
    // A worker that did not stop within the window's wait still runs on shared state of its
    // own: it ends the step it is in (the sending thread the request under way, with its status
    // written and its claim let go) and starts nothing more. Give it a while, and when it still
    // runs end the process without tearing down what it might use; a hub started meanwhile
    // leaves a request claimed here alone until this process has ended.
    if (!tamsel::hub::waitForBlockingJobs(10000)) std::quick_exit(0);
    return 0;
}
