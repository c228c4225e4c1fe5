// The Local Syncing dialog, its settings dialog and the main window's Local sync command.
#include "common/Cipher.h"
#include "common/ui/MessageBox.h"
#include "editor/sync/SyncServer.h"
#include "editor/syncui/LocalSyncDialog.h"
#include "editor/syncui/QRCodeDialogs.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

using tamsel::test::waitUntil;

namespace {

// Only "Gala" has a description, so its combo entry reads "Gala: Evening show" while the others
// show the title alone.
QList<tamsel::editor::CEventInfo> sampleEvents() {
    QList<tamsel::editor::CEventInfo> events;
    for (auto [t, d] : {std::pair{"Wedding", ""}, std::pair{"Gala", "Evening show"}, std::pair{"Fair", ""}}) {
        tamsel::editor::CEventInfo e;
        e.title = QString::fromLatin1(t);
        e.description = QString::fromLatin1(d);
        events << e;
    }
    return events;
}

// The 15 characters of "tamselbooth:?c=" are cut off before decrypting. The rest must be cipher
// text of the JSON.
QString decryptedJson(const QString& qrText) {
    EXPECT_TRUE(qrText.startsWith(QStringLiteral("tamselbooth:?c=")));
    return DecryptString(qrText.mid(15));
}

}  // namespace

TEST(LocalSyncDialog, EntriesSelectionAndQrText) {
    // The server is never started here. A fixed LAN address and port make the QR text predictable.
    SyncServer server;
    server.setLanAddress(QStringLiteral("10.99.0.1"));
    server.setPort(8080);
    const QList<tamsel::editor::CEventInfo> events = sampleEvents();
    struct Case {
        int selected;
        int entry;
        QString instructionEnd;
        QString json;
    };
    // A selected event index maps to combo entry index + 1, with entry 0 meaning all events. Index
    // 3 is past the three events, so it falls back to entry 0, like -1. The JSON "event" is the
    // event index, and it is left out for all events.
    const std::vector<Case> cases = {
        {-1, 0, QStringLiteral("all events to the iPad."), QStringLiteral("{\"sync\":\"http://10.99.0.1:8080\"}")},
        {0, 1, QStringLiteral("the \"Wedding\" event to the iPad."),
         QStringLiteral("{\"sync\":\"http://10.99.0.1:8080\",\"event\":0}")},
        {2, 3, QStringLiteral("the \"Fair\" event to the iPad."),
         QStringLiteral("{\"sync\":\"http://10.99.0.1:8080\",\"event\":2}")},
        {3, 0, QStringLiteral("all events to the iPad."), QStringLiteral("{\"sync\":\"http://10.99.0.1:8080\"}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        CLocalSyncDialog d(server);
        // The dialog keeps a pointer to the list, so the list must outlive the dialog.
        d.events = &events;
        d.selectedEvent = c.selected;
        d.show();
        // The four entries are "All events" followed by one per event.
        ASSERT_EQ(d.eventCombo->count(), 4);
        EXPECT_EQ(d.eventCombo->itemText(0), QStringLiteral("All events"));
        EXPECT_EQ(d.eventCombo->itemText(1), QStringLiteral("Wedding"));
        EXPECT_EQ(d.eventCombo->itemText(2), QStringLiteral("Gala: Evening show"));
        EXPECT_EQ(d.selectedEntry(), c.entry);
        EXPECT_EQ(d.instructionLabel->text(),
                  QStringLiteral(
                      "Connect your iPad to the same network as this computer and scan the QR code below to sync ") +
                      c.instructionEnd);
        EXPECT_EQ(decryptedJson(d.BuildSyncQRText()), c.json);
    }

    // Choosing another entry redraws with that event; port 80 has no port in the address.
    server.setPort(80);
    CLocalSyncDialog d(server);
    d.events = &events;
    d.show();
    // Entry 2 is the second event, so the QR JSON carries "event":1.
    d.eventCombo->setCurrentIndex(2);
    EXPECT_TRUE(d.instructionLabel->text().contains(QStringLiteral("the \"Gala\" event")));
    EXPECT_EQ(decryptedJson(d.BuildSyncQRText()), QStringLiteral("{\"sync\":\"http://10.99.0.1\",\"event\":1}"));
}

TEST(LocalSyncDialog, StatusLabelAndSetup) {
    SyncServer server;
    server.setLanAddress(QStringLiteral("10.99.0.1"));
    server.setPort(8080);
    CLocalSyncDialog d(server);
    d.show();
    // The status reflects the server, which this test never starts.
    EXPECT_EQ(d.statusLabel->text(), QStringLiteral("Local sync server: error not running"));
    EXPECT_EQ(d.OnTimer(), 1000);  // unchanged
    // The hook stands in for the modal settings dialog. It gets the current port by reference, and
    // returning true makes the dialog apply the changed value to the server.
    d.runSettingsDialog = [](unsigned& port) {
        EXPECT_EQ(port, 8080u);
        port = 9091;
        return true;
    };
    d.setupButton->click();
    EXPECT_EQ(server.port(), 9091);
    // The QR text is rebuilt from the server's new port.
    EXPECT_TRUE(decryptedJson(d.BuildSyncQRText()).contains(QStringLiteral(":9091")));
    // Cancel changes nothing.
    d.runSettingsDialog = [](unsigned& port) {
        // The hook changes the port but returns false, so the value must be dropped.
        port = 1;
        return false;
    };
    d.setupButton->click();
    EXPECT_EQ(server.port(), 9091);
    EXPECT_FALSE(server.isRunning());  // the dialog never starts the server itself
}

TEST(SyncServerSettingsDialog, PortRange) {
    // The boxes object records message boxes so their text can be checked. The loop clears it
    // before each input.
    tamsel::ScriptedMessageBoxes boxes;
    CSyncServerSettingsDialog d;
    d.port = 8080;
    d.show();
    EXPECT_EQ(d.portEdit->text(), QStringLiteral("8080"));
    // None of these inputs is an integer from 1 to 65535. Each keeps the dialog open, shows
    // exactly one message and leaves port unchanged.
    for (const char* bad : {"abc", "0", "65536", "-1", ""}) {
        boxes.clear();
        d.portEdit->setText(QString::fromLatin1(bad));
        d.accept();
        EXPECT_TRUE(d.isVisible()) << bad;
        ASSERT_EQ(boxes.shown().size(), 1u) << bad;
        EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Please enter an integer between 1 and 65535."));
    }
    EXPECT_EQ(d.port, 8080u);
    // Surrounding spaces are accepted and trimmed.
    d.portEdit->setText(QStringLiteral(" 9090 "));
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.port, 9090u);
}

namespace {
// Acts on the Local Syncing dialog once it runs modally.
void whenDialogRuns(std::function<void(CLocalSyncDialog&)> act) {
    // RunLocalSyncDialog blocks in the dialog's own event loop. A timer polling every 5 ms runs
    // the action from inside that loop, then stops itself and is deleted later.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = dynamic_cast<CLocalSyncDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*d);
        }
    });
    timer->start();
}
}  // namespace

TEST(LocalSyncCommand, StartsTheServerAndStoresTheCheckbox) {
    SyncServer server;
    // Port 0 lets the system pick any free port, so this test cannot collide with others.
    server.setPort(0);
    // An empty handler keeps the server's debug output out of the test log.
    server.setDebugOutput([](const QString&) {});
    const QList<tamsel::editor::CEventInfo> events = sampleEvents();

    // Unchecked before; the command starts the server for the dialog; Close with the box
    // checked keeps it running and remembers it.
    bool wasRunning = false;
    whenDialogRuns([&](CLocalSyncDialog& d) {
        wasRunning = server.isRunning();
        EXPECT_FALSE(d.runCheck->isChecked());
        // Passing event 1 to RunLocalSyncDialog selects combo entry 2.
        EXPECT_EQ(d.selectedEntry(), 2);
        d.runCheck->setChecked(true);
        d.closeButton->click();
    });
    // This returns only after the queued action has closed the dialog.
    RunLocalSyncDialog(nullptr, server, events, 1);
    EXPECT_TRUE(wasRunning);
    // runLocalSyncServer returns the stored state of the checkbox, which later runs show as
    // checked.
    EXPECT_TRUE(server.runLocalSyncServer());
    EXPECT_TRUE(server.isRunning());

    // Unchecking and closing stops it.
    whenDialogRuns([&](CLocalSyncDialog& d) {
        EXPECT_TRUE(d.runCheck->isChecked());
        d.runCheck->setChecked(false);
        d.closeButton->click();
    });
    RunLocalSyncDialog(nullptr, server, events, -1);
    EXPECT_FALSE(server.runLocalSyncServer());
    // The test allows up to 2 seconds for the server to report that it has stopped.
    EXPECT_TRUE(waitUntil([&] { return !server.isRunning(); }, 2000));
    EXPECT_EQ(server.statusText(), QStringLiteral("Local sync server: error not running"));

    // Esc with the box clear: the server started for the dialog stops again.
    whenDialogRuns([&](CLocalSyncDialog& d) { d.reject(); });
    RunLocalSyncDialog(nullptr, server, events, -1);
    EXPECT_TRUE(waitUntil([&] { return !server.isRunning(); }, 2000));
}
