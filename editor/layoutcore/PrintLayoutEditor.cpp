/*
 * Keeps the print layout editor's working state: a copy of the settings, three selection sets, an
 * undo history of whole states, the canvas and the images loaded from the screen folder. Open must
 * run first, because it sizes the canvas, loads the page images and records the first history
 * step. Edits end in Changed, which records a step and then asks the window to redraw through
 * onRedraw. Undo and Redo copy a stored state back, rebuild the canvas when the page size changes
 * and call onControlsChanged before redrawing. Draw passes pointers to the editor's members to
 * PaintPrintLayout, which writes hit-test measures back into measures_.
 */
#include "editor/layoutcore/PrintLayoutEditor.h"

#include "editor/model/PhotoShapes.h"

#include <algorithm>

namespace tamsel::editor {

namespace layoutcmd {
const int kAddLogoCommands[5] = {32836, 32838, 32842, 32843, 32844};
}

namespace {
// The named preview areas of the touch actions and the rectangles they give.
struct PreviewArea {
    const char* name;
    // A pointer to a member, so the matching settings field can be assigned through
    // settings_.*rect.
    CGRect CPhotoboothSettings::*rect;
};
const PreviewArea kPreviewAreas[] = {
    {"Photo preview area", &CPhotoboothSettings::previewRect},
    {"Print preview area", &CPhotoboothSettings::printPreviewRect},
    {"Print share preview area", &CPhotoboothSettings::sharePreviewRect},
    {"GIF preview area", &CPhotoboothSettings::gifPlaybackRect},
    {"Video preview area", &CPhotoboothSettings::videoPlaybackRect},
    {"GIF share preview area", &CPhotoboothSettings::gifSharePreviewRect},
    {"Video share preview area", &CPhotoboothSettings::videoSharePreviewRect},
};
}  // namespace

QSizeF NewPhotoSlotSize(const QString& a, bool landscape, double W, double H) {
    // Returns a zero size when the aspect name is unknown.
    const PhotoShape* aspect = FindPhotoShape(a);
    if (!aspect) return QSizeF(0, 0);
    const double ln = aspect->longSide, sh = aspect->shortSide;
    double w = 0, h = 0;
    // Example: a 3:2 shape in landscape on an 1800x1200 page gives w = min(1800, 1800) / 2 = 900
    // and h = 600.
    if (landscape)
        w = std::min(ln * H / sh, W) / 2, h = sh * w / ln;
    else
        h = std::min(ln * W / sh, H) / 2, w = sh * h / ln;
    return QSizeF(w, h);
}

void FitPhotoToAspect(CPhoto& p, const QString& a, bool landscape) {
    const PhotoShape* aspect = FindPhotoShape(a);
    if (!aspect) return;
    // The long side of the camera's shape over its short side, as ln:sh.
    const double ln = aspect->longSide, sh = aspect->shortSide;
    // References into the photo, so the assignments below resize it in place.
    double& along = landscape ? p.w : p.h;  // the side that is long in the camera's shape
    double& across = landscape ? p.h : p.w;
    // Only the side that is too long is shortened. Example: 3:2 in landscape with 1000x500 gives
    // 2000 > 1500, so the width becomes 750.
    if (sh * along > ln * across)
        along = ln * across / sh;
    else
        across = sh * along / ln;
}

// ---- Opening and saving ----------------------------------------------------------------

PrintLayoutEditor::PrintLayoutEditor(const CPhotoboothSettings& settings, LayoutEditorWindow* window)
    : window_(WindowOrNone(window)), settings_(settings), opened_(settings) {}

void PrintLayoutEditor::Open() {
    screenFolder_ = tamsel::editor::ScreenFolder(settings_);
    printWidth = settings_.printSize.w;
    printHeight = settings_.printSize.h;
    canvas_ = QImage();
    // A page outside 1..10000 pixels on either side leaves the canvas null, and Draw then does
    // nothing.
    if (printWidth >= 1 && printHeight >= 1 && printWidth <= 10000 && printHeight <= 10000) {
        canvas_ = QImage(int(printWidth), int(printHeight), QImage::Format_RGB32);
        SetLayoutDpi(canvas_);
    }
    LoadPageImages();
    undo_.clear();
    // Clears the history and starts it with the opened state as its only step, at index 0.
    undo_.push_back(CLayoutState{settings_, photos_, captions_, qrcodes_});
    undoIndex_ = 0;
    dragMode_ = DragNone;
    menuOpen_ = false;
    for (const CPhoto& p : settings_.print_layout)
        if (!p.name.isEmpty()) CachedImage(p.name);
}

QString PrintLayoutEditor::WindowTitle() const { return QStringLiteral("Print Layout, folder: ") + screenFolder_; }

QString PrintLayoutEditor::AspectRatioButtonText() const {
    const PhotoShape* aspect = FindPhotoShape(settings_.aspectRatio);
    if (!aspect) return QStringLiteral("Set photo aspect ratio");
    return QStringLiteral("Set photo aspect ratio (%1)").arg(aspect->RatioText());
}

void PrintLayoutEditor::LoadPageImages() {
    background_ = LoadImageFile(ScreenFilePath(settings_, QStringLiteral("background.jpg")));
    if (!background_.isNull()) background_ = background_.convertToFormat(QImage::Format_RGB32);
    overlay_ = LoadImageFile(ScreenFilePath(settings_, QStringLiteral("overlay.png")));
    if (!overlay_.isNull()) overlay_ = overlay_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

const QImage* PrintLayoutEditor::CachedImage(const QString& name) {
    auto it = images_.constFind(name);
    // Only successful loads are cached, so a missing file is tried again on every call.
    if (it != images_.constEnd()) return &*it;
    QImage image = LoadImageFile(ScreenFilePath(settings_, name));
    if (image.isNull()) return nullptr;
    const int W = int(settings_.printSize.w), H = int(settings_.printSize.h);
    // Images larger than the page are shrunk to fit it; smaller ones keep their size.
    if (W > 0 && H > 0 && (image.width() > W || image.height() > H)) image = ScaleImageToFit(image, W, H);
    if (image.isNull()) return nullptr;
    return &*images_.insert(name, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void PrintLayoutEditor::MovePreviewAreas() {
    CTouchscreenActionArray& actions = settings_.touch_screen_settings;
    // The index only advances past entries that are kept, because removeAt shifts the next entry
    // into slot i.
    for (int i = 0; i < actions.size();) {
        const PreviewArea* area = nullptr;
        for (const PreviewArea& a : kPreviewAreas)
            if (actions[i].action == QLatin1String(a.name)) area = &a;
        if (!area) {
            ++i;
            continue;
        }
        settings_.*(area->rect) = actions[i].rect;
        actions.removeAt(i);
    }
}

CPhotoboothSettings PrintLayoutEditor::SavedSettings() const {
    CPhotoboothSettings saved = settings_;
    // Works on a copy, so the editor's own settings keep their stored letter heights.
    KeepCaptionSizes(saved.print_captions, opened_.print_captions);
    return saved;
}

// ---- Undo and redo ---------------------------------------------------------------------

void PrintLayoutEditor::RecordUndoState() {
    CLayoutState state{settings_, photos_, captions_, qrcodes_};
    // An index outside the history (for example before Open) restarts it with this state alone.
    if (undoIndex_ < 0 || undoIndex_ >= int(undo_.size())) {
        undo_.clear();
        undo_.push_back(std::move(state));
        undoIndex_ = 0;
        return;
    }
    const CLayoutState& current = undo_[size_t(undoIndex_)];
    // A state identical to the current step is not recorded, so repeated calls without a change
    // add nothing.
    if (current.settings == state.settings && !current.photos.differs(state.photos) &&
        !current.captions.differs(state.captions) && !current.qrcodes.differs(state.qrcodes))
        return;
    // Recording after an undo drops the steps that Redo could have returned to.
    undo_.erase(undo_.begin() + undoIndex_ + 1, undo_.end());
    undo_.push_back(std::move(state));
    const int limit = std::max(1, undoLimit);
    // Keeps at least one step. Example: with a limit of 200 and 201 steps, the oldest is removed
    // and the index becomes 199.
    if (int(undo_.size()) > limit) undo_.erase(undo_.begin(), undo_.begin() + (int(undo_.size()) - limit));
    undoIndex_ = int(undo_.size()) - 1;
}

void PrintLayoutEditor::RestoreState(const CLayoutState& state) {
    const CGSize oldSize = settings_.printSize;
    settings_ = state.settings;
    photos_ = state.photos;
    captions_ = state.captions;
    qrcodes_ = state.qrcodes;
    printWidth = settings_.printSize.w;
    printHeight = settings_.printSize.h;
    // The canvas is rebuilt only when the page size changed and both sides are at least 1.
    if (!(oldSize == settings_.printSize) && printWidth >= 1 && printHeight >= 1) {
        canvas_ = QImage(int(printWidth), int(printHeight), QImage::Format_RGB32);
        SetLayoutDpi(canvas_);
    }
    // Every control follows the restored settings, not only the page size.
    if (onControlsChanged) onControlsChanged();
    Redraw();
}

bool PrintLayoutEditor::Undo() {
    if (undoIndex_ < 1) return false;
    --undoIndex_;
    RestoreState(undo_[size_t(undoIndex_)]);
    return true;
}

bool PrintLayoutEditor::Redo() {
    if (undoIndex_ >= int(undo_.size()) - 1) return false;
    ++undoIndex_;
    RestoreState(undo_[size_t(undoIndex_)]);
    return true;
}

// ---- View ------------------------------------------------------------------------------

void PrintLayoutEditor::UpdatePreviewRect(int x0, int clientWidth, int clientHeight) {
    preview_ = FitPreview(x0, clientWidth, clientHeight, canvas_.size());
}

QPoint PrintLayoutEditor::ClientToPrint(const QPoint& c) const {
    if (preview_.width() <= 0) return QPoint(0, 0);
    // Print pixels per screen pixel. Example: a print width of 1800 in a 600-wide preview gives 3,
    // so client (350, 100) with the preview at x 200 maps to (450, 300).
    const float s = float(settings_.printSize.w / preview_.width());
    return QPoint(qRound(float(c.x() - preview_.x()) * s), qRound(float(c.y() - preview_.y()) * s));
}

double PrintLayoutEditor::HandleRadius() const {
    if (preview_.width() <= 0) return 7;
    // Seven screen pixels times the same print-per-screen scale that ClientToPrint uses.
    return settings_.printSize.w * 7 / preview_.width();
}

bool PrintLayoutEditor::Draw() {
    // Preview widths under 5 pixels are not drawn.
    if (preview_.width() < 5 || canvas_.isNull()) return false;
    PrintLayoutScene scene;
    scene.settings = &settings_;
    scene.photos = &photos_;
    scene.captions = &captions_;
    scene.qrcodes = &qrcodes_;
    scene.background = &background_;
    scene.overlay = &overlay_;
    scene.images = &images_;
    // The two switches are read from the window on every paint, so toggling them only needs a
    // redraw.
    scene.showEffects = window_.ShowEffects();
    scene.showSharingCrop = window_.ShowSharingCrop();
    scene.handleRadius = HandleRadius();
    PaintPrintLayout(canvas_, scene, &measures_);
    return true;
}

CaptionBox PrintLayoutEditor::GetCaptionBox(int index) {
    // Measured afresh, so a caption edited since the last paint is hit where it now stands.
    const CaptionBox box = MeasureCaptionBox(settings_.print_captions[index]);
    // Stores the fresh box in the measures, so later hit tests use it.
    measures_.captionBoxes[index] = box;
    return box;
}

void PrintLayoutEditor::Redraw() {
    if (onRedraw) onRedraw();
}

void PrintLayoutEditor::SelectOnlyNew(CSelectedItems& selection, int index) {
    photos_.clear();
    captions_.clear();
    qrcodes_.clear();
    // The new index is added only after all three selections are cleared, so the step Changed
    // records holds just the new item as selected.
    selection.add(index);
    Changed();
}

void PrintLayoutEditor::Changed() {
    // Recording comes before the redraw so the history is already up to date when the window
    // repaints.
    RecordUndoState();
    Redraw();
}

}  // namespace tamsel::editor
