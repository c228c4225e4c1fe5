/*
 * Two dialogs over QR rules. The list dialog reads the rules from the settings copy into rules_,
 * shows them in a ReportList and writes them back only on OK. The item dialog edits one
 * CQRRegexEntry handed to it in rule. Adding and editing both go through RunItemDialog, which
 * passes in the types already used and the program-wide test text QRProcessingTestValue, and takes
 * the test text back on OK. Both dialogs move values between their controls and their field
 * structs through an ExchangeTable: they store before reading a field and load after changing one.
 */
#include "editor/pages/QRProcessingDialogs.h"

#include "common/ui/MessageBox.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/pages/PageFiles.h"
#include "editor/pagescore/PageTexts.h"
#include "editor/shared/EditorGlobals.h"

#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::editor {

namespace {

const QString kResultsCaption = QStringLiteral("QR Processing Results");
const QString kRegexErrorCaption = QStringLiteral("QR Processing Regex Error");
const QString kNoTestText = QStringLiteral("Please enter a QR code test string");

}  // namespace

// ---- Edit QR Code Regex Item -------------------------------------------------------------

CQRRegexItemEditDialog::CQRRegexItemEditDialog(QWidget* parent, Mode mode)
    : PageDialog(parent), mode_(mode), table_(this) {
    QStringList types;
    // The names are listed in type order, so a combo box index equals the type number that
    // listByIndex stores; only the label of the cc entry is replaced.
    for (int t = 0; t < qrp_count; ++t) types << QRProcessingTypeName(t);
    types[qrp_cc] = QStringLiteral("email cc");
    auto& t = table_;
    t.listByIndex(TAMSEL_FIELD(QRRegexItemFields, type), "Type:", types);
    t.note("description", {});
    t.text(TAMSEL_FIELD(QRRegexItemFields, regex), "Regular expression:");
    t.text(TAMSEL_FIELD(QRRegexItemFields, value), "Value:");
    t.note("groupsNote",
           QStringLiteral("The regular expression must match the whole QR code text. Parts of it in brackets form "
                          "groups: the text each group matched is copied to the value by the tokens {1}, {2}, {3}... "
                          "({0} is the whole text). For example (\\d+)-(\\d+) with the value {2} turns 12-345 "
                          "into 345."));
    t.text(TAMSEL_FIELD(QRRegexItemFields, testValue), "QR test string:");
    t.button("testButton", QStringLiteral("Test"), [this] { OnTest(); });
    t.setOnChange([this] { OnTypeChange(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(t.layOut(
        {{0, {}, {{"type"}, {"description"}, {"regex"}, {"value"}, {"groupsNote"}, {"testValue", "testButton"}}}}));
    layout->addWidget(OkCancelButtons(this, [this] { OnOK(); }));
    resize(560, sizeHint().height());
}

void CQRRegexItemEditDialog::OnInitDialog() {
    PageDialog::OnInitDialog();
    setWindowTitle(mode_ == Mode::Edit ? QStringLiteral("Edit QR Regex Item") : QStringLiteral("Add QR Regex Item"));
    // In edit mode the rule's own type is dropped from usedTypes, so keeping the same type is not
    // refused as a duplicate; this is why usedTypes must be filled before the dialog is
    // initialised.
    if (mode_ == Mode::Edit) usedTypes.removeAll(rule.type);
    type = rule.type;
    regex = rule.regex;
    value = rule.value;
    table_.load(fields());
    // Run once here so the description matches the loaded type before anything is changed.
    OnTypeChange();
}

void CQRRegexItemEditDialog::OnTypeChange() {
    // Stored first so the fields follow the controls; the description then follows the combo box
    // index, which is -1 while nothing is selected.
    table_.store(fields());
    const int selected = table_.get<QComboBox>(QStringLiteral("type"))->currentIndex();
    if (selected >= 0)
        table_.get<QLabel>(QStringLiteral("description"))->setText(QRProcessingTypeDescription(selected));
}

void CQRRegexItemEditDialog::OnOK() {
    table_.store(fields());
    rule.type = type;
    // A type another rule already has is refused, and the dialog stays open so a different one can
    // be picked.
    if (usedTypes.contains(rule.type)) {
        showMessage(this, kRegexErrorCaption,
                    QStringLiteral("An entry for type '") + QRProcessingTypeName(rule.type) +
                        QStringLiteral("' already exists. Please choose a different type."),
                    MbIcon::Error);
        return;
    }
    rule.value = value;
    // ValidateRegex returns an empty string when the expression is accepted; any other text is
    // shown as the error, and the dialog stays open.
    const QString error = rule.ValidateRegex(regex);
    if (!error.isEmpty()) {
        showMessage(this, kRegexErrorCaption, error, MbIcon::Error);
        return;
    }
    accept();
}

void CQRRegexItemEditDialog::OnTest() {
    table_.store(fields());
    // An empty test text is refused before the rule is touched.
    if (testValue.isEmpty()) {
        showMessage(this, kRegexErrorCaption, kNoTestText, MbIcon::Error);
        return;
    }
    rule.type = type;
    rule.value = value;
    rule.ValidateRegex(regex);  // an expression that does not compile keeps the rule's own
    // The test works on this dialog's rule; the list dialog copies rule only when OK is pressed.
    showMessage(this, kResultsCaption, TestQRRegexEntry(rule, testValue), MbIcon::Information);
}

// ---- QR Code Processing ------------------------------------------------------------------

CQRProcessingSettingsDialog::CQRProcessingSettingsDialog(QWidget* parent, CPhotoboothSettings* settings)
    : PageDialog(parent), settings_(settings), table_(this) {
    setWindowTitle(QStringLiteral("QR Code Processing"));
    setSizeGripEnabled(true);
    // Type one part of ten, expression five, value four.
    list_ = new ReportList(
        this, {QStringLiteral("Type"), QStringLiteral("Regular Expression"), QStringLiteral("Value")}, {10, 50, 40});
    list_->setMenu([this](QMenu& menu) {
        menu.addAction(QStringLiteral("Edit item..."), this, [this] { OnEditItem(); });
        menu.addAction(QStringLiteral("Delete item"), this, [this] { OnDeleteItem(); });
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEditItem(); });

    auto& t = table_;
    t.check(TAMSEL_FIELD(QRProcessingFields, enable), "Enable QR code processing");
    t.add(QStringLiteral("ruleList"), list_);
    t.note("listNote", QStringLiteral("Right click on an entry to edit or delete or double click to edit."));
    t.text(TAMSEL_FIELD(QRProcessingFields, testValue), "QR test string:");
    t.button("addButton", QStringLiteral("Add entry..."), [this] { OnAddEntry(); });
    t.button("importButton", QStringLiteral("Import..."), [this] { OnImport(); });
    t.button("exportButton", QStringLiteral("Export..."), [this] { OnExport(); });
    t.button("testButton", QStringLiteral("Test"), [this] { OnTest(); });

    auto* top = new QHBoxLayout;
    top->addWidget(t.control(QStringLiteral("enable")));
    top->addStretch(1);
    auto* test = new QHBoxLayout;
    test->addWidget(t.labelOf(QStringLiteral("testValue")));
    test->addWidget(t.control(QStringLiteral("testValue")), 1);
    test->addWidget(t.control(QStringLiteral("testButton")));
    QHBoxLayout* bottom = ButtonRow({t.control(QStringLiteral("addButton")), t.control(QStringLiteral("importButton")),
                                     t.control(QStringLiteral("exportButton"))},
                                    OkCancelButtons(this, [this] { OnOK(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addWidget(t.control(QStringLiteral("listNote")));
    layout->addLayout(test);
    layout->addLayout(bottom);
    resize(720, 420);
}

void CQRProcessingSettingsDialog::OnInitDialog() {
    PageDialog::OnInitDialog();
    // rules_ is filled from the settings copy's qrProcessing value, while the test text comes from
    // the program-wide value, so it carries over from one opening of the dialog to the next.
    ReadQRProcessingSettings(rules_, settings_->qrProcessing);
    enable = rules_.enable;
    testValue = QRProcessingTestValue;
    FillRows();
    table_.load(fields());
}

void CQRProcessingSettingsDialog::FillRows() {
    QList<QStringList> rows;
    for (const CQRRegexEntry& rule : rules_.entries) rows.append({QRProcessingTypeName(rule), rule.regex, rule.value});
    // setRows keeps existing items, so the selection is cleared first; otherwise it could stay on
    // a row that now shows another rule.
    list_->clearSelection();
    list_->setRows(rows);
}

void CQRProcessingSettingsDialog::StoreControls() {
    table_.store(fields());
    QRProcessingTestValue = testValue;
}

bool CQRProcessingSettingsDialog::RunItemDialog(CQRRegexItemEditDialog& dlg) {
    StoreControls();  // what the check box shows is kept when the controls are loaded again
    // The item dialog starts from the test text just stored, and usedTypes receives every rule's
    // type (edit mode then removes its own).
    dlg.testValue = QRProcessingTestValue;
    for (const CQRRegexEntry& rule : rules_.entries) dlg.usedTypes << rule.type;
    if (RunModal(dlg) != QDialog::Accepted) return false;
    QRProcessingTestValue = testValue = dlg.testValue;
    // On OK the item dialog's test text is taken over and the controls are reloaded from the
    // fields stored above; on cancel nothing is reloaded.
    table_.load(fields());
    return true;
}

void CQRProcessingSettingsDialog::InsertRule(const CQRRegexEntry& rule) {
    // InsertQRRule chooses the row, and a negative result means there is nothing to select; the
    // list is refilled either way.
    const int row = InsertQRRule(rules_.entries, rule);
    FillRows();
    if (row < 0) return;
    list_->selectRow(row);
    list_->setFocus();
}

void CQRProcessingSettingsDialog::OnAddEntry() {
    CQRRegexItemEditDialog dlg(this, CQRRegexItemEditDialog::Mode::Add);
    if (RunItemDialog(dlg)) InsertRule(dlg.rule);
}

void CQRProcessingSettingsDialog::OnEditItem() {
    const int row = list_->selectedRow();
    if (row < 0 || row >= rules_.entries.size()) return;
    CQRRegexItemEditDialog dlg(this, CQRRegexItemEditDialog::Mode::Edit);
    dlg.rule = rules_.entries[row];
    if (!RunItemDialog(dlg)) return;
    // The old rule is removed and the edited one inserted again, so a changed type moves it to the
    // row InsertQRRule gives; a cancelled edit leaves the list unchanged.
    rules_.entries.removeAt(row);
    InsertRule(dlg.rule);
}

void CQRProcessingSettingsDialog::OnDeleteItem() {
    const int row = list_->selectedRow();
    if (row < 0 || row >= rules_.entries.size()) return;
    rules_.entries.removeAt(row);
    FillRows();
}

void CQRProcessingSettingsDialog::OnImport() {
    if (ImportFile(this, QStringLiteral("QR Processing settings"), QStringLiteral("QR Processing Settings (*.json)"),
                   [this](const QString& path) { return ImportQRProcessingFile(path, rules_); }))
        FillRows();
}

void CQRProcessingSettingsDialog::OnExport() {
    ExportFile(this, QStringLiteral("Save QR Processing settings"), QStringLiteral("QR Processing Settings (*.json)"),
               QStringLiteral(".json"), [this](const QString& path) { return ExportQRProcessingFile(rules_, path); });
}

void CQRProcessingSettingsDialog::OnTest() {
    StoreControls();
    if (testValue.isEmpty()) {
        showMessage(this, QStringLiteral("QR Processing"), kNoTestText, MbIcon::Error);
        return;
    }
    // Every rule in the list is tested against the test text just stored.
    showMessage(this, kResultsCaption, QRProcessingTestReport(rules_.entries, testValue), MbIcon::Information);
}

void CQRProcessingSettingsDialog::OnOK() {
    // If OK comes before initialisation, the rules are first read from the settings, so the
    // default-constructed rules_ does not replace them.
    if (!isInitialised()) OnInitDialog();
    StoreControls();
    rules_.enable = enable;
    // The enable flag and the rules are written together into the settings copy the dialog was
    // given.
    settings_->qrProcessing = WriteQRProcessingSettings(rules_);
    accept();
}

}  // namespace tamsel::editor
