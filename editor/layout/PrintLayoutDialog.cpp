/*
 * Shows the print layout editor in a window. PrintLayoutCanvas asks the editor to draw and keeps a
 * copy sized to the preview rectangle. It paints that copy and passes mouse input with the held
 * modifiers to the editor, including right-click menus with submenus, check marks and separators.
 * PrintLayoutDialog builds the settings column and binds print size, sharing and duplex settings
 * and the two program-wide show flags to DialogFields. It wires each button to an editor action.
 * The editor calls back through onRedraw to redraw the canvas and refresh the buttons, and through
 * onControlsChanged to reload every field.
 */
#include "editor/layout/PrintLayoutDialog.h"

#include "editor/layout/EditorRun.h"
#include "editor/layout/LayoutEditors.h"
#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace tamsel::editor {

namespace {
// A circular arrow, the cursor of the rotation handle.
QCursor rotateCursor() {
    // The arrow is drawn twice, a wide white stroke and then a narrow black one over it, so it
    // shows on both dark and light backgrounds.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& [color, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 2.0}}) {
        p.setPen(QPen(color, width));
        // Qt arc angles are in sixteenths of a degree. The arc starts at 60° and runs 280°,
        // leaving an 80° gap.
        p.drawArc(QRectF(7, 6, 20, 20), 60 * 16, 280 * 16);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({QPointF(20, 2), QPointF(27, 8), QPointF(18, 11)}));
    }
    // The hotspot (17,16) is the centre of the arc's 20x20 square at (7,6).
    return QCursor(pm, 17, 16);
}

QCursor toCursor(LayoutCursor c) {
    switch (c) {
    case LayoutCursor::Hand: return QCursor(Qt::OpenHandCursor);
    case LayoutCursor::SizeAll: return QCursor(Qt::SizeAllCursor);
    case LayoutCursor::Rotate: {
        // The cursor is built once on first use rather than on every cursor update.
        static const QCursor cursor = rotateCursor();
        return cursor;
    }
    default: return QCursor(Qt::ArrowCursor);
    }
}

void fillMenu(QMenu& menu, const QList<LayoutMenuItem>& items) {
    for (const LayoutMenuItem& item : items) {
        // A non-separator item with id 0 opens a submenu, filled recursively. 0 is therefore never
        // a command id, which matches runMenu's 0 for no choice.
        if (item.isSeparator()) {
            menu.addSeparator();
        } else if (item.id == 0) {
            QMenu* sub = menu.addMenu(item.text);
            fillMenu(*sub, item.submenu);
        } else {
            QAction* a = menu.addAction(item.text);
            a->setData(item.id);
            // Only checked items are made checkable, so unchecked items show no check mark.
            a->setCheckable(item.checked);
            a->setChecked(item.checked);
        }
    }
}
}  // namespace

// ---- Canvas ------------------------------------------------------------------------------

PrintLayoutCanvas::PrintLayoutCanvas(PrintLayoutEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setMouseTracking(true);
    setObjectName(QStringLiteral("preview"));
    runMenu = [this](const QList<LayoutMenuItem>& items, const QPoint& at) {
        QMenu menu(this);
        fillMenu(menu, items);
        QAction* chosen = menu.exec(mapToGlobal(at));
        return chosen ? chosen->data().toInt() : 0;
    };
}

// If Draw returns false, the shown image is cleared and paintEvent draws nothing. Otherwise the
// canvas is used as is when it already has the preview size, or scaled once here to that size
// ignoring aspect ratio; for example, 1800x1200 into 600x400 is scaled.
void PrintLayoutCanvas::redraw() {
    if (editor_.Draw()) {
        const QRect r = editor_.PreviewRect();
        shown_ = editor_.Canvas().size() == r.size()
                     ? editor_.Canvas()
                     : editor_.Canvas().scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        shown_ = QImage();
    }
    update();
}

void PrintLayoutCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The image is drawn at the rectangle's corner without scaling, because redraw already sized
    // it.
    if (!shown_.isNull()) p.drawImage(editor_.PreviewRect().topLeft(), shown_);
}

void PrintLayoutCanvas::resizeEvent(QResizeEvent*) {
    // The rectangle is recomputed and the image redrawn, because shown_ must match the new size.
    editor_.UpdatePreviewRect(0, width(), height());
    redraw();
}

void PrintLayoutCanvas::updateCursor() { setCursor(toCursor(editor_.Cursor())); }

void PrintLayoutCanvas::mousePressEvent(QMouseEvent* e) {
    // The held modifier keys go to the editor with each press and move.
    if (e->button() == Qt::LeftButton) editor_.LButtonDown(e->position().toPoint(), e->modifiers());
    updateCursor();
}

void PrintLayoutCanvas::mouseMoveEvent(QMouseEvent* e) {
    editor_.MouseMove(e->position().toPoint(), e->modifiers());
    updateCursor();
}

void PrintLayoutCanvas::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        editor_.LButtonUp();
    } else if (e->button() == Qt::RightButton) {
        const QList<LayoutMenuItem> menu = editor_.RButtonUp(at);
        // The cursor is set from the editor's state before the popup opens, and again after the
        // command.
        updateCursor();
        const int id = runMenu(menu, at);
        editor_.MenuClosed();
        if (id) editor_.Command(id);
    }
    updateCursor();
}

// ---- Dialog ------------------------------------------------------------------------------

PrintLayoutDialog::PrintLayoutDialog(QWidget* parent, const CPhotoboothSettings& settings)
    : QDialog(parent), dialogs_(this), editor_(settings, &dialogs_), fields_(this) {
    // The undo depth comes from the program-wide setting and is set before Open.
    editor_.undoLimit = PrintLayoutUndoSteps;
    setWindowTitle(QStringLiteral("Print Layout"));
    setSizeGripEnabled(true);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("controls"));
    column->setFixedWidth(300);
    auto* grid = new QGridLayout(column);
    int row = 0;
    // Buttons are not auto-default, so Enter goes to Save, the one default button.
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    printWidth = new QLineEdit;
    printWidth->setObjectName(QStringLiteral("printWidth"));
    printHeight = new QLineEdit;
    printHeight->setObjectName(QStringLiteral("printHeight"));
    grid->addWidget(new QLabel(QStringLiteral("Print width in pixels:")), row, 0);
    grid->addWidget(printWidth, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Print height in pixels:")), row, 0);
    grid->addWidget(printHeight, row++, 1);
    updatePageSize = button(QStringLiteral("Update page size"), "updatePageSize");
    grid->addWidget(updatePageSize, row++, 0, 1, 2);
    aspectRatio = button(QStringLiteral("Set photo aspect ratio"), "aspectRatio");
    grid->addWidget(aspectRatio, row++, 0, 1, 2);
    swatch = NewSwatch();
    colorButton = button(QStringLiteral("..."), "colorButton");
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(swatch);
    colorRow->addWidget(colorButton);
    grid->addWidget(new QLabel(QStringLiteral("Background color:")), row, 0);
    grid->addLayout(colorRow, row++, 1);
    duplex = new QComboBox;
    duplex->setObjectName(QStringLiteral("duplex"));
    duplex->addItems({QStringLiteral("None"), QStringLiteral("Vertical"), QStringLiteral("Horizontal")});
    grid->addWidget(new QLabel(QStringLiteral("Duplex printing:")), row, 0);
    grid->addWidget(duplex, row++, 1);
    importBackground = button(QStringLiteral("Import background..."), "importBackground");
    deleteBackground = button(QStringLiteral("Delete"), "deleteBackground");
    grid->addWidget(importBackground, row, 0);
    grid->addWidget(deleteBackground, row++, 1);
    importOverlay = button(QStringLiteral("Import overlay..."), "importOverlay");
    deleteOverlay = button(QStringLiteral("Delete"), "deleteOverlay");
    grid->addWidget(importOverlay, row, 0);
    grid->addWidget(deleteOverlay, row++, 1);
    importLogo = button(QStringLiteral("Import logo/photo..."), "importLogo");
    grid->addWidget(importLogo, row++, 0, 1, 2);
    cropWhenSharing = NamedCheckBox(QStringLiteral("Crop when sharing"), "cropWhenSharing");
    cropSettings = button(QStringLiteral("Settings..."), "cropSettings");
    grid->addWidget(cropWhenSharing, row, 0);
    grid->addWidget(cropSettings, row++, 1);
    showCrop = NamedCheckBox(QStringLiteral("Show crop"), "showCrop");
    showEffects = NamedCheckBox(QStringLiteral("Show effects"), "showEffects");
    grid->addWidget(showCrop, row, 0);
    grid->addWidget(showEffects, row++, 1);
    doubleStrip = NamedCheckBox(QStringLiteral("Print as double strip"), "doubleStrip");
    doubleStrip->setParent(column);  // kept for the settings, never shown
    doubleStrip->hide();
    undo = button(QStringLiteral("Undo"), "undo");
    redo = button(QStringLiteral("Redo"), "redo");
    grid->addWidget(undo, row, 0);
    grid->addWidget(redo, row++, 1);
    // The stretch row pushes Save, Cancel and Help to the bottom of the column.
    grid->setRowStretch(row++, 1);
    save = button(QStringLiteral("Save"), "save");
    save->setDefault(true);
    cancel = button(QStringLiteral("Cancel"), "cancel");
    help = button(QStringLiteral("Help"), "help");
    grid->addLayout(RowOf({save, cancel, help}), row++, 0, 1, 2);

    canvas_ = new PrintLayoutCanvas(editor_, this);
    PlaceColumnAndCanvas(this, column, canvas_);

    // Print size takes 20 to 10000. The show flags are bound straight to the program-wide values.
    fields_.addDouble(printWidth, &editor_.printWidth, 20, 10000);
    fields_.addDouble(printHeight, &editor_.printHeight, 20, 10000);
    fields_.addCheck(doubleStrip, &editor_.settings().printAsDoubleStrip);
    fields_.addCheck(cropWhenSharing, &editor_.settings().printCropWhenSharing);
    fields_.addCheck(showCrop, &PrintLayoutShowSharingCrop);
    fields_.addCheck(showEffects, &PrintLayoutShowEffects);
    fields_.addComboIndex(duplex, &editor_.settings().duplexPrinting);

    editor_.Open();
    setWindowTitle(editor_.WindowTitle());
    aspectRatio->setText(editor_.AspectRatioButtonText());
    // The callbacks are set after Open. loadControls below fills the controls the first time.
    editor_.onRedraw = [this] {
        canvas_->redraw();
        refreshButtons();
    };
    editor_.onControlsChanged = [this] { loadControls(); };
    loadControls();

    connect(updatePageSize, &QPushButton::clicked, this, [this] {
        // The page size changes only when every field is accepted.
        if (fields_.store()) editor_.UpdatePageSize();
    });
    connect(aspectRatio, &QPushButton::clicked, this, [this] { editor_.SetPhotoAspectRatio(); });
    connect(colorButton, &QPushButton::clicked, this, [this] { editor_.ChooseBackgroundColor(); });
    connect(cropWhenSharing, &QCheckBox::clicked, this, [this] {
        // The flag goes into the settings at once, not on OK. The buttons are refreshed before the
        // editor is told, so Show crop and Settings follow the box.
        editor_.settings().printCropWhenSharing = cropWhenSharing->isChecked();
        refreshButtons();
        editor_.CropWhenSharingChanged();
    });
    connect(cropSettings, &QPushButton::clicked, this, [this] { editor_.EditSharingCrop(); });
    connect(showCrop, &QCheckBox::clicked, this, [this] {
        // Writing the program-wide value lets LayoutWindowDialogs::ShowSharingCrop report the same
        // state to the editor.
        PrintLayoutShowSharingCrop = showCrop->isChecked();
        canvas_->redraw();
    });
    connect(showEffects, &QCheckBox::clicked, this, [this] {
        PrintLayoutShowEffects = showEffects->isChecked();
        canvas_->redraw();
    });
    // activated fires only on a user choice, not when load sets the index, so loading never
    // records an undo step.
    connect(duplex, &QComboBox::activated, this, [this](int index) {
        editor_.settings().duplexPrinting = index;
        // The undo state is recorded after the change, and the buttons are refreshed so Undo
        // becomes enabled.
        editor_.RecordUndoState();
        refreshButtons();
    });
    connect(importBackground, &QPushButton::clicked, this, [this] { editor_.ImportBackground(); });
    connect(deleteBackground, &QPushButton::clicked, this, [this] { editor_.DeleteBackground(); });
    connect(importOverlay, &QPushButton::clicked, this, [this] { editor_.ImportOverlay(); });
    connect(deleteOverlay, &QPushButton::clicked, this, [this] { editor_.DeleteOverlay(); });
    connect(importLogo, &QPushButton::clicked, this, [this] { editor_.ImportLogo(); });
    connect(undo, &QPushButton::clicked, this, [this] { editor_.Undo(); });
    connect(redo, &QPushButton::clicked, this, [this] { editor_.Redo(); });
    FinishEditorWindow(this, save, cancel, help, QStringLiteral("56-print-layout-editor"));
}

void PrintLayoutDialog::loadControls() {
    // Fields first, then swatch and buttons, so everything shows the editor's current settings.
    fields_.load();
    fillSwatch();
    refreshButtons();
}

void PrintLayoutDialog::fillSwatch() { FillSwatch(swatch, ToQColor(editor_.settings().printBackgroundColor)); }

void PrintLayoutDialog::refreshButtons() {
    undo->setEnabled(editor_.CanUndo());
    redo->setEnabled(editor_.CanRedo());
    // Show crop and the crop settings are usable only while cropping when sharing is on.
    const bool crop = editor_.settings().printCropWhenSharing;
    showCrop->setEnabled(crop);
    cropSettings->setEnabled(crop);
    fillSwatch();
}

void PrintLayoutDialog::accept() {
    // MovePreviewAreas runs before store, so it runs even when a refused value keeps the dialog
    // open.
    editor_.MovePreviewAreas();
    if (!fields_.store()) return;
    QDialog::accept();
}

bool EditPrintLayout(QWidget* parent, CPhotoboothSettings& settings) {
    // Runs the dialog on a copy of settings through EditSettingsInEditor.
    return EditSettingsInEditor<PrintLayoutDialog>(parent, settings);
}

std::unique_ptr<QDialog> MakePrintLayoutDialog(QWidget* parent, CPhotoboothSettings* copy) {
    // Builds the dialog on *copy for a caller that runs it itself.
    return MakeEditorWritingBack<PrintLayoutDialog>(parent, copy);
}

}  // namespace tamsel::editor
