/*
 * Runs TamselCam from its command line. The options are parsed first; a help request or a bad
 * option prints the usage and ends, and a --touch request hands its text to the running instance
 * and ends without opening anything. Otherwise the single-instance lock is taken and the adapters'
 * broadcast addresses are handed to the main window. Termination signals are routed to the
 * window's Close, and the window then runs modally until it closes.
 */
#include "cam/app/CamApp.h"

#include "cam/app/TamselCamDlg.h"
#include "cam/log/CamLog.h"
#include "cam/service/RelayServer.h"
#include "common/NetAdapters.h"
#include "common/ui/MessageBox.h"
#include "common/ui/ProgramIcon.h"
#include "common/ui/TerminationSignals.h"
#include "platform/InstanceLock.h"

#include <QApplication>
#include <QIcon>
#include <QLockFile>
#include <cstdio>

namespace tamsel::cam {

CamCommandLine parseCamCommandLine(const QStringList& arguments) {
    CamCommandLine c;
    // Index 0 holds the program's name, so parsing starts at 1.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--simulate-camera")) {
            c.simulateCamera = true;
        } else if (a == QLatin1String("--touch")) {
            // A --touch with nothing after it stops parsing with an error. Otherwise the next
            // argument is always taken as the text, even one that starts with dashes: "--touch
            // --help" sends "--help".
            if (i + 1 >= arguments.size()) {
                c.error = QStringLiteral("--touch needs the command text");
                return c;
            }
            c.sendTouch = true;
            c.touchText = arguments[++i];
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            c.help = true;
        } else {
            // The first unknown option ends parsing; options before it stay set, and later ones
            // are never looked at.
            c.error = QStringLiteral("Unknown option: ") + a;
            return c;
        }
    }
    return c;
}

QString camUsageText() {
    return QStringLiteral(
        "Usage: TamselCam [--simulate-camera] [--touch TEXT]\n"
        "  --simulate-camera  use the simulated camera instead of a camera on USB\n"
        "  --touch TEXT       hand TEXT to the running TamselCam as a touchscreen command for the iPad\n");
}

QIcon camWindowIcon() { return programIcon(); }

std::unique_ptr<QLockFile> acquireCamInstanceLock() { return acquireInstanceLock(kCamTitle); }

int runTamselCam(const QStringList& arguments) {
    const CamCommandLine cl = parseCamCommandLine(arguments);
    // Help goes to stdout with exit 0, and an error goes to stderr with exit 2. With "--help
    // --bogus" both are set, so the error and the usage go to stdout and the exit code is 0.
    if (!cl.error.isEmpty() || cl.help) {
        const QByteArray text =
            ((cl.error.isEmpty() ? QString() : cl.error + QLatin1Char('\n')) + camUsageText()).toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), cl.help ? stdout : stderr);
        return cl.help ? 0 : 2;
    }
    if (cl.sendTouch) {
        // This path takes no instance lock and opens no window; it exits 0 when the text was
        // forwarded, else 1 after writing the reason.
        const RelayResult r = sendRelayCommand(relaySocketPath(), cl.touchText);
        if (r.forwarded) return 0;
        const QByteArray text = (r.reason + QLatin1Char('\n')).toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        return 1;
    }

    const QList<QHostAddress> broadcasts = localBroadcastAddresses();
    // The lock is held by this local, so it stays taken until runTamselCam returns, i.e. for the
    // whole life of the window.
    const std::unique_ptr<QLockFile> instance = acquireCamInstanceLock();
    if (!instance) {
        showMessage(nullptr, kCamTitle, QStringLiteral("ERROR: Another instance is already running."), MbIcon::Error);
        return 1;
    }
    installTerminationSignals();
    QApplication::setWindowIcon(camWindowIcon());
    CamWindowOptions options;
    options.simulateCamera = cl.simulateCamera;
    options.broadcastList = broadcasts;
    CTamselCamDlg dlg(std::move(options));
    // SIGTERM and SIGINT close the window as its Close button does, within its time limit; that
    // close asks nothing, so a further signal has nothing to discard.
    onTerminationSignal(closeWindowAction(&dlg, [&dlg](SignalClose) { dlg.OnCloseClicked(); }));
    dlg.exec();
    // The signal action holds a reference to dlg, so it is cleared here, before dlg is destroyed.
    onTerminationSignal({});
    return 0;
}

}  // namespace tamsel::cam
