/*
 * Edits the custom slideshow layout on a private copy of the settings: width, height, duration and
 * suffix fields are bound through fields_, and the animation layers are shown in a table. The
 * table lists layers in reverse order, so the top row is the last layer, and column 0 keeps each
 * row's array index in Qt::UserRole so a selection maps back to the array. Adding or editing a
 * layer runs a photo or text sub-dialog on a copy of the settings, and settings_ is replaced only
 * when that dialog is accepted. After each change the list is rebuilt and the selection restored.
 */
#include "editor/layout/SlideshowCustomDialog.h"

#include "editor/layout/AnimationDialogs.h"
#include "editor/layout/EditorRun.h"
#include "editor/layout/LayoutEditors.h"
#include "editor/shared/ColumnWidths.h"
#include "editor/shared/EditorUi.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

namespace tamsel::editor {

// A positive photo number or a filename makes a photo layer, and this is checked before text, so a
// layer with both is reported as Photo.
QString AnimationLayerType(const CAnimationLayer& l) {
    if (l.photo > 0 || !l.filename.isEmpty()) return QStringLiteral("Photo");
    if (!l.text.isEmpty()) return QStringLiteral("Text");
    return QStringLiteral("?");
}

// Follows the same precedence as AnimationLayerType: photo number, then filename, then text.
QString AnimationLayerDescription(const CAnimationLayer& l) {
    if (l.photo > 0)
        return (l.useProcessedPhoto ? QStringLiteral("Displays processed photo #%1")
                                    : QStringLiteral("Displays original photo #%1"))
            .arg(l.photo);
    if (!l.filename.isEmpty()) return QStringLiteral("Filename: ") + l.filename;
    if (!l.text.isEmpty()) return QStringLiteral("Value: ") + l.text;
    return QStringLiteral("ERROR: invalid layer type");
}

CSlideshowCustomSettingsDialog::CSlideshowCustomSettingsDialog(QWidget* parent, const CPhotoboothSettings& settings)
    : QDialog(parent), settings_(settings), fields_(this) {
    setWindowTitle(QStringLiteral("Slideshow Custom Settings"));
    setSizeGripEnabled(true);
    auto* grid = new QGridLayout(this);
    width = NamedLineEdit("width");
    height = NamedLineEdit("height");
    duration = NamedLineEdit("duration");
    suffix = NamedLineEdit("suffix");
    grid->addWidget(new QLabel(QStringLiteral("Width (pixels):")), 0, 0);
    grid->addWidget(width, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Height (pixels):")), 0, 2);
    grid->addWidget(height, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Duration (secs):")), 1, 0);
    grid->addWidget(duration, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Filename suffix:")), 1, 2);
    grid->addWidget(suffix, 1, 3);
    layers = new QTableWidget(0, 4);
    layers->setObjectName(QStringLiteral("layers"));
    layers->setHorizontalHeaderLabels({QStringLiteral("Layer"), QStringLiteral("Type"), QStringLiteral("# Animations"),
                                       QStringLiteral("Description")});
    layers->setSelectionBehavior(QAbstractItemView::SelectRows);
    layers->setSelectionMode(QAbstractItemView::SingleSelection);
    layers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layers->verticalHeader()->hide();
    // The percentages sum to 100.
    KeepColumnsByPercent(layers, layers->horizontalHeader(), {8, 10, 15, 67});
    layers->setContextMenuPolicy(Qt::CustomContextMenu);
    layers->setMinimumSize(600, 240);
    grid->addWidget(layers, 2, 0, 1, 4);
    addPhotoLayer = new QPushButton(QStringLiteral("Add photo layer..."));
    addTextLayer = new QPushButton(QStringLiteral("Add text layer..."));
    // Turning off autoDefault keeps Enter from pressing an add button that happens to have focus.
    for (QPushButton* b : {addPhotoLayer, addTextLayer}) b->setAutoDefault(false);
    grid->addWidget(addPhotoLayer, 3, 0);
    grid->addWidget(addTextLayer, 3, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    grid->addWidget(buttons, 3, 2, 1, 2);
    // OK goes through the overridden accept, which validates the fields, while Cancel closes
    // directly.
    connect(buttons, &QDialogButtonBox::accepted, this, &CSlideshowCustomSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(addPhotoLayer, &QPushButton::clicked, this, [this] { AddLayer(false); });
    connect(addTextLayer, &QPushButton::clicked, this, [this] { AddLayer(true); });
    connect(layers, &QTableWidget::cellDoubleClicked, this, [this] { Command(EditLayerCmd); });
    connect(layers, &QWidget::customContextMenuRequested, this, &CSlideshowCustomSettingsDialog::showMenu);

    CSlideshowCustomLayout& c = settings_.slideshowCustomLayout;
    // Width and height are doubles but edited as whole numbers from 16 to 4096, and duration runs
    // from 1 to 600 seconds; load then fills the fields from settings_.
    fields_.addDoubleAsInt(width, &c.w, 16, 4096);
    fields_.addDoubleAsInt(height, &c.h, 16, 4096);
    fields_.addInt(duration, &c.duration, 1, 600);
    fields_.addText(suffix, &c.suffix);
    fields_.load();
    FillLayerList();
}

// Row r shows array index count-1-r, labelled one-based: with 3 layers, rows 0, 1 and 2 show
// indices 2, 1 and 0, labelled 3, 2 and 1. The first layer equal to select is selected; with no
// match, -1 goes to SelectListRow.
void CSlideshowCustomSettingsDialog::FillLayerList(const std::optional<CAnimationLayer>& select) {
    const CAnimationLayerArray& a = settings_.slideshowCustomLayout.layers;
    const int count = int(a.size());
    layers->clearSelection();
    layers->setRowCount(count);
    int selectRow = -1;
    for (int row = 0; row < count; ++row) {
        const int c = count - 1 - row;
        const CAnimationLayer& l = a[c];
        auto* first = new QTableWidgetItem(QString::number(c + 1));
        first->setData(Qt::UserRole, c);
        layers->setItem(row, 0, first);
        layers->setItem(row, 1, new QTableWidgetItem(AnimationLayerType(l)));
        layers->setItem(row, 2, new QTableWidgetItem(QString::number(l.animations.size())));
        layers->setItem(row, 3, new QTableWidgetItem(AnimationLayerDescription(l)));
        if (select && selectRow < 0 && l.IsEqual(*select)) selectRow = row;
    }
    SelectListRow(layers, selectRow);
}

// The index is read from column 0 of the selected row, and -1 is returned when nothing is
// selected, the item is missing, or the stored index is out of range.
int CSlideshowCustomSettingsDialog::SelectedLayer() const {
    const QList<QTableWidgetItem*> items = layers->selectedItems();
    if (items.isEmpty()) return -1;
    const QTableWidgetItem* first = layers->item(items.front()->row(), 0);
    const int c = first ? first->data(Qt::UserRole).toInt() : -1;
    return c >= 0 && c < settings_.slideshowCustomLayout.layers.size() ? c : -1;
}

// Converts an array index back to its display row; an index out of range is ignored.
void CSlideshowCustomSettingsDialog::SelectLayer(int index) {
    const int count = int(settings_.slideshowCustomLayout.layers.size());
    if (index < 0 || index >= count) return;
    layers->selectRow(count - 1 - index);
}

// copy is taken by value, so the sub-dialog's changes reach settings_ only on acceptance, and then
// its whole settings replace settings_. A layer with neither photo nor filename opens the text
// dialog.
bool CSlideshowCustomSettingsDialog::RunLayerDialog(CPhotoboothSettings copy, int index) {
    const CAnimationLayer& l = copy.slideshowCustomLayout.layers[index];
    if (l.photo > 0 || !l.filename.isEmpty()) {
        CPhotoAnimationLayerDialog dlg(this, copy, index);
        if (RunModal(dlg) != QDialog::Accepted) return false;
        settings_ = dlg.settings();
    } else {
        CTextAnimationLayerDialog dlg(this, copy, index);
        if (RunModal(dlg) != QDialog::Accepted) return false;
        settings_ = dlg.settings();
    }
    return true;
}

// The new layer is appended, so it becomes the top row. A text layer starts with photo 0 and a
// date placeholder text. On cancel only the copy held it, so nothing changes.
void CSlideshowCustomSettingsDialog::AddLayer(bool text) {
    CPhotoboothSettings copy = settings_;
    CAnimationLayer layer;
    if (text) {
        layer.photo = 0;
        layer.text = QStringLiteral("Date: {date}");
    }
    copy.slideshowCustomLayout.layers.append(layer);
    const int index = int(copy.slideshowCustomLayout.layers.size()) - 1;
    if (!RunLayerDialog(copy, index)) return;
    FillLayerList();
    SelectLayer(int(settings_.slideshowCustomLayout.layers.size()) - 1);
}

// Higher array indices are shown higher in the list, so "up" and "top" mean larger indices.
void CSlideshowCustomSettingsDialog::Command(int id) {
    const int i = SelectedLayer();
    if (i < 0) return;
    CAnimationLayerArray& a = settings_.slideshowCustomLayout.layers;
    const int n = int(a.size());
    switch (id) {
    case EditLayerCmd:
        // The result is ignored; the list is rebuilt and the same index reselected either way.
        RunLayerDialog(settings_, i);
        FillLayerList();
        SelectLayer(i);
        break;
    case InsertAboveCmd:
    case InsertBelowCmd: {
        CPhotoboothSettings copy = settings_;
        // Above in the list means a higher index: with i = 2, above inserts at 3, while below
        // inserts at 2 and pushes the selected layer to 3.
        const int at = id == InsertAboveCmd ? i + 1 : i;
        copy.slideshowCustomLayout.layers.insert(at, CAnimationLayer());
        if (!RunLayerDialog(copy, at)) return;
        FillLayerList();
        SelectLayer(at);
        break;
    }
    case MoveToTopCmd:
        // Index n-1 is the top row.
        a.move(i, n - 1);
        FillLayerList();
        SelectLayer(n - 1);
        break;
    case MoveUpCmd:
        // At the top (i = n-1) nothing is swapped and the selection stays on n-1.
        if (i + 1 < n) a.swapItemsAt(i, i + 1);
        FillLayerList();
        SelectLayer(std::min(i + 1, n - 1));
        break;
    case MoveDownCmd:
        // At the bottom (i = 0) nothing is swapped and the selection stays on 0.
        if (i > 0) a.swapItemsAt(i, i - 1);
        FillLayerList();
        SelectLayer(std::max(i - 1, 0));
        break;
    case MoveToBottomCmd:
        a.move(i, 0);
        FillLayerList();
        SelectLayer(0);
        break;
    case DeleteLayerCmd:
        // No row is reselected after a deletion, so the list ends with no selection.
        a.removeAt(i);
        FillLayerList();
        break;
    default: break;
    }
}

// The menu appears only over a selected row; for a scroll area the request position is in viewport
// coordinates, hence the mapping through the viewport.
void CSlideshowCustomSettingsDialog::showMenu(const QPoint& at) {
    if (SelectedLayer() < 0) return;
    QMenu menu(this);
    // Each action captures its own command id and hands it to Command.
    auto add = [&](const QString& text, int id) { menu.addAction(text, this, [this, id] { Command(id); }); };
    add(QStringLiteral("Edit layer..."), EditLayerCmd);
    menu.addSeparator();
    add(QStringLiteral("Insert photo layer above..."), InsertAboveCmd);
    add(QStringLiteral("Insert photo layer below..."), InsertBelowCmd);
    menu.addSeparator();
    add(QStringLiteral("Move layer to top"), MoveToTopCmd);
    add(QStringLiteral("Move layer up"), MoveUpCmd);
    add(QStringLiteral("Move layer down"), MoveDownCmd);
    add(QStringLiteral("Move layer to bottom"), MoveToBottomCmd);
    menu.addSeparator();
    add(QStringLiteral("Delete layer"), DeleteLayerCmd);
    menu.exec(layers->viewport()->mapToGlobal(at));
}

void CSlideshowCustomSettingsDialog::accept() {
    // When store fails, the dialog stays open.
    if (!fields_.store()) return;
    QDialog::accept();
}

bool EditSlideshowCustomSettings(QWidget* parent, CPhotoboothSettings& settings) {
    return EditSettingsInEditor<CSlideshowCustomSettingsDialog>(parent, settings);
}

std::unique_ptr<QDialog> MakeSlideshowCustomDialog(QWidget* parent, CPhotoboothSettings* copy) {
    return MakeEditorWritingBack<CSlideshowCustomSettingsDialog>(parent, copy);
}

}  // namespace tamsel::editor
