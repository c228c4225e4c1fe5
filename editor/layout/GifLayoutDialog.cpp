/*
 * Shows the GIF layout editor in a window. GifLayoutCanvas paints the editor's canvas image into
 * its preview rectangle and passes mouse input to the editor. GifLayoutDialog builds the settings
 * column, binds its fields to the editor's frame size, photo box and crop flag through
 * DialogFields, and drives playback with a timer. The editor calls back through onRedraw to
 * repaint the canvas. The fields are loaded once after the editor opens and are stored back on
 * Refresh and on OK. The frame list and the editor's current frame follow each other in both
 * directions.
 */
#include "editor/layout/GifLayoutDialog.h"

#include "editor/layout/EditorRun.h"
#include "editor/layout/LayoutEditors.h"
#include "editor/shared/EditorUi.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace tamsel::editor {

GifLayoutCanvas::GifLayoutCanvas(GifLayoutEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("preview"));
    setMouseTracking(true);
    // The default runner shows a flat popup at the click point and returns the chosen item's id,
    // or 0 when the menu is dismissed. Being a public std::function, it can be replaced.
    runMenu = [this](const QList<LayoutMenuItem>& items, const QPoint& at) {
        QMenu menu(this);
        for (const LayoutMenuItem& item : items) menu.addAction(item.text)->setData(item.id);
        QAction* chosen = menu.exec(mapToGlobal(at));
        // A choice with id 0 never reaches the editor, because mouseReleaseEvent only runs a
        // nonzero id.
        return chosen ? chosen->data().toInt() : 0;
    };
}

void GifLayoutCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Nothing is drawn until the editor has both a canvas image and at least one frame.
    if (editor_.Canvas().isNull() || editor_.Frames().Count() == 0) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is scaled into PreviewRect, which resizeEvent keeps in step with the widget size.
    p.drawImage(editor_.PreviewRect(), editor_.Canvas());
}

void GifLayoutCanvas::resizeEvent(QResizeEvent*) {
    // The preview rectangle is recomputed for the new size before repainting, so paintEvent never
    // uses a rectangle from the old size.
    editor_.UpdatePreviewRect(0, width(), height());
    update();
}

void GifLayoutCanvas::updateCursor() {
    // Only the hand shape is mapped here; every other editor cursor shows as an arrow.
    switch (editor_.Cursor()) {
    case LayoutCursor::Hand: setCursor(Qt::OpenHandCursor); break;
    default: setCursor(Qt::ArrowCursor); break;
    }
}

void GifLayoutCanvas::mousePressEvent(QMouseEvent* e) {
    // Only left presses go to the editor, but the cursor is refreshed after every press because
    // the editor's cursor state may have changed.
    if (e->button() == Qt::LeftButton) editor_.LButtonDown(e->position().toPoint());
    updateCursor();
}

void GifLayoutCanvas::mouseMoveEvent(QMouseEvent* e) {
    // Moves go to the editor whatever button is held. Mouse tracking, turned on in the
    // constructor, makes them arrive with no button held too.
    editor_.MouseMove(e->position().toPoint());
    updateCursor();
}

void GifLayoutCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        editor_.LButtonUp();
    } else if (e->button() == Qt::RightButton) {
        const QPoint at = e->position().toPoint();
        // The editor builds the menu for the click point first. MenuClosed is called after the
        // popup returns, whether or not an item was chosen, and only then does the chosen command
        // run.
        const QList<LayoutMenuItem> menu = editor_.RButtonUp(at);
        const int id = runMenu(menu, at);
        editor_.MenuClosed();
        if (id) editor_.Command(id);
    }
    updateCursor();
}

// Members are built in declaration order, so dialogs_ exists over this window before editor_ takes
// its address.
GifLayoutDialog::GifLayoutDialog(QWidget* parent, const CPhotoboothSettings& settings, GifLayoutMode mode,
                                 const QString& programFolder)
    : QDialog(parent), dialogs_(this), editor_(settings, mode, &dialogs_), fields_(this) {
    setWindowTitle(QStringLiteral("GIF Layout"));
    setSizeGripEnabled(true);
    // An empty programFolder leaves the editor's own program folder untouched.
    if (!programFolder.isEmpty()) editor_.programFolder = programFolder;
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("controls"));
    column->setFixedWidth(300);
    auto* grid = new QGridLayout(column);
    int row = 0;
    // Puts a label and a line edit on the current grid row and advances row, so rows follow the
    // call order.
    auto edit = [&](const QString& label, const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(e, row++, 1);
        return e;
    };
    frameWidth = edit(QStringLiteral("GIF width in pixels:"), "frameWidth");
    frameHeight = edit(QStringLiteral("GIF height in pixels:"), "frameHeight");
    boxLeft = edit(QStringLiteral("Photo bounding box left:"), "boxLeft");
    boxTop = edit(QStringLiteral("Photo bounding box top:"), "boxTop");
    boxWidth = edit(QStringLiteral("Photo bounding box width:"), "boxWidth");
    boxHeight = edit(QStringLiteral("Photo bounding box height:"), "boxHeight");
    cropToFit = new QCheckBox(QStringLiteral("Crop photo to bounding box"));
    cropToFit->setObjectName(QStringLiteral("cropToFit"));
    grid->addWidget(cropToFit, row++, 0, 1, 2);
    refresh = new QPushButton(QStringLiteral("Refresh"));
    play = new QPushButton(QStringLiteral("Play"));
    grid->addWidget(refresh, row, 0);
    grid->addWidget(play, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Overlays and backgrounds:")), row++, 0, 1, 2);
    frameList = new QListWidget;
    frameList->setObjectName(QStringLiteral("frameList"));
    frameList->setUniformItemSizes(true);
    grid->addWidget(frameList, row++, 0, 1, 2);
    ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"));
    help = new QPushButton(QStringLiteral("Help"));
    // Only OK stays a default button, so Enter in a field accepts the dialog rather than pressing
    // Refresh or Play.
    for (QPushButton* b : {refresh, play, cancel, help}) b->setAutoDefault(false);
    grid->addLayout(RowOf({ok, cancel, help}), row++, 0, 1, 2);
    canvas_ = new GifLayoutCanvas(editor_, this);
    PlaceColumnAndCanvas(this, column, canvas_);

    // Frame width and height take 10 to 10000; the photo box values take 0 to 10000.
    fields_.addDoubleAsInt(frameWidth, &editor_.FrameSize().w, 10, 10000);
    fields_.addDoubleAsInt(frameHeight, &editor_.FrameSize().h, 10, 10000);
    fields_.addDoubleAsInt(boxLeft, &editor_.PhotoRect().x, 0, 10000);
    fields_.addDoubleAsInt(boxTop, &editor_.PhotoRect().y, 0, 10000);
    fields_.addDoubleAsInt(boxWidth, &editor_.PhotoRect().w, 0, 10000);
    fields_.addDoubleAsInt(boxHeight, &editor_.PhotoRect().h, 0, 10000);
    fields_.addCheck(cropToFit, &editor_.CropToFit());

    // Set before Open, so a redraw requested while the editor opens already reaches the canvas.
    editor_.onRedraw = [this] { canvas_->update(); };
    // Open runs before the title, the fields and the list are read, so they all show the state
    // Open leaves.
    editor_.Open();
    setWindowTitle(editor_.WindowTitle());
    fields_.load();
    fillList();
    // The timer ticks from construction on, at the editor's playback interval. Ticks while
    // playback is stopped return at once.
    timer.setInterval(editor_.PlaybackIntervalMs());
    connect(&timer, &QTimer::timeout, this, [this] {
        if (!playing_) return;
        editor_.Step();
        // Selecting the row emits currentRowChanged, which passes the same index back to
        // SetCurrentFrame.
        frameList->setCurrentRow(editor_.CurrentFrame());
    });
    timer.start();
    connect(refresh, &QPushButton::clicked, this, &GifLayoutDialog::rebuild);
    connect(play, &QPushButton::clicked, this, &GifLayoutDialog::togglePlay);
    connect(frameList, &QListWidget::currentRowChanged, this, [this](int row) { editor_.SetCurrentFrame(row); });
    FinishEditorWindow(this, ok, cancel, help, QStringLiteral("59-slideshow-gif-settings#GIF-Width--Height-fhXJA"));
}

void GifLayoutDialog::fillList() {
    // Signals are blocked while the list is cleared and refilled, so the intermediate rows never
    // reach SetCurrentFrame.
    const QSignalBlocker block(frameList);
    frameList->clear();
    frameList->addItems(editor_.Frames().Lines());
    frameList->setCurrentRow(editor_.CurrentFrame());
}

void GifLayoutDialog::rebuild() {
    fields_.store();  // a refused value is shown; the build goes on with what was taken
    // The frames are rebuilt from whatever values store accepted.
    editor_.RebuildFrames();
    fillList();
    // The preview rectangle is recomputed after the rebuild, because the stored frame size may
    // have changed.
    editor_.UpdatePreviewRect(0, canvas_->width(), canvas_->height());
    canvas_->update();
}

void GifLayoutDialog::togglePlay() {
    // Only the flag and the button text change; the running timer picks up the flag on its next
    // tick.
    playing_ = !playing_;
    play->setText(playing_ ? QStringLiteral("Stop") : QStringLiteral("Play"));
}

void GifLayoutDialog::accept() {
    // A value the fields refuse keeps the dialog open.
    if (!fields_.store()) return;
    QDialog::accept();
}

bool EditGifLayout(QWidget* parent, CPhotoboothSettings& settings, GifLayoutMode mode) {
    return EditSettingsInEditor<GifLayoutDialog>(parent, settings, mode);
}

std::unique_ptr<QDialog> MakeGifLayoutDialog(QWidget* parent, CPhotoboothSettings* copy, GifLayoutMode mode) {
    return MakeEditorWritingBack<GifLayoutDialog>(parent, copy, mode);
}

}  // namespace tamsel::editor
