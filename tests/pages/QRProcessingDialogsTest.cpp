// The QR Code Processing dialog, the rule editor and the rules file (the rules' order and test
// report: tests/pagescore).
#include "editor/pages/GeneralSettingsDialog.h"
#include "editor/pages/PageFiles.h"
#include "editor/pages/QRProcessingDialogs.h"
#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/pagescore/QRRules.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

// Fixture that sets the shared test value to "ID:7" and stores three rules (qr1, qr2, c1)
// serialised in copy.qrProcessing, the text each dialog reads and writes.
class QRDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // QRProcessingTestValue outlives a test, so its earlier value is saved here and put back
        // in TearDown.
        previousTest = QRProcessingTestValue;
        QRProcessingTestValue = "ID:7";
        CQRProcessingSettings rules;
        rules.enable = true;
        // qrp_qr1 + 1 is the next type after qr1 and is listed as "qr2".
        rules.entries = {rule(qrp_qr1), rule(qrp_qr1 + 1, "x(\\d)", "{1}"), rule(qrp_c1, "CMD (\\w+)", "run {1}")};
        copy.qrProcessing = WriteQRProcessingSettings(rules);
    }
    void TearDown() override {
        QRProcessingTestValue = previousTest;
        // Both hooks are cleared so a later test never runs a lambda that refers to this test's
        // locals.
        SetModalHook({});
        SetFileDialogHook({});
    }
    // Runs the rule editor with the answer of act (which returns the dialog's result).
    void onItemDialog(std::function<int(CQRRegexItemEditDialog&)> act) {
        // The hook replaces the modal run, so it must call OnInitDialog itself before act fills in
        // and confirms the editor; act's return value becomes the modal result.
        SetModalHook([act](QDialog& d) {
            auto& item = dynamic_cast<CQRRegexItemEditDialog&>(d);
            item.OnInitDialog();
            return act(item);
        });
    }
    QStringList typeColumn(const CQRProcessingSettingsDialog& d) const {
        QStringList texts;
        // Column 0 of each top-level row holds the rule's type name.
        for (int i = 0; i < d.ruleList()->topLevelItemCount(); ++i) texts << d.ruleList()->topLevelItem(i)->text(0);
        return texts;
    }

    QString previousTest;
    CPhotoboothSettings copy;
    ScriptedMessageBoxes boxes;
    QTemporaryDir tmp;
};

TEST_F(QRDialogs, OpeningShowsTheRulesTheSwitchAndTheTestText) {
    CQRProcessingSettingsDialog d(nullptr, &copy);
    d.OnInitDialog();
    EXPECT_EQ(typeColumn(d), QStringList({"qr1", "qr2", "c1"}));
    EXPECT_EQ(d.ruleList()->topLevelItem(2)->text(1), "CMD (\\w+)");
    EXPECT_EQ(d.ruleList()->topLevelItem(2)->text(2), "run {1}");
    // The enable switch and the test text box come from the stored settings and the shared test
    // value.
    EXPECT_TRUE(d.table().get<QCheckBox>("enable")->isChecked());
    EXPECT_EQ(d.table().get<QLineEdit>("testValue")->text(), "ID:7");
}

TEST_F(QRDialogs, AddedRuleTakesItsPlaceByType) {
    // An Add editor opens with the defaults "(.*)" and "{1}" and with the shared test value
    // "ID:7".
    onItemDialog([](CQRRegexItemEditDialog& item) {
        EXPECT_EQ(item.windowTitle(), "Add QR Regex Item");
        EXPECT_EQ(item.table().get<QLineEdit>("regex")->text(), "(.*)");
        EXPECT_EQ(item.table().get<QLineEdit>("value")->text(), "{1}");
        EXPECT_EQ(item.table().get<QLineEdit>("testValue")->text(), "ID:7");
        // Choosing a type updates the description label at once.
        setControlText(item.table().control("type"), "autoemail");
        EXPECT_EQ(item.table().get<QLabel>("description")->text(), "Assign value to autoemail");
        setControlText(item.table().control("regex"), "mail:(.*)");
        setControlText(item.table().control("testValue"), "mail:a@b.c");
        item.OnOK();
        return item.result();
    });
    CQRProcessingSettingsDialog d(nullptr, &copy);
    d.OnInitDialog();
    d.table().get<QCheckBox>("enable")->setChecked(false);  // kept while the rule is added
    d.OnAddEntry();
    // The new autoemail rule lands between qr2 and c1 instead of at the end, and the selection
    // moves to it.
    EXPECT_EQ(typeColumn(d), QStringList({"qr1", "qr2", "autoemail", "c1"}));
    EXPECT_EQ(d.ruleList()->selectedRow(), 2);
    EXPECT_EQ(d.rules().entries[2], rule(qrp_autoemail, "mail:(.*)"));
    // The test text typed in the editor becomes the shared test value and is shown in the list
    // dialog too.
    EXPECT_EQ(QRProcessingTestValue, "mail:a@b.c");
    EXPECT_EQ(d.table().get<QLineEdit>("testValue")->text(), "mail:a@b.c");
    EXPECT_FALSE(d.table().get<QCheckBox>("enable")->isChecked());
    // OnOK writes the rules and the cleared switch back into copy.qrProcessing, which is read back
    // to check the order.
    d.OnOK();
    CQRProcessingSettings stored;
    ReadQRProcessingSettings(stored, copy.qrProcessing);
    EXPECT_FALSE(stored.enable);
    EXPECT_EQ(types(stored.entries), QList<int>({qrp_qr1, qrp_qr1 + 1, qrp_autoemail, qrp_c1}));
    EXPECT_FALSE(copy.qrProcessing.contains('\n'));  // compact in the settings
}

TEST_F(QRDialogs, EditingToATypeInUseIsRefused) {
    std::vector<QStringList> shownTitles;
    // The first OnOK picks qr1, which another rule already has, so it is refused with a box;
    // choosing qr2 again is allowed because it is the edited rule's own type.
    onItemDialog([&](CQRRegexItemEditDialog& item) {
        EXPECT_EQ(item.windowTitle(), "Edit QR Regex Item");
        EXPECT_EQ(controlText(item.table().control("type")), "qr2");
        setControlText(item.table().control("type"), "qr1");
        item.OnOK();
        EXPECT_NE(item.result(), QDialog::Accepted);
        setControlText(item.table().control("type"), "qr2");  // its own type again
        setControlText(item.table().control("value"), "n={1}");
        item.OnOK();
        return item.result();
    });
    CQRProcessingSettingsDialog d(nullptr, &copy);
    d.OnInitDialog();
    d.ruleList()->selectRow(1);
    d.OnEditItem();
    // Only one box appears, so the accepted second OnOK raised none.
    EXPECT_EQ(boxes.texts(), QStringList({"An entry for type 'qr1' already exists. Please choose a different type."}));
    EXPECT_EQ(boxes.shown()[0].caption, "QR Processing Regex Error");
    // The edited rule keeps its regex and takes the new value "n={1}".
    EXPECT_EQ(d.rules().entries[1], rule(qrp_qr1 + 1, "x(\\d)", "n={1}"));
    EXPECT_EQ(d.ruleList()->selectedRow(), 1);
}

TEST_F(QRDialogs, EditedRuleMovesToItsNewTypesPlace) {
    onItemDialog([](CQRRegexItemEditDialog& item) {
        // The chosen type "email cc" is listed as "cc".
        setControlText(item.table().control("type"), "email cc");
        item.OnOK();
        return item.result();
    });
    CQRProcessingSettingsDialog d(nullptr, &copy);
    d.OnInitDialog();
    d.OnEditItem();  // nothing selected: nothing happens
    EXPECT_EQ(typeColumn(d), QStringList({"qr1", "qr2", "c1"}));
    d.ruleList()->selectRow(0);
    // The qr1 rule becomes cc and moves after qr2 and before c1, and the selection follows it to
    // row 1.
    d.OnEditItem();
    EXPECT_EQ(typeColumn(d), QStringList({"qr2", "cc", "c1"}));
    EXPECT_EQ(d.ruleList()->selectedRow(), 1);
}

TEST_F(QRDialogs, AnExpressionThatDoesNotCompileIsRefused) {
    // The editor is built directly, so OnOK here runs without any modal hook.
    CQRRegexItemEditDialog item(nullptr, CQRRegexItemEditDialog::Mode::Add);
    item.OnInitDialog();
    // An unclosed group does not compile; OnOK refuses it with a non-empty message, and the rule
    // keeps its default regex "(.*)".
    setControlText(item.table().control("regex"), "(\\d+");
    item.OnOK();
    EXPECT_NE(item.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_FALSE(boxes.shown()[0].text.isEmpty());
    EXPECT_EQ(boxes.shown()[0].caption, "QR Processing Regex Error");
    EXPECT_EQ(item.rule.regex, "(.*)");
    // 5000 characters are more than the 4096 the message names.
    setControlText(item.table().control("regex"), QString(5000, 'a'));  // beyond the length bound
    item.OnOK();
    EXPECT_NE(item.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.texts().last(), "Regular expression is longer than 4096 characters");
    // An empty regex is refused with its own message.
    setControlText(item.table().control("regex"), "");
    item.OnOK();
    EXPECT_EQ(boxes.texts().last(), "Undefined error in regex");
    // Once a valid expression is typed, OnOK accepts.
    setControlText(item.table().control("regex"), "(\\d+)");
    item.OnOK();
    EXPECT_EQ(item.result(), QDialog::Accepted);
}

TEST_F(QRDialogs, RuleEditorTest) {
    CQRRegexItemEditDialog item(nullptr, CQRRegexItemEditDialog::Mode::Add);
    item.OnInitDialog();
    // Testing with an empty test string shows a box asking for one instead of running the regex.
    setControlText(item.table().control("testValue"), "");
    item.OnTest();
    setControlText(item.table().control("type"), "es2");
    setControlText(item.table().control("regex"), "(\\d+)-(\\d+)");
    setControlText(item.table().control("value"), "{2}");
    setControlText(item.table().control("testValue"), "12-345");
    // The report lists every group: {0} is the whole match 12-345, {1} is 12, {2} is 345, so the
    // value "{2}" gives es2=345.
    item.OnTest();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "Please enter a QR code test string");
    EXPECT_EQ(boxes.shown()[0].caption, "QR Processing Regex Error");
    EXPECT_EQ(boxes.shown()[1].caption, "QR Processing Results");
    EXPECT_EQ(boxes.shown()[1].text,
              "Testing regex: (\\d+)-(\\d+)\nwith string: 12-345\nValue: {2}\n\nPattern matches:\n{0}=12-345\n{1}=12\n"
              "{2}=345\n\nResult: es2=345");
}

TEST_F(QRDialogs, DeleteRemovesTheSelectedRule) {
    CQRProcessingSettingsDialog d(nullptr, &copy);
    d.OnInitDialog();
    // With no row selected, delete leaves all three rules.
    d.OnDeleteItem();  // nothing selected
    EXPECT_EQ(d.rules().entries.size(), 3);
    d.ruleList()->selectRow(1);
    // Deleting row 1 removes qr2 without asking first.
    d.OnDeleteItem();
    EXPECT_EQ(typeColumn(d), QStringList({"qr1", "c1"}));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(QRDialogs, TestButton) {
    CQRProcessingSettingsDialog d(nullptr, &copy);
    d.OnInitDialog();
    setControlText(d.table().control("testValue"), "");
    // The dialog's own test also refuses an empty string, with the caption "QR Processing" instead
    // of the rule editor's.
    d.OnTest();
    setControlText(d.table().control("testValue"), "CMD go");
    d.OnTest();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "Please enter a QR code test string");
    EXPECT_EQ(boxes.shown()[0].caption, "QR Processing");
    EXPECT_EQ(boxes.shown()[1].caption, "QR Processing Results");
    // Each rule that matches adds a line; qr2's "x(\d)" finds no digit in "CMD go" and adds none,
    // while c1 turns its group into "run go".
    EXPECT_EQ(boxes.shown()[1].text, "Testing QR processing with:\nCMD go\n\nqr1=CMD go\n\nc1=run go");
    // Running the test stores the typed text as the shared test value.
    EXPECT_EQ(QRProcessingTestValue, "CMD go");
}

TEST_F(QRDialogs, ExportWritesIndentedJsonWithItsExtension) {
    CQRProcessingSettings rules;
    // The rules come from the sample file, so exporting them again can be compared byte for byte
    // with it.
    ReadQRProcessingSettings(rules, QString::fromUtf8(readFile(sourceDir() + "/tests/pages/data/qr_processing.json")));
    ASSERT_EQ(rules.entries.size(), 3);
    copy.qrProcessing = WriteQRProcessingSettings(rules);
    CQRProcessingSettingsDialog d(nullptr, &copy);
    d.OnInitDialog();
    d.table().get<QCheckBox>("enable")->setChecked(false);  // the list's own switch is exported
    QList<FileDialogRequest> requests;
    SetFileDialogHook([&](const FileDialogRequest& r) {
        requests << r;
        // The chosen name has no extension; the export adds ".json".
        return tmp.filePath("rules");
    });
    d.OnExport();
    // The written file equals the indented sample, while the settings text stays compact.
    EXPECT_EQ(readFile(tmp.filePath("rules.json")), readFile(sourceDir() + "/tests/pages/data/qr_processing.json"));
    EXPECT_EQ(requests[0].title, "Save QR Processing settings");
    // The file dialog is not asked to confirm overwriting; the dialog asks itself, once the
    // extension is added.
    EXPECT_FALSE(requests[0].confirmOverwrite);
    boxes.answer(MbAnswer::No);
    // Answering No leaves the earlier file as it was.
    d.OnExport();  // the completed name exists now: asked first
    EXPECT_EQ(boxes.texts(), QStringList({"rules.json already exists.\nDo you want to replace it?"}));
    // An existing extension is kept whatever its case.
    EXPECT_EQ(PathWithExtension("/x/Rules.JSON", ".json"), "/x/Rules.JSON");

    const QString folder = tmp.filePath("folder.json");
    // A folder named folder.json cannot be written as a file, so the export returns the write
    // error with the path.
    QDir().mkpath(folder);
    EXPECT_EQ(ExportQRProcessingFile(rules, folder), "Error writing QR processing settings to file:\n" + folder);
}

TEST_F(QRDialogs, ImportReplacesTheRulesAndKeepsTheSwitchShown) {
    CQRProcessingSettingsDialog d(nullptr, &copy);
    d.OnInitDialog();
    SetFileDialogHook([&](const FileDialogRequest& r) {
        EXPECT_EQ(r.title, "QR Processing settings");
        return sourceDir() + "/tests/pages/data/qr_processing.json";
    });
    d.table().get<QCheckBox>("enable")->setChecked(false);
    d.OnImport();
    // The imported file's three rules replace the dialog's rules, in the file's order.
    EXPECT_EQ(typeColumn(d), QStringList({"qr1", "email", "c1"}));
    // The switch shown before the import stays as it was, although the rules were replaced.
    EXPECT_FALSE(d.table().get<QCheckBox>("enable")->isChecked());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(QRDialogs, RefusedFilesChangeNothing) {
    struct Case {
        const char* content;
        // unreadable marks content that cannot be read as JSON; the other cases parse but do not
        // have the rules file's layout.
        bool unreadable;  // else: not a rules file
    };
    const Case cases[] = {
        {"{\"tamsel photobooth QR processing settings\": {", true},
        {"", true},
        {"[1, 2]", false},
        {"{\"other\": {}}", false},
        {"{\"tamsel photobooth QR processing settings\": []}", false},
        {"{\"tamsel photobooth QR processing settings\": {\"entries\": {\"type\": \"qr1\"}}}", false},
    };
    for (const Case& c : cases) {
        writeFile(tmp.filePath("in.json"), c.content);
        CQRProcessingSettings rules;
        rules.entries = {rule(qrp_text)};
        rules.enable = true;
        const CQRProcessingSettings before = rules;
        const QString message = ImportQRProcessingFile(tmp.filePath("in.json"), rules);
        EXPECT_EQ(message, c.unreadable ? "Error reading QR processing settings from file:\n" + tmp.filePath("in.json")
                                        : QString("Error: this does not appear to be a QR processing settings file"))
            << c.content;
        // A refused file leaves both the rules and the switch as they were.
        EXPECT_EQ(rules, before) << c.content;
    }
    CQRProcessingSettings rules;
    // A missing file gives the same read error as content that does not parse.
    EXPECT_EQ(ImportQRProcessingFile(tmp.filePath("missing.json"), rules),
              "Error reading QR processing settings from file:\n" + tmp.filePath("missing.json"));
}

TEST_F(QRDialogs, GeneralPageOpensItOnACopy) {
    bool accept = false;
    // The hook deletes the first rule each time, then rejects on the first click and confirms with
    // OnOK on the second.
    SetModalHook([&](QDialog& dlg) {
        auto& d = dynamic_cast<CQRProcessingSettingsDialog&>(dlg);
        d.OnInitDialog();
        d.ruleList()->selectRow(0);
        d.OnDeleteItem();
        if (!accept) return int(QDialog::Rejected);
        d.OnOK();
        return d.result();
    });
    CPhotoboothSettings working = copy;
    CGeneralSettingsDialog page(&working);
    page.activate();
    auto* button = page.table().get<QPushButton>("qrCodeProcessingButton");
    ASSERT_TRUE(button->isEnabled());
    button->click();
    // Rejecting discards the deletion, so the page's settings keep all three rules.
    EXPECT_EQ(working.qrProcessing, copy.qrProcessing);
    accept = true;
    button->click();
    CQRProcessingSettings stored;
    ReadQRProcessingSettings(stored, working.qrProcessing);
    // After OK, only qr2 and c1 are left in the page's settings.
    EXPECT_EQ(types(stored.entries), QList<int>({qrp_qr1 + 1, qrp_c1}));
}

}  // namespace
