// The caption dialogs: "Edit Caption" for a print caption and "Edit GIF Caption" for a GIF
// caption, which adds the three section boxes. Both edit a copy with a live sample of the text
// in the chosen font; the opener takes the copy on OK.
#pragma once

#include "editor/layout/DialogFields.h"
#include "editor/model/Captions.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tamsel {

// The installed font families a caption can use: scalable families, none beginning with "@",
// each once, sorted without regard to case.
QStringList CaptionFontFamilies();
// The entry of families equal to name (any case), else "Arial", else the first; -1 when empty.
int ChooseFontEntry(const QStringList& families, const QString& name);
// The sample line for a caption text.
QString CaptionSampleText(const QString& text);

class CaptionDialogBase : public QDialog {
public:
    CaptionDialogBase(QWidget* parent, const CGifCaption& caption, bool gif);

    // The caption as OK took it.
    const CGifCaption& gifCaption() const { return caption_; }
    const CCaption& caption() const { return caption_; }

    QLineEdit* left = nullptr;
    QLineEdit* top = nullptr;
    QLineEdit* angle = nullptr;
    QLineEdit* text = nullptr;
    QLabel* swatch = nullptr;
    QPushButton* colorButton = nullptr;
    QLineEdit* pointSize = nullptr;
    QComboBox* font = nullptr;
    QLabel* sample = nullptr;
    QComboBox* alignment = nullptr;
    QLineEdit* opacity = nullptr;
    QCheckBox* intro = nullptr;
    QCheckBox* body = nullptr;
    QCheckBox* outro = nullptr;

    void accept() override;
    void chooseColor();

private:
    void refreshSample();
    void applyFont();
    void fillSwatch();

    CGifCaption caption_;
    double opacity_ = 1;
    DialogFields fields_;
};

class CEditCaptionDlg : public CaptionDialogBase {
public:
    CEditCaptionDlg(QWidget* parent, const CCaption& caption);
};

class CEditGifCaptionDlg : public CaptionDialogBase {
public:
    CEditGifCaptionDlg(QWidget* parent, const CGifCaption& caption) : CaptionDialogBase(parent, caption, true) {}
};

}  // namespace tamsel
