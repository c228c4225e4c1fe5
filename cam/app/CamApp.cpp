#include "cam/app/CamApp.h"

#include "cam/app/CamLog.h"
#include "cam/app/RelayServer.h"
#include "cam/app/TamselCamDlg.h"
#include "platform/MessageBox.h"
#include "platform/RegStore.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QLockFile>
#include <QNetworkInterface>
#include <cstdio>

namespace tamsel::cam {

CamCommandLine parseCamCommandLine(const QStringList& arguments) {
    CamCommandLine c;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--simulate-camera")) {
            c.simulateCamera = true;
        } else if (a == QLatin1String("--touch")) {
            if (i + 1 >= arguments.size()) {
                c.error = QStringLiteral("--touch needs the command text");
                return c;
            }
            c.sendTouch = true;
            c.touchText = arguments[++i];
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            c.help = true;
        } else {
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

QList<QHostAddress> camBroadcastAddresses() {
    QList<QHostAddress> out;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        const auto f = nic.flags();
        if (!(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::IsRunning) || (f & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : nic.addressEntries()) {
            const QHostAddress ip = e.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol) continue;
            const quint32 v = ip.toIPv4Address();
            if (v == 0) continue;
            out << QHostAddress((v & 0xFFFFFF00u) | 0xFFu);
        }
    }
    return out;
}

QIcon camWindowIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal u = size / 16.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 44, 52));
        p.drawRoundedRect(QRectF(1 * u, 4 * u, 14 * u, 10 * u), 2 * u, 2 * u);
        p.drawRect(QRectF(5 * u, 2 * u, 6 * u, 3 * u));
        p.setBrush(QColor(90, 160, 230));
        p.drawEllipse(QPointF(8 * u, 9 * u), 3.2 * u, 3.2 * u);
        p.setBrush(QColor(230, 60, 50));
        p.drawEllipse(QPointF(12.5 * u, 6 * u), 0.9 * u, 0.9 * u);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

std::unique_ptr<QLockFile> acquireCamInstanceLock() {
    const QString folder = regStoreRoot() + QStringLiteral("/TamselCam");
    QDir().mkpath(folder);
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/instance.lock"));
    lock->setStaleLockTime(0);  // only a lock whose process is gone is stale
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

int runTamselCam(const QStringList& arguments) {
    const CamCommandLine cl = parseCamCommandLine(arguments);
    if (!cl.error.isEmpty() || cl.help) {
        const QByteArray text = ((cl.error.isEmpty() ? QString() : cl.error + QLatin1Char('\n')) + camUsageText()).toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), cl.help ? stdout : stderr);
        return cl.help ? 0 : 2;
    }
    if (cl.sendTouch) {
        if (sendRelayCommand(relaySocketPath(), cl.touchText)) return 0;
        std::fputs("TamselCam is not running\n", stderr);
        return 1;
    }

    const QList<QHostAddress> broadcasts = camBroadcastAddresses();
    const std::unique_ptr<QLockFile> instance = acquireCamInstanceLock();
    if (!instance) {
        showMessage(nullptr, kCamTitle, QStringLiteral("ERROR: Another instance is already running."), MbIcon::Error);
        return 1;
    }
    QApplication::setWindowIcon(camWindowIcon());
    CamWindowOptions options;
    options.simulateCamera = cl.simulateCamera;
    options.broadcastList = broadcasts;
    CTamselCamDlg dlg(std::move(options));
    dlg.exec();
    return 0;
}

}  // namespace tamsel::cam
