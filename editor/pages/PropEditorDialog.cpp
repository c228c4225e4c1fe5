/*
 * Shows the virtual props of a profile folder drawn over a painted sample portrait and lets two
 * sliders set each prop's size tag. The portrait is painted once and cached. RenderPropPreview
 * copies it and draws the prop where PropPlacement puts it for w and h, and PreviewArea scales
 * that canvas into the dialog. OnInitDialog lists the entries from ListProps, OnSelectionChange
 * loads one prop and sets the sliders from its tag, and DrawPreview redraws the canvas and retags
 * the entry through ResizeProp. Only OnSave writes the renames to disk, through SaveProps, and
 * Cancel asks first when PropsChanged reports edits.
 */
#include "editor/pages/PropEditorDialog.h"

#include "common/ui/MessageBox.h"
#include "editor/pagescore/PageTexts.h"
#include "editor/shared/EditorUi.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace tamsel::editor {

namespace {

// Paints the portrait: head and shoulders of a smiling face on white, eyes on the eye line.
QImage paintPortrait() {
    // Every shape below is placed relative to the centre column cx and the eye line, so the eyes
    // land on kPortraitEyeLine, kPortraitEyeDistance apart.
    QImage image(kPortraitWidth, kPortraitHeight, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = kPortraitWidth / 2.0;
    const double eyeY = kPortraitEyeLine;
    const double half = kPortraitEyeDistance / 2.0;
    const QColor skin(236, 196, 164), shade(214, 168, 136), hair(84, 56, 38), shirt(64, 108, 168);
    // Shoulders and neck.
    p.setPen(Qt::NoPen);
    p.setBrush(shirt);
    p.drawRoundedRect(QRectF(cx - 560, 1520, 1120, 400), 260, 260);
    p.setBrush(shade);
    p.drawRect(QRectF(cx - 120, 1330, 240, 230));
    // Hair behind the head, the head, the ears.
    p.setBrush(hair);
    p.drawEllipse(QPointF(cx, eyeY - 60), 330, 420);
    p.setBrush(skin);
    p.drawEllipse(QPointF(cx - 290, eyeY + 40), 50, 90);
    p.drawEllipse(QPointF(cx + 290, eyeY + 40), 50, 90);
    p.drawEllipse(QPointF(cx, eyeY + 40), 290, 380);
    // Fringe.
    p.setBrush(hair);
    QPainterPath fringe;
    fringe.moveTo(cx - 300, eyeY - 120);
    fringe.cubicTo(cx - 260, eyeY - 420, cx + 260, eyeY - 420, cx + 300, eyeY - 120);
    fringe.cubicTo(cx + 150, eyeY - 250, cx - 100, eyeY - 200, cx - 300, eyeY - 120);
    p.drawPath(fringe);
    // Eyes, brows.
    for (const double x : {cx - half, cx + half}) {
        // The pen is reset at the top of each pass because the brow of the previous eye left a
        // hair-coloured pen set, which would otherwise outline the next eye.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(x, eyeY), 46, 26);
        p.setBrush(QColor(70, 110, 60));
        p.drawEllipse(QPointF(x, eyeY), 20, 20);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(x, eyeY), 9, 9);
        p.setPen(QPen(hair, 14, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(x - 60, eyeY - 80, 120, 60), 30 * 16, 120 * 16);
    }
    // Nose and smile.
    p.setPen(QPen(shade.darker(120), 8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(cx - 40, eyeY + 60, 80, 110), 200 * 16, 140 * 16);
    p.setPen(QPen(QColor(170, 60, 60), 12, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(250, 250, 250));
    QPainterPath smile;
    smile.moveTo(cx - 130, eyeY + 235);
    smile.cubicTo(cx - 70, eyeY + 330, cx + 70, eyeY + 330, cx + 130, eyeY + 235);
    smile.cubicTo(cx + 50, eyeY + 265, cx - 50, eyeY + 265, cx - 130, eyeY + 235);
    p.drawPath(smile);
    return image;
}

// Shows an image scaled into its area with its aspect ratio kept, centred.
class PreviewArea : public QWidget {
public:
    // The image comes through a callback that returns a reference, so the widget always paints the
    // owner's current image; whoever changes that image must call update() to have it repainted.
    PreviewArea(QWidget* parent, std::function<const QImage&()> image) : QWidget(parent), image_(std::move(image)) {
        setMinimumSize(200, 220);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QImage& image = image_();
        if (image.isNull()) return;
        // Example: a 1500 x 1750 image in a 400 x 300 area is shown at about 257 x 300, with its
        // left edge at 71.
        const QSize shown = image.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image);
    }

private:
    std::function<const QImage&()> image_;
};

}  // namespace

const QImage& SamplePortrait() {
    // The function-local static is initialised on the first call only; every later call returns
    // the same image.
    static const QImage portrait = paintPortrait();
    return portrait;
}

QImage RenderPropPreview(const QImage& prop, int w, int h) {
    // The result is a new RGB32 copy, so the cached portrait is never drawn on; a null or empty
    // prop returns this copy alone.
    QImage canvas = SamplePortrait().convertToFormat(QImage::Format_RGB32);
    if (prop.isNull() || prop.width() <= 0 || prop.height() <= 0) return canvas;
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(PropPlacement(prop.size(), w, h), prop);
    return canvas;
}

CPropEditorDialog::CPropEditorDialog(QWidget* parent, const QString& folder)
    : PageDialog(parent), folder_(folder), controls_(this) {
    setWindowTitle(QStringLiteral("Virtual Prop Size/Position Editor"));
    setSizeGripEnabled(true);
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    controls_.add(QStringLiteral("propList"), list_, new QLabel(QStringLiteral("Virtual prop:"), this));
    widthSlider_ = new QSlider(Qt::Horizontal, this);
    // Width is stored reversed as w = 105 - value, so the range 5..100 gives w from 100 down to 5;
    // for example, a value of 25 means w 80.
    widthSlider_->setRange(5, 100);
    controls_.add(QStringLiteral("widthSlider"), widthSlider_);
    heightSlider_ = new QSlider(Qt::Vertical, this);
    heightSlider_->setRange(0, 100);
    heightSlider_->setInvertedAppearance(true);  // moving it down moves the prop down
    controls_.add(QStringLiteral("heightSlider"), heightSlider_);
    preview_ = new PreviewArea(this, [this]() -> const QImage& { return canvas_; });
    controls_.add(QStringLiteral("preview"), preview_);
    controls_.button("saveButton", QStringLiteral("Save"), [this] { OnSave(); });
    controls_.button("cancelButton", QStringLiteral("Cancel"), [this] { OnCancel(); });
    controls_.button("helpButton", QStringLiteral("Help"), [this] { OnHelp(); });
    controls_.track(connect(list_, &QListWidget::currentRowChanged, this, [this] { OnSelectionChange(); }));
    for (QSlider* s : {widthSlider_, heightSlider_})
        controls_.track(connect(s, &QSlider::valueChanged, this, [this] {
            // drawnW_ and drawnH_ hold what DrawPreview last drew and start at -1, so the first
            // change always draws; a signal that leaves both numbers as drawn redraws and retags
            // nothing.
            if (105 - widthSlider_->value() != drawnW_ || heightSlider_->value() != drawnH_) DrawPreview();
        }));

    auto* left = new QVBoxLayout;
    left->addWidget(controls_.labelOf(QStringLiteral("propList")));
    left->addWidget(list_, 1);
    auto* previewColumn = new QVBoxLayout;
    previewColumn->addWidget(preview_, 1);
    previewColumn->addWidget(widthSlider_);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(heightSlider_);
    body->addLayout(previewColumn, 3);
    auto* buttons = new QHBoxLayout;
    for (const char* name : {"saveButton", "cancelButton", "helpButton"})
        buttons->addWidget(controls_.control(QString::fromLatin1(name)));
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    canvas_ = SamplePortrait().convertToFormat(QImage::Format_RGB32);
    setMinimumSize(500, 420);
    resize(1000, 760);
    setWindowState(Qt::WindowMaximized);
}

QString CPropEditorDialog::helpArticle() const { return QString::fromLatin1(kVirtualPropsArticle); }

void CPropEditorDialog::OnInitDialog() {
    PageDialog::OnInitDialog();
    entries_ = ListProps(folder_);
    // Signals are blocked while the list is filled and its first row is set, so currentRowChanged
    // does not fire and OnSelectionChange runs once, called directly below.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const PropEntry& e : entries_) list_->addItem(e.name);
    if (!entries_.isEmpty()) {
        list_->setCurrentRow(0);
        OnSelectionChange();
    } else {
        // With no props the preview is the portrait alone, and because prop_ is still null,
        // DrawPreview renames nothing.
        DrawPreview();
    }
}

void CPropEditorDialog::OnSelectionChange() {
    // Cleared first so that an invalid row, or a file that fails to load, leaves a null prop:
    // DrawPreview then draws the bare portrait and retags nothing.
    prop_ = QImage();
    const int row = list_->currentRow();
    if (row < 0 || row >= entries_.size()) {
        DrawPreview();
        return;
    }
    prop_ = QImage(QDir(folder_).filePath(entries_[row].file));
    const PropSize size = PropSizeOf(entries_[row].name);
    // Both sliders are set with signals blocked so the slider handler does not draw once per
    // slider with one old value; DrawPreview below draws once with both. Example: a tag of w 30, h
    // 60 puts the height slider at 60 and the width slider at 75.
    const QSignalBlocker blockH(heightSlider_), blockW(widthSlider_);
    heightSlider_->setValue(std::clamp(size.h, 0, 100));
    // A tag outside 5..100 is clamped here, so DrawPreview then sees numbers other than the tag
    // and retags the entry: a w of 3 gives slider 100, hence w 5 and a new tag of 5.
    widthSlider_->setValue(105 - std::clamp(size.w, 5, 100));
    DrawPreview();
}

void CPropEditorDialog::DrawPreview() {
    const int h = heightSlider_->value();
    const int w = 105 - widthSlider_->value();
    drawnW_ = w;
    drawnH_ = h;
    canvas_ = RenderPropPreview(prop_, w, h);
    const int row = list_->currentRow();
    // Only numbers other than the entry's own give it (and its partner) a new tag: selecting an
    // untagged prop alone renames nothing.
    const PropSize tagged = row >= 0 && row < entries_.size() ? PropSizeOf(entries_[row].name) : PropSize();
    if (!prop_.isNull() && row >= 0 && row < entries_.size() && (tagged.w != w || tagged.h != h)) {
        // ResizeProp may rename more entries than this row, so every list item whose text no
        // longer matches its entry is updated, not only the selected one.
        ResizeProp(entries_, row, w, h);
        for (int i = 0; i < entries_.size(); ++i)
            if (QListWidgetItem* item = list_->item(i); item && item->text() != entries_[i].name)
                item->setText(entries_[i].name);
    }
    preview_->update();
}

void CPropEditorDialog::OnSave() {
    prop_ = QImage();
    // Save always closes the dialog; any entries SaveProps could not rename are first listed one
    // per line in a warning.
    const QStringList failed = SaveProps(folder_, entries_);
    if (!failed.isEmpty())
        showMessage(this, EditorTitle(),
                    QStringLiteral("These props were not renamed (a file of the new name exists, or the file could "
                                   "not be renamed):\n") +
                        failed.join(QLatin1Char('\n')),
                    MbIcon::Warning);
    accept();
}

void CPropEditorDialog::OnCancel() {
    if (!PropsChanged(entries_)) {
        // QDialog::reject is called directly because reject() is overridden here to call OnCancel,
        // and calling it would recurse; with no changes the dialog closes without asking.
        QDialog::reject();
        return;
    }
    switch (
        showMessage(this, EditorTitle(), QStringLiteral("Save changes?"), MbIcon::Question, MbButtons::YesNoCancel)) {
    case MbAnswer::Yes: OnSave(); break;
    case MbAnswer::No: QDialog::reject(); break;
    // Any other answer, such as Cancel, keeps the editor open with its edits.
    default: break;
    }
}

}  // namespace tamsel::editor
