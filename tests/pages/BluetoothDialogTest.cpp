// The Bluetooth Commands dialog and its commands file.
#include "editor/model/ProgramVersion.h"
#include "editor/pages/BluetoothDialog.h"
#include "editor/pages/GeneralSettingsDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

// A state's row is its position in DidavStateNames, and a name not in that list gives -1.
int row(const char* state) { return int(DidavStateNames.indexOf(QString::fromLatin1(state))); }

// The fixture pins the program version and provides a temporary folder, scripted message boxes,
// and a file-dialog hook that records each request and answers with a chosen path.
class BluetoothDialog : public ::testing::Test {
protected:
    // The hook captures this, so it is cleared here before the fixture and its requests list are
    // destroyed.
    void TearDown() override { SetFileDialogHook({}); }
    QString fixture() const { return sourceDir() + "/tests/pages/data/bluetooth_commands.xml"; }
    // The map of the fixture file.
    static CStringMap fixtureCommands() {
        // Exporting these commands must give a file identical to the fixture.
        return {{"App settings", "LIGHT ON"}, {"Custom state", "X & <y>"}, {"gifReady", "RELAY 2"}};
    }
    QString rowText(const CBluetoothDialog& d, const char* state) const {
        return d.stateList()->item(row(state))->text();
    }
    void select(CBluetoothDialog& d, const char* state) { d.stateList()->setCurrentRow(row(state)); }
    void chooseFile(const QString& path) {
        SetFileDialogHook([this, path](const FileDialogRequest& r) {
            requests << r;
            return path;
        });
    }

    ScopedProgramVersion version{"2.1"};
    QTemporaryDir tmp;
    ScriptedMessageBoxes boxes;
    QList<FileDialogRequest> requests;
};

// There is one row per state, 45 in all. A row shows "state: command" with the command trimmed,
// and only the state when the command is blank. Unknown gets no row, and nothing starts selected,
// so the edit starts empty.
TEST_F(BluetoothDialog, ListsEveryStateWithItsCommand) {
    CPhotoboothSettings copy;
    copy.bluetooth_commands = {{"Startup", "  ON  "}, {"standby", "   "}, {"Unknown", "kept"}};
    CBluetoothDialog d(nullptr, &copy);
    d.OnInitDialog();
    ASSERT_EQ(d.stateList()->count(), 45);
    EXPECT_EQ(rowText(d, "Startup"), "Startup: ON");
    EXPECT_EQ(rowText(d, "standby"), "standby");
    EXPECT_EQ(rowText(d, "menu4"), "menu4");
    EXPECT_EQ(d.stateList()->item(44)->text(), "menu4");
    EXPECT_EQ(d.commandEdit()->text(), "");
    select(d, "Startup");
    EXPECT_EQ(d.commandEdit()->text(), "ON");
}

// Leaving a state stores its trimmed edit text in both the map and the row. Clearing the edit
// keeps the key with an empty value rather than removing it.
TEST_F(BluetoothDialog, ACommandIsKeptWhenAnotherStateIsSelected) {
    CPhotoboothSettings copy;
    CBluetoothDialog d(nullptr, &copy);
    d.OnInitDialog();
    select(d, "gifReady");
    d.commandEdit()->setText("  RELAY 1 ON ");
    select(d, "gifInfo");
    EXPECT_EQ(rowText(d, "gifReady"), "gifReady: RELAY 1 ON");
    EXPECT_EQ(copy.bluetooth_commands.value("gifReady"), "RELAY 1 ON");
    EXPECT_EQ(d.commandEdit()->text(), "");
    select(d, "gifReady");
    EXPECT_EQ(d.commandEdit()->text(), "RELAY 1 ON");
    d.commandEdit()->clear();
    select(d, "gifInfo");
    EXPECT_EQ(rowText(d, "gifReady"), "gifReady");
    EXPECT_TRUE(copy.bluetooth_commands.contains("gifReady"));  // an empty command, not written to files
    EXPECT_EQ(copy.bluetooth_commands.value("gifReady"), "");
}

// No other row is selected before OK, so OK itself must store the edit of the selected state.
TEST_F(BluetoothDialog, OkTakesTheCommandOfTheSelectedState) {
    CPhotoboothSettings copy;
    CBluetoothDialog d(nullptr, &copy);
    d.OnInitDialog();
    select(d, "payment");
    d.commandEdit()->setText("BEEP");
    d.OnOK();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(copy.bluetooth_commands, CStringMap({{"payment", "BEEP"}}));
}

// The 40000 characters exceed QLineEdit's default maximum length of 32767, yet selecting and
// leaving the row must keep the command whole.
TEST_F(BluetoothDialog, ALongImportedCommandIsKeptWhole) {
    CPhotoboothSettings copy;
    const QString longCommand(40000, QChar('x'));
    copy.bluetooth_commands = {{"Events", longCommand}};
    CBluetoothDialog d(nullptr, &copy);
    d.OnInitDialog();
    select(d, "Events");
    select(d, "Updating");
    EXPECT_EQ(copy.bluetooth_commands.value("Events"), longCommand);
}

TEST_F(BluetoothDialog, ExportWritesTheFileAndAddsItsExtension) {
    CPhotoboothSettings copy;
    copy.bluetooth_commands = {{"gifReady", "  RELAY 2 "}, {"standby", "  "}, {"Custom state", "X & <y>"}};
    CBluetoothDialog d(nullptr, &copy);
    d.OnInitDialog();
    select(d, "App settings");
    d.commandEdit()->setText("LIGHT ON");  // taken before the export
    chooseFile(tmp.filePath("lights"));
    d.OnExport();
    EXPECT_EQ(readFile(tmp.filePath("lights.xml")), readFile(fixture()));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].title, "Save Bluetooth Settings");
    EXPECT_EQ(requests[0].mode, FileDialogRequest::Mode::Save);

    // A name already ending in .XML, in any case, is kept as it is, and no box is shown.
    chooseFile(tmp.filePath("upper.XML"));
    d.OnExport();
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("upper.XML")));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("upper.XML.xml")));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// The question before replacing a file is about the name the file gets, extension added.
TEST_F(BluetoothDialog, ExportAsksBeforeReplacingTheCompletedName) {
    // The file dialog is asked not to confirm overwriting, because the question is asked about
    // lights.xml only after the extension is added; answering No leaves the old file.
    writeFile(tmp.filePath("lights.xml"), "old");
    CPhotoboothSettings copy;
    copy.bluetooth_commands = fixtureCommands();
    CBluetoothDialog d(nullptr, &copy);
    d.OnInitDialog();
    chooseFile(tmp.filePath("lights"));
    boxes.answer(MbAnswer::No);
    d.OnExport();
    EXPECT_EQ(readFile(tmp.filePath("lights.xml")), "old");
    EXPECT_EQ(boxes.texts(), QStringList({"lights.xml already exists.\nDo you want to replace it?"}));
    EXPECT_FALSE(requests[0].confirmOverwrite);
    boxes.answer(MbAnswer::Yes);
    d.OnExport();
    EXPECT_EQ(readFile(tmp.filePath("lights.xml")), readFile(fixture()));
}

// A folder named taken.xml blocks the write. After Yes to the replace question, a second box
// reports the failure with the full path.
TEST_F(BluetoothDialog, ExportFailureIsShown) {
    QDir().mkpath(tmp.filePath("taken.xml"));
    CPhotoboothSettings copy;
    CBluetoothDialog d(nullptr, &copy);
    d.OnInitDialog();
    chooseFile(tmp.filePath("taken.xml"));
    boxes.answer(MbAnswer::Yes);
    d.OnExport();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "Error saving Bluetooth settings to file:\n" + tmp.filePath("taken.xml"));
    EXPECT_EQ(boxes.shown()[1].caption, "Tamsel Didav Event Editor");
    EXPECT_EQ(boxes.shown()[1].icon, MbIcon::Error);
}

// Import replaces the whole map, so Startup and its old command disappear, and it clears both the
// selection and the edit.
TEST_F(BluetoothDialog, ImportReplacesEveryCommand) {
    CPhotoboothSettings copy;
    copy.bluetooth_commands = {{"Startup", "OLD"}};
    CBluetoothDialog d(nullptr, &copy);
    d.OnInitDialog();
    select(d, "Startup");
    chooseFile(fixture());
    d.OnImport();
    EXPECT_EQ(copy.bluetooth_commands, fixtureCommands());
    EXPECT_EQ(rowText(d, "App settings"), "App settings: LIGHT ON");
    EXPECT_EQ(rowText(d, "Startup"), "Startup");
    EXPECT_EQ(d.commandEdit()->text(), "");
    EXPECT_EQ(requests[0].title, "Load Bluetooth Settings");
    EXPECT_EQ(requests[0].mode, FileDialogRequest::Mode::Open);
    select(d, "Events");  // nothing was selected after the import: no command is carried over
    EXPECT_EQ(copy.bluetooth_commands, fixtureCommands());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// Each refused file returns its message and leaves the map as it was. The cases are broken XML, an
// empty file, a root element spelled with a capital T, and a file without bluetooth_commands.
TEST_F(BluetoothDialog, RefusedFilesChangeNothing) {
    struct Case {
        const char* content;
        const char* message;
    };
    const Case cases[] = {
        {"<tamsel_didav><bluetooth_commands>", "ERROR: settings file is not a valid XML file"},
        {"", "ERROR: settings file is not a valid XML file"},
        {"<Tamsel_didav><bluetooth_commands><Startup>X</Startup></bluetooth_commands></Tamsel_didav>",
         "Error reading Bluetooth settings: XML file is not a photo booth settings file"},
        {"<tamsel_didav><general_settings/></tamsel_didav>",
         "Error reading Bluetooth settings: bluetooth_settings not found in XML file"},
    };
    for (const Case& c : cases) {
        writeFile(tmp.filePath("in.xml"), c.content);
        CStringMap commands = {{"Startup", "KEEP"}};
        EXPECT_EQ(ImportBluetoothCommands(tmp.filePath("in.xml"), commands), c.message) << c.content;
        EXPECT_EQ(commands, CStringMap({{"Startup", "KEEP"}}));
    }
    // Through the dialog: the message in an error box, the list as it was.
    CPhotoboothSettings copy;
    // in.xml still holds the last case, the file without bluetooth_commands.
    copy.bluetooth_commands = {{"Startup", "KEEP"}};
    CBluetoothDialog d(nullptr, &copy);
    d.OnInitDialog();
    chooseFile(tmp.filePath("in.xml"));
    d.OnImport();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "Tamsel Didav Event Editor");
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Error);
    EXPECT_EQ(rowText(d, "Startup"), "Startup: KEEP");
}

// The modal hook stands in for showing the dialog and edits menu1. Cancelling leaves the working
// settings empty, and accepting copies the dialog's map back into them.
TEST_F(BluetoothDialog, GeneralPageOpensItOnACopy) {
    bool accept = false;
    SetModalHook([&](QDialog& dlg) {
        auto& d = dynamic_cast<CBluetoothDialog&>(dlg);
        d.OnInitDialog();
        select(d, "menu1");
        d.commandEdit()->setText("M1");
        if (!accept) return int(QDialog::Rejected);
        d.OnOK();
        return d.result();
    });
    CPhotoboothSettings working;
    CGeneralSettingsDialog page(&working);
    page.activate();
    auto* button = page.table().get<QPushButton>("bluetoothCommandsButton");
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_TRUE(working.bluetooth_commands.isEmpty());
    accept = true;
    button->click();
    EXPECT_EQ(working.bluetooth_commands, CStringMap({{"menu1", "M1"}}));
    SetModalHook({});
}

}  // namespace
