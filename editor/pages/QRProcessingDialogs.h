// "QR Code Processing": the profile's rules that turn a scanned QR code into values of the booth
// (QR strings, event strings, e-mail and text addresses, commands), with their on/off switch, a
// test against the editor's test text, and import and export as a file of their own; and
// "Edit QR Code Regex Item", which edits one rule. The rules are kept sorted by type, at most
// one per type (the rules' order, test report and file: editor/pagescore/QRProcessingFiles.h).
#pragma once

#include "editor/pages/DataExchange.h"
#include "editor/pages/PageDialog.h"
#include "editor/pages/ReportList.h"
#include "editor/pagescore/QRProcessingFiles.h"
#include "editor/sync/QRProcessing.h"

#include <QList>

namespace tamsel::editor {

class CPhotoboothSettings;

// The values the rule editor exchanges with its controls.
struct QRRegexItemFields {
    int type = 0;
    QString regex;
    QString value;
    QString testValue;
};

class CQRRegexItemEditDialog : public PageDialog, public QRRegexItemFields {
public:
    enum class Mode { Add, Edit };
    CQRRegexItemEditDialog(QWidget* parent, Mode mode);

    CQRRegexEntry rule;    // the rule edited (the caller sets it before the dialog is shown)
    QList<int> usedTypes;  // the types of the list's rules (its own removed in edit mode)

    void OnInitDialog() override;
    void OnTypeChange();
    void OnOK();
    void OnTest();

    const ExchangeTable<QRRegexItemFields>& table() const { return table_; }

private:
    QRRegexItemFields& fields() { return *this; }
    Mode mode_;
    ExchangeTable<QRRegexItemFields> table_;
};

// The values the rules dialog exchanges with its controls.
struct QRProcessingFields {
    bool enable = false;
    QString testValue;  // the editor's program-wide test text
};

class CQRProcessingSettingsDialog : public PageDialog, public QRProcessingFields {
public:
    CQRProcessingSettingsDialog(QWidget* parent, CPhotoboothSettings* settings);

    void OnInitDialog() override;
    void OnAddEntry();
    // The first selected rule: edited / removed (double click, context menu).
    void OnEditItem();
    void OnDeleteItem();
    void OnImport();
    void OnExport();
    void OnTest();
    void OnOK();

    const CQRProcessingSettings& rules() const { return rules_; }
    const ExchangeTable<QRProcessingFields>& table() const { return table_; }
    ReportList* ruleList() const { return list_; }

private:
    QRProcessingFields& fields() { return *this; }
    void FillRows();
    // Stores the controls (the test text becomes the editor's test text).
    void StoreControls();
    // Runs the rule editor; true on OK (the editor's test text taken over).
    bool RunItemDialog(CQRRegexItemEditDialog& dlg);
    void InsertRule(const CQRRegexEntry& rule);

    CPhotoboothSettings* settings_;
    CQRProcessingSettings rules_;
    ExchangeTable<QRProcessingFields> table_;
    ReportList* list_;
};

}  // namespace tamsel::editor
