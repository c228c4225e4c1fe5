// "Text Message": the text message the booth sends for one medium and, for photos, the largest
// size of the attached photo. The caller fills the fields, runs the dialog and reads them back
// after OK; the dialog does not touch the settings.
#pragma once

#include "editor/pages/DataExchange.h"

#include "editor/pages/PageDialog.h"

namespace tamsel::editor {

class CTextMsgSettingsDialog : public PageDialog {
public:
    explicit CTextMsgSettingsDialog(QWidget* parent = nullptr);

    QString text;
    QString title;  // the caption when not empty; "...Photos..." shows the photo size
    int maxPhotoWidth = 500;
    int maxPhotoHeight = 500;

    // Loads the controls, sets the caption and shows the photo size only for photos (runs when
    // the dialog is first shown).
    void OnInitDialog() override;
    // Stores the controls; a long text is confirmed, an empty one refused; then closes with OK.
    void OnOK();

    const ExchangeTable<CTextMsgSettingsDialog>& table() const { return table_; }

private:
    ExchangeTable<CTextMsgSettingsDialog> table_;
};

}  // namespace tamsel::editor
