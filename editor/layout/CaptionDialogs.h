// The caption dialogs: "Edit Caption" for a print caption and "Edit GIF Caption" for a GIF
// caption, which adds the three section boxes. Both edit a copy with a live sample of the text
// in the chosen font; the opener takes the copy on OK.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/layout/DialogFields.h"
#include "editor/model/Captions.h"

#include <QDialog>
#include <QMetaObject>
#include <QStringList>

#include <memory>

namespace tamsel::editor {

// The installed font families a caption can use: scalable families, none beginning with "@",
// each once, sorted without regard to case.
QStringList CaptionFontFamilies();
// The caption font list from the family names the font database reports: where several
// makers ship a family, the database names each "Family [Maker]"; a device knows the family
// only by its name, so each name is listed once, without the maker. Names beginning with "@"
// are left out; the list is sorted without regard to case.
QStringList CaptionFontFamilies(const QStringList& reported);
// The entry of families equal to name (any case), else "Arial", else the first; -1 when empty.
int ChooseFontEntry(const QStringList& families, const QString& name);

// The font list of a caption or text layer: filled with the caption fonts, showing the stored
// name's entry (ChooseFontEntry). The stored name stays exactly as it was (its case, or a font
// this computer lacks but a device may have) unless the operator picks another entry.
class CaptionFontChoice {
public:
    CaptionFontChoice(QComboBox* list, const QString& storedName);
    ~CaptionFontChoice();
    CaptionFontChoice(const CaptionFontChoice&) = delete;
    CaptionFontChoice& operator=(const CaptionFontChoice&) = delete;

    // The name to store: the picked entry, else the name the list was opened with.
    QString name() const;
    // The family the sample is drawn in: the selected entry's.
    QString shownFamily() const;

private:
    QComboBox* list_;
    QString stored_;
    bool picked_ = false;
    QMetaObject::Connection pick_;
};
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
    std::unique_ptr<CaptionFontChoice> fontChoice_;
};

class CEditCaptionDlg : public CaptionDialogBase {
public:
    CEditCaptionDlg(QWidget* parent, const CCaption& caption);
};

class CEditGifCaptionDlg : public CaptionDialogBase {
public:
    CEditGifCaptionDlg(QWidget* parent, const CGifCaption& caption) : CaptionDialogBase(parent, caption, true) {}
};

}  // namespace tamsel::editor
