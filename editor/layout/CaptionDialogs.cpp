/*
 * Builds the caption font list and the two caption dialogs on top of DialogFields.
 * CaptionFontFamilies cleans the family names the font database reports, ChooseFontEntry picks the
 * entry to show, and CaptionFontChoice keeps the stored name until the operator picks another
 * entry. CaptionDialogBase binds its edit boxes to a caption copy through DialogFields, loads
 * them, then builds the font choice and wires the text and font lists to the live sample. On OK
 * the fields are checked in the order they were added, and only then are the font name and opacity
 * written into the copy.
 */
#include "editor/layout/CaptionDialogs.h"

#include "common/Helpers.h"
#include "editor/layoutcore/LayoutCommon.h"
#include "editor/shared/EditorUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSet>

namespace tamsel::editor {

QStringList CaptionFontFamilies(const QStringList& reported) {
    CSortStringArray names;
    QSet<QString> seen;
    for (QString family : reported) {
        // "C059 [URW ]": the family C059 as one maker ships it.
        if (family.endsWith(QLatin1Char(']'))) {
            // The last " [" is used, so brackets earlier in the name stay; open > 0 keeps a name
            // that begins with " [" from being cut down to nothing.
            const qsizetype open = family.lastIndexOf(QLatin1String(" ["));
            if (open > 0) family.truncate(open);
        }
        // Two makers' copies of one family are the same name once trimmed, so the seen set keeps
        // only the first; empty names are skipped too.
        if (family.isEmpty() || family.startsWith(QLatin1Char('@')) || seen.contains(family)) continue;
        seen.insert(family);
        names.append(family);
    }
    names.Sort();
    return names;
}

QStringList CaptionFontFamilies() {
    QStringList scalable;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isSmoothlyScalable(family)) scalable << family;
    return CaptionFontFamilies(scalable);
}

// Example: with families {"arial", "Times"} and name "Courier", the first loop finds nothing and
// the second returns 0 for "arial"; an empty list gives -1, which leaves the combo box with
// nothing selected.
int ChooseFontEntry(const QStringList& families, const QString& name) {
    if (families.isEmpty()) return -1;
    for (int i = 0; i < families.size(); ++i)
        if (families[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    for (int i = 0; i < families.size(); ++i)
        if (families[i].compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0) return i;
    return 0;
}

CaptionFontChoice::CaptionFontChoice(QComboBox* list, const QString& storedName) : list_(list), stored_(storedName) {
    const QStringList families = CaptionFontFamilies();
    list_->clear();
    list_->addItems(families);
    list_->setCurrentIndex(ChooseFontEntry(families, storedName));
    // Connected only after the first setCurrentIndex, so the initial selection does not count as a
    // pick: a stored "arial" shown on the "Arial" entry is still returned as "arial" until the
    // operator changes the entry.
    pick_ = QObject::connect(list_, &QComboBox::currentIndexChanged, [this] { picked_ = true; });
}

// The lambda captures this, and the combo box is a widget of the dialog that can outlive this
// object, so the connection is cut here.
CaptionFontChoice::~CaptionFontChoice() { QObject::disconnect(pick_); }

QString CaptionFontChoice::name() const {
    return picked_ && list_->currentIndex() >= 0 ? list_->currentText() : stored_;
}

QString CaptionFontChoice::shownFamily() const { return list_->currentIndex() >= 0 ? list_->currentText() : stored_; }

// Only trailing whitespace is dropped: "Hi  " gives "Sample text: Hi", a blank text gives "Sample
// text", and a text of 8 or more characters is shown as it is.
QString CaptionSampleText(const QString& text) {
    QString t = text;
    while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
    if (t.isEmpty()) return QStringLiteral("Sample text");
    if (t.size() < 8) return QStringLiteral("Sample text: ") + t;
    return t;
}

namespace {}  // namespace

// The order matters: fields are bound and loaded before the font choice is made, and the sample
// signals are connected only after fontChoice_ exists, because applyFont dereferences it.
CaptionDialogBase::CaptionDialogBase(QWidget* parent, const CGifCaption& caption, bool gif)
    : QDialog(parent), caption_(caption), opacity_(caption.alpha), fields_(this) {
    setWindowTitle(gif ? QStringLiteral("Edit GIF Caption") : QStringLiteral("Edit Caption"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // row is captured by reference, so each call fills the next grid row; a span of 2 lets a
    // control reach column 2, under the colour button.
    auto addRow = [&](const QString& label, QWidget* w, int span = 1) {
        grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(w, row, 1, 1, span);
        ++row;
    };
    left = NamedLineEdit("left");
    top = NamedLineEdit("top");
    angle = NamedLineEdit("angle");
    text = NamedLineEdit("text");
    pointSize = NamedLineEdit("pointSize");
    opacity = NamedLineEdit("opacity");
    addRow(QStringLiteral("Left offset:"), left);
    addRow(QStringLiteral("Top offset:"), top);
    addRow(QStringLiteral("Angle (degrees):"), angle);
    addRow(QStringLiteral("Caption text:"), text, 2);
    swatch = NewSwatch();
    colorButton = new QPushButton(QStringLiteral("..."));
    colorButton->setObjectName(QStringLiteral("colorButton"));
    grid->addWidget(new QLabel(QStringLiteral("Text color:")), row, 0);
    grid->addWidget(swatch, row, 1);
    grid->addWidget(colorButton, row, 2);
    ++row;
    addRow(QStringLiteral("Font size (points):"), pointSize);
    font = new QComboBox;
    font->setObjectName(QStringLiteral("font"));
    addRow(QStringLiteral("Font:"), font, 2);
    sample = new QLabel(QStringLiteral("[Placeholder for sample text]"));
    sample->setObjectName(QStringLiteral("sample"));
    sample->setMinimumHeight(40);
    grid->addWidget(sample, row++, 0, 1, 3);
    alignment = new QComboBox;
    alignment->setObjectName(QStringLiteral("alignment"));
    alignment->addItems({QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")});
    addRow(QStringLiteral("Alignment:"), alignment);
    addRow(QStringLiteral("Opacity (0.1 to 1):"), opacity);
    if (gif) {
        intro = new QCheckBox(QStringLiteral("Show in title section"));
        body = new QCheckBox(QStringLiteral("Show in main GIF body"));
        outro = new QCheckBox(QStringLiteral("Show in credits at end of GIF"));
        intro->setObjectName(QStringLiteral("intro"));
        body->setObjectName(QStringLiteral("body"));
        outro->setObjectName(QStringLiteral("outro"));
        for (QCheckBox* b : {intro, body, outro}) grid->addWidget(b, row++, 0, 1, 3);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    grid->addWidget(buttons, row, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &CaptionDialogBase::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(colorButton, &QPushButton::clicked, this, &CaptionDialogBase::chooseColor);

    // The opacity box edits opacity_, not the caption, so caption_.alpha changes only in accept,
    // after every check has passed. Left and top take 0 to 10000, the point size 5 to 500, and the
    // angle any finite number.
    fields_.addInt(left, &caption_.x, 0, 10000);
    fields_.addInt(top, &caption_.y, 0, 10000);
    fields_.addDouble(angle, &caption_.angle);
    fields_.addText(text, &caption_.text);
    fields_.addInt(pointSize, &caption_.pointSize, 5, 500);
    fields_.addComboText(alignment, &caption_.alignment);
    fields_.addDouble(opacity, &opacity_, 0.1, 1);
    if (gif) {
        fields_.addCheck(intro, &caption_.intro);
        fields_.addCheck(body, &caption_.body);
        fields_.addCheck(outro, &caption_.outro);
    }
    fields_.load();
    fillSwatch();
    // The font combo box is not a DialogFields field; the choice fills it and selects the stored
    // name's entry itself.
    fontChoice_ = std::make_unique<CaptionFontChoice>(font, caption_.fontName);
    connect(text, &QLineEdit::textChanged, this, &CaptionDialogBase::refreshSample);
    // Each change of entry writes the font name into the copy at once, so the sample and the copy
    // agree while the dialog is open.
    connect(font, &QComboBox::currentTextChanged, this, &CaptionDialogBase::applyFont);
    refreshSample();
}

void CaptionDialogBase::fillSwatch() { FillSwatch(swatch, ToQColor(caption_.red, caption_.green, caption_.blue)); }

void CaptionDialogBase::refreshSample() {
    // The sample needs only the text and the font; the number boxes are checked on OK.
    sample->setText(CaptionSampleText(text->text()));
    applyFont();
}

void CaptionDialogBase::applyFont() {
    caption_.fontName = fontChoice_->name();
    QFont f(fontChoice_->shownFamily());
    f.setPointSize(16);
    sample->setFont(f);
}

void CaptionDialogBase::chooseColor() {
    if (ChooseSwatchColor(this, caption_.red, caption_.green, caption_.blue)) fillSwatch();
}

void CaptionDialogBase::accept() {
    // A failing field keeps the dialog open; fields stored before it have already been written
    // into the copy.
    if (!fields_.store()) return;
    caption_.fontName = fontChoice_->name();
    caption_.alpha = opacity_;
    QDialog::accept();
}

CEditCaptionDlg::CEditCaptionDlg(QWidget* parent, const CCaption& caption)
    : CaptionDialogBase(
          parent,
          [&] {
              // The print caption is carried in a GIF caption. With gif false, the section boxes
              // are neither made nor bound, so those members keep whatever Copy gave them.
              CGifCaption g;
              g.Copy(caption);
              return g;
          }(),
          false) {}

}  // namespace tamsel::editor
