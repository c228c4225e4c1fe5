/*
 * Dialogs for editing one layer of the slideshow custom layout and the animations in that layer.
 * AnimationLayerDialogBase holds the settings and a layer index. Its table, context menu and add
 * button change the layer's animation list in place: each change opens CEditAnimationDialog
 * modally, then re-sorts the list and refills the table. CEditAnimationDialog edits its own copy
 * of one animation through a field binder, which fills the widgets on load and stores them back on
 * OK before the range checks run. The photo and text subclasses write their layer properties only
 * when OK passes; the text colour is the exception and is written as soon as it is chosen.
 */
#include "editor/layout/AnimationDialogs.h"

#include "common/ui/MessageBox.h"
#include "editor/layout/CaptionDialogs.h"
#include "editor/layout/PhotoDialogs.h"
#include "editor/layoutcore/LayoutCommon.h"
#include "editor/model/XmlHelpers.h"
#include "editor/shared/ColumnWidths.h"
#include "editor/shared/EditorUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace tamsel::editor {

namespace {
// Each pair is the text shown in the easing combo and the name stored in the animation; the
// combo's items come from the first halves, in this order.
const std::pair<const char*, const char*> kEasings[] = {
    {"none", "linear"}, {"ease in", "easeIn"}, {"ease out", "easeOut"}, {"ease in/ease out", "easeInEaseOut"}};

QComboBox* blendCombo() {
    auto* c = new QComboBox;
    c->setObjectName(QStringLiteral("blendMode"));
    c->addItems(BlendModeNames());
    return c;
}
int truncPosition(double v) { return TruncateToInt(v); }
}  // namespace

QString EasingShown(const QString& stored) {
    // Unknown names and "linear" both show "none". The match is case-sensitive, so "easeout" also
    // shows as "none".
    for (const auto& [shown, name] : kEasings)
        if (stored == QLatin1String(name) && stored != QLatin1String("linear")) return QLatin1String(shown);
    return QStringLiteral("none");
}

// Reverse of EasingShown; any text not in the list, an empty combo text included, is stored as
// "linear".
QString EasingStored(const QString& shown) {
    for (const auto& [text, name] : kEasings)
        if (shown == QLatin1String(text)) return QLatin1String(name);
    return QStringLiteral("linear");
}

// Case-insensitive prefix match, so an empty stored mode finds entry 0; both callers also fall
// back to entry 0 on -1.
int BlendEntryFor(const QString& text) {
    const QStringList& names = BlendModeNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].startsWith(text, Qt::CaseInsensitive)) return i;
    return -1;
}

// ---- Edit Animation ------------------------------------------------------------------------

CEditAnimationDialog::CEditAnimationDialog(QWidget* parent, const CAnimationInstruction& animation)
    : QDialog(parent), animation_(animation), fields_(this) {
    setWindowTitle(QStringLiteral("Edit Animation"));
    // Four-column grid: a checkbox or label with its start field, then a label with its end field.
    auto* grid = new QGridLayout(this);
    startTime = NamedLineEdit("startTime");
    endTime = NamedLineEdit("endTime");
    startOpacity = NamedLineEdit("startOpacity");
    endOpacity = NamedLineEdit("endOpacity");
    startX = NamedLineEdit("startX");
    startY = NamedLineEdit("startY");
    endX = NamedLineEdit("endX");
    endY = NamedLineEdit("endY");
    startZoomX = NamedLineEdit("startZoomX");
    startZoomY = NamedLineEdit("startZoomY");
    endZoomX = NamedLineEdit("endZoomX");
    endZoomY = NamedLineEdit("endZoomY");
    startAngle = NamedLineEdit("startAngle");
    endAngle = NamedLineEdit("endAngle");
    easing = new QComboBox;
    easing->setObjectName(QStringLiteral("easing"));
    for (const auto& e : kEasings) easing->addItem(QLatin1String(e.first));
    opacity = new QCheckBox(QStringLiteral("Animate opacity, start value (0 to 1):"));
    position = new QCheckBox(QStringLiteral("Animate position, start X:"));
    zoom = new QCheckBox(QStringLiteral("Animate zoom, start X scale:"));
    rotation = new QCheckBox(QStringLiteral("Animate rotation, start angle (degrees):"));
    int row = 0;
    auto pair = [&](QWidget* a, QWidget* ea, const QString& b, QWidget* eb) {
        grid->addWidget(a, row, 0);
        grid->addWidget(ea, row, 1);
        grid->addWidget(new QLabel(b), row, 2);
        grid->addWidget(eb, row++, 3);
    };
    pair(new QLabel(QStringLiteral("Start time (secs):")), startTime, QStringLiteral("End time (secs):"), endTime);
    grid->addWidget(new QLabel(QStringLiteral("Easing:")), row, 0);
    grid->addWidget(easing, row++, 1);
    pair(opacity, startOpacity, QStringLiteral("End value (0 to 1):"), endOpacity);
    pair(position, startX, QStringLiteral("Start Y:"), startY);
    // Continuation rows put an empty label and an empty widget in the first two columns, so the
    // end fields line up in column 3.
    pair(new QLabel, new QWidget, QStringLiteral("End X:"), endX);
    pair(new QLabel, new QWidget, QStringLiteral("End Y:"), endY);
    pair(zoom, startZoomX, QStringLiteral("Start Y scale:"), startZoomY);
    pair(new QLabel, new QWidget, QStringLiteral("End X scale:"), endZoomX);
    pair(new QLabel, new QWidget, QStringLiteral("End Y scale:"), endZoomY);
    pair(rotation, startAngle, QStringLiteral("End angle (degrees):"), endAngle);
    grid->addWidget(OkCancelButtons(this), row, 0, 1, 4);

    // Positions are bound through int members, so those fields are edited as whole numbers; accept
    // copies them back into the animation.
    startX_ = truncPosition(animation_.startX);
    startY_ = truncPosition(animation_.startY);
    endX_ = truncPosition(animation_.endX);
    endY_ = truncPosition(animation_.endY);
    // The combo is bound by its text, so easing_ must be one of the shown texts, which EasingShown
    // ensures by falling back to "none".
    easing_ = EasingShown(animation_.easing);
    fields_.addDouble(startTime, &animation_.startTime);
    fields_.addDouble(endTime, &animation_.endTime);
    fields_.addComboText(easing, &easing_);
    fields_.addCheck(opacity, &animation_.opacity);
    fields_.addDouble(startOpacity, &animation_.startOpacity);
    fields_.addDouble(endOpacity, &animation_.endOpacity);
    fields_.addCheck(position, &animation_.position);
    fields_.addInt(startX, &startX_);
    fields_.addInt(startY, &startY_);
    fields_.addInt(endX, &endX_);
    fields_.addInt(endY, &endY_);
    fields_.addCheck(zoom, &animation_.zoom);
    fields_.addDouble(startZoomX, &animation_.startZoomX);
    fields_.addDouble(startZoomY, &animation_.startZoomY);
    fields_.addDouble(endZoomX, &animation_.endZoomX);
    fields_.addDouble(endZoomY, &animation_.endZoomY);
    fields_.addCheck(rotation, &animation_.rotation);
    fields_.addDouble(startAngle, &animation_.startAngle);
    fields_.addDouble(endAngle, &animation_.endAngle);
    // load fills every bound widget from its variable, so it has to follow all the add calls.
    fields_.load();
    // The enabling is applied once after load; after that only user clicks on the four checkboxes
    // refresh it.
    UpdateControls();
    for (QCheckBox* b : {opacity, position, zoom, rotation})
        connect(b, &QCheckBox::clicked, this, [this] { UpdateControls(); });
}

// Only enabling changes here; accept still range-checks the opacity values when opacity is
// unchecked.
void CEditAnimationDialog::UpdateControls() {
    for (QWidget* w : {static_cast<QWidget*>(startOpacity), static_cast<QWidget*>(endOpacity)})
        w->setEnabled(opacity->isChecked());
    for (QWidget* w : {startX, startY, endX, endY}) w->setEnabled(position->isChecked());
    for (QWidget* w : {startZoomX, startZoomY, endZoomX, endZoomY}) w->setEnabled(zoom->isChecked());
    for (QWidget* w : {startAngle, endAngle}) w->setEnabled(rotation->isChecked());
}

void CEditAnimationDialog::accept() {
    // When store fails, the dialog stays open and none of the checks below run.
    if (!fields_.store()) return;
    // These copies and the easing are written before validation, so a failed check leaves
    // animation_ already updated; the next OK writes them again from the fields.
    animation_.startX = startX_;
    animation_.startY = startY_;
    animation_.endX = endX_;
    animation_.endY = endY_;
    animation_.easing = EasingStored(easing_);
    auto fail = [this](const QString& text, QLineEdit* focus) {
        showMessage(this, QStringLiteral("Edit Animation"), text, MbIcon::Error);
        if (focus) focus->setFocus();
    };
    // The opacity limits apply whether or not opacity is animated: an end value of 1.5 is refused
    // even with only position selected.
    if (animation_.startOpacity < 0 || animation_.startOpacity > 1)
        return fail(QStringLiteral("Start opacity must be in the range 0 to 1"), startOpacity);
    if (animation_.endOpacity < 0 || animation_.endOpacity > 1)
        return fail(QStringLiteral("End opacity must be in the range 0 to 1"), endOpacity);
    // At least one of the four kinds must be on; this message has no field to focus.
    if (!animation_.opacity && !animation_.position && !animation_.zoom && !animation_.rotation)
        return fail(QStringLiteral("Please select at least one animation type"), nullptr);
    QDialog::accept();
}

// ---- Layer dialogs -------------------------------------------------------------------------

AnimationLayerDialogBase::AnimationLayerDialogBase(QWidget* parent, const CPhotoboothSettings& settings, int layer,
                                                   const QString& insertText)
    : QDialog(parent), settings_(settings), layer_(layer), insertText_(insertText) {
    setSizeGripEnabled(true);
}

// There is no bounds check: layer_ must index an existing layer for the dialog's whole life. Every
// list edit goes straight into this layer.
CAnimationLayer& AnimationLayerDialogBase::layer() { return settings_.slideshowCustomLayout.layers[layer_]; }

QWidget* AnimationLayerDialogBase::makeAnimationList() {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(QStringLiteral("Animations:")));
    animations = new QTableWidget(0, 3);
    animations->setObjectName(QStringLiteral("animations"));
    animations->setHorizontalHeaderLabels(
        {QStringLiteral("Start time"), QStringLiteral("End time"), QStringLiteral("Description")});
    animations->setSelectionBehavior(QAbstractItemView::SelectRows);
    animations->setSelectionMode(QAbstractItemView::SingleSelection);
    animations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    animations->verticalHeader()->hide();
    // The columns keep shares of 12, 12 and 68 percent.
    KeepColumnsByPercent(animations, animations->horizontalHeader(), {12, 12, 68});
    animations->setContextMenuPolicy(Qt::CustomContextMenu);
    animations->setMinimumSize(520, 160);
    v->addWidget(animations);
    addAnimation = new QPushButton(QStringLiteral("Add animation..."));
    // Because it is not auto-default, the button does not become the default button and take Enter
    // when it has focus.
    addAnimation->setAutoDefault(false);
    v->addWidget(addAnimation, 0, Qt::AlignLeft);
    connect(addAnimation, &QPushButton::clicked, this, &AnimationLayerDialogBase::AddAnimation);
    // A double-click edits the selected row; the cell coordinates are ignored.
    connect(animations, &QTableWidget::cellDoubleClicked, this, [this] { EditAnimation(); });
    connect(animations, &QWidget::customContextMenuRequested, this, &AnimationLayerDialogBase::showMenu);
    return box;
}

void AnimationLayerDialogBase::FillAnimationMenu(QMenu& menu) {
    // Every action here works on the selected row; showMenu opens the menu only when a row is
    // selected.
    menu.addAction(QStringLiteral("Edit animation..."), this, &AnimationLayerDialogBase::EditAnimation);
    menu.addSeparator();
    // The label comes from the subclass, so the two dialogs name this action differently.
    menu.addAction(insertText_, this, &AnimationLayerDialogBase::InsertAnimationAfter);
    menu.addAction(QStringLiteral("Duplicate..."), this, &AnimationLayerDialogBase::DuplicateAnimation);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete animation"), this, &AnimationLayerDialogBase::DeleteAnimation);
}

void AnimationLayerDialogBase::showMenu(const QPoint& at) {
    if (SelectedAnimation() < 0) return;
    QMenu menu(this);
    FillAnimationMenu(menu);
    // at is in the table viewport's coordinates, so it is mapped from the viewport to the screen.
    menu.exec(animations->viewport()->mapToGlobal(at));
}

void AnimationLayerDialogBase::FillAnimationList(const std::optional<CAnimationInstruction>& select) {
    CAnimationLayer& l = layer();
    // The list is sorted on every refill, so table rows and list indices stay in step, and an
    // animation can move to another row after any edit.
    l.SortAnimations();
    animations->clearSelection();
    animations->setRowCount(int(l.animations.size()));
    int selectRow = -1;
    for (int i = 0; i < l.animations.size(); ++i) {
        const CAnimationInstruction& a = l.animations[i];
        animations->setItem(i, 0, new QTableWidgetItem(FormatG(a.startTime)));
        animations->setItem(i, 1, new QTableWidgetItem(FormatG(a.endTime)));
        animations->setItem(i, 2, new QTableWidgetItem(a.GetDescription()));
        // The first animation equal to select is chosen. After a Duplicate accepted unchanged, the
        // two copies are equal and the earlier one is selected.
        if (select && selectRow < 0 && a.IsEqual(*select)) selectRow = i;
    }
    SelectListRow(animations, selectRow);
}

int AnimationLayerDialogBase::SelectedAnimation() const {
    const QList<QTableWidgetItem*> items = animations->selectedItems();
    if (items.isEmpty()) return -1;
    // With whole-row selection every selected item is on the same row, so the first item gives
    // that row.
    const int row = items.front()->row();
    // The row is checked against the layer's animation count, so a row outside the list counts as
    // no selection.
    return row < settings_.slideshowCustomLayout.layers[layer_].animations.size() ? row : -1;
}

void AnimationLayerDialogBase::runAnimationDialog(const CAnimationInstruction& from,
                                                  const std::function<void(const CAnimationInstruction&)>& place) {
    // Cancel leaves both the layer and the table as they were.
    CEditAnimationDialog dlg(this, from);
    if (RunModal(dlg) != QDialog::Accepted) return;
    // place writes into the layer before the refill, and the refill then sorts the list and
    // selects the result. Where place put the animation matters only until that sort.
    place(dlg.animation());
    FillAnimationList(dlg.animation());
}

void AnimationLayerDialogBase::AddAnimation() {
    // A new animation starts from a default-constructed instruction.
    runAnimationDialog({}, [this](const CAnimationInstruction& a) { layer().animations.append(a); });
}

void AnimationLayerDialogBase::EditAnimation() {
    const int i = SelectedAnimation();
    if (i < 0) return;
    // The lambda captures the index taken before the dialog ran, so it replaces that same element.
    runAnimationDialog(layer().animations[i], [this, i](const CAnimationInstruction& a) { layer().animations[i] = a; });
}

void AnimationLayerDialogBase::InsertAnimationAfter() {
    const int i = SelectedAnimation();
    if (i < 0) return;
    // Inserts a fresh default animation after the selection; the sort that follows decides where
    // it ends up.
    runAnimationDialog({}, [this, i](const CAnimationInstruction& a) { layer().animations.insert(i + 1, a); });
}

void AnimationLayerDialogBase::DuplicateAnimation() {
    const int i = SelectedAnimation();
    if (i < 0) return;
    // Starts from the selected animation's values and inserts the result after it.
    runAnimationDialog(layer().animations[i],
                       [this, i](const CAnimationInstruction& a) { layer().animations.insert(i + 1, a); });
}

void AnimationLayerDialogBase::DeleteAnimation() {
    const int i = SelectedAnimation();
    if (i < 0) return;
    // Deletes without asking; the refill leaves no row selected.
    layer().animations.removeAt(i);
    FillAnimationList();
}

// ---- Photo layer -------------------------------------------------------------------------

CPhotoAnimationLayerDialog::CPhotoAnimationLayerDialog(QWidget* parent, const CPhotoboothSettings& settings,
                                                       int layerIndex)
    : AnimationLayerDialogBase(parent, settings, layerIndex, QStringLiteral("Add animation ...")) {
    setWindowTitle(QStringLiteral("Photo Animation Layer"));
    auto* grid = new QGridLayout(this);
    photo = new QComboBox;
    photo->setObjectName(QStringLiteral("photo"));
    photo->addItem(QStringLiteral("Image"));
    // Item 0 is the fixed image and item n is photo n, so the combo index and the layer's photo
    // number coincide.
    for (int n = 1; n <= settings_.numberOfPhotos; ++n) photo->addItem(QString::number(n));
    processed = new QCheckBox(QStringLiteral("Display processed photo"));
    processed->setObjectName(QStringLiteral("processed"));
    filename = NamedLineEdit("filename");
    blendMode = blendCombo();
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Photo:")), row, 0);
    grid->addWidget(photo, row++, 1);
    grid->addWidget(processed, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Image filename:")), row, 0);
    grid->addWidget(filename, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Blend mode:")), row, 0);
    grid->addWidget(blendMode, row++, 1);
    grid->addWidget(makeAnimationList(), row++, 0, 1, 2);
    grid->addWidget(OkCancelButtons(this), row, 0, 1, 2);

    const CAnimationLayer& l = layer();
    processed->setChecked(l.useProcessedPhoto);
    filename->setText(l.filename);
    // A photo number outside 0..numberOfPhotos leaves the combo with no current item (-1).
    photo->setCurrentIndex(l.photo >= 0 && l.photo <= settings_.numberOfPhotos ? l.photo : -1);
    const int blend = BlendEntryFor(l.blendMode);
    // An unknown blend mode shows the first entry, and OK saves that entry's text.
    blendMode->setCurrentIndex(blend >= 0 ? blend : 0);
    updateEnabling();
    connect(photo, &QComboBox::currentIndexChanged, this, [this] { updateEnabling(); });
    FillAnimationList();
}

void CPhotoAnimationLayerDialog::updateEnabling() {
    // With no current item (-1) the layer counts as a photo, so processed is enabled and filename
    // disabled.
    const bool image = photo->currentIndex() == 0;
    processed->setEnabled(!image);
    filename->setEnabled(image);
}

void CPhotoAnimationLayerDialog::accept() {
    CAnimationLayer& l = layer();
    // A number outside the list that the operator left as it was stays the layer's number,
    // so the layer keeps its kind.
    if (photo->currentIndex() >= 0) l.photo = photo->currentIndex();
    // These are written without checks; the animation list has already been changed in the layer
    // directly.
    l.useProcessedPhoto = processed->isChecked();
    l.filename = filename->text();
    l.blendMode = blendMode->currentText();
    QDialog::accept();
}

// ---- Text layer --------------------------------------------------------------------------

CTextAnimationLayerDialog::CTextAnimationLayerDialog(QWidget* parent, const CPhotoboothSettings& settings,
                                                     int layerIndex)
    : AnimationLayerDialogBase(parent, settings, layerIndex, QStringLiteral("Add animation...")), fields_(this) {
    setWindowTitle(QStringLiteral("Text Animation Layer"));
    auto* grid = new QGridLayout(this);
    text = NamedLineEdit("text");
    pointSize = NamedLineEdit("pointSize");
    opacity = NamedLineEdit("opacity");
    swatch = NewSwatch();
    colorButton = new QPushButton(QStringLiteral("..."));
    colorButton->setAutoDefault(false);
    font = new QComboBox;
    font->setObjectName(QStringLiteral("font"));
    alignment = new QComboBox;
    alignment->setObjectName(QStringLiteral("alignment"));
    alignment->addItems({QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")});
    blendMode = blendCombo();
    int row = 0;
    auto add = [&](const QString& label, QWidget* w, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(w, row, 1);
        if (extra) grid->addWidget(extra, row, 2);
        ++row;
    };
    add(QStringLiteral("Text:"), text);
    add(QStringLiteral("Font size (points):"), pointSize);
    add(QStringLiteral("Opacity (0.1 to 1):"), opacity);
    add(QStringLiteral("Text color:"), swatch, colorButton);
    add(QStringLiteral("Font:"), font);
    add(QStringLiteral("Alignment:"), alignment);
    add(QStringLiteral("Blend mode:"), blendMode);
    grid->addWidget(makeAnimationList(), row++, 0, 1, 3);
    grid->addWidget(OkCancelButtons(this), row, 0, 1, 3);

    const CAnimationLayer& l = layer();
    text_ = l.text;
    pointSize_ = l.pointSize;
    alpha_ = l.alpha;
    fields_.addText(text, &text_);
    // Font size must be 5 to 500 and opacity 0.1 to 1, with the limits given to the binder.
    fields_.addInt(pointSize, &pointSize_, 5, 500);
    fields_.addDouble(opacity, &alpha_, 0.1, 1);
    fields_.load();
    fillSwatch();
    // CaptionFontChoice gets the font combo and the layer's font name; accept reads the chosen
    // name back through name().
    fontChoice_ = std::make_unique<CaptionFontChoice>(font, l.fontName);
    // Any alignment other than "center" or "right" shows as left.
    alignment->setCurrentIndex(l.alignment == QLatin1String("center")  ? 1
                               : l.alignment == QLatin1String("right") ? 2
                                                                       : 0);
    const int blend = BlendEntryFor(l.blendMode);
    blendMode->setCurrentIndex(blend >= 0 ? blend : 0);
    connect(colorButton, &QPushButton::clicked, this, &CTextAnimationLayerDialog::chooseColor);
    FillAnimationList();
}

void CTextAnimationLayerDialog::fillSwatch() {
    const CAnimationLayer& l = layer();
    FillSwatch(swatch, ToQColor(l.red, l.green, l.blue));
}

void CTextAnimationLayerDialog::chooseColor() {
    CAnimationLayer& l = layer();
    // The colour goes into the layer at once rather than in accept, so this dialog's Cancel does
    // not undo it.
    if (ChooseSwatchColor(this, l.red, l.green, l.blue)) fillSwatch();
}

void CTextAnimationLayerDialog::accept() {
    if (!fields_.store()) return;
    // Empty text is refused after the binder has stored, and the dialog stays open.
    if (text_.isEmpty()) {
        showMessage(this, QStringLiteral("Edit Text Layer"),
                    QStringLiteral("Please enter some text to display in this animation layer"), MbIcon::Information);
        return;
    }
    // The layer's text properties change only after every check has passed.
    CAnimationLayer& l = layer();
    l.text = text_;
    l.pointSize = pointSize_;
    l.fontName = fontChoice_->name();
    l.alignment = alignment->currentText();
    l.blendMode = blendMode->currentText();
    l.alpha = alpha_;
    QDialog::accept();
}

}  // namespace tamsel::editor
