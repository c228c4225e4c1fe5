/*
 * Implements the print layout editor's model: it keeps an editable copy of the photobooth settings
 * and turns mouse events, context-menu commands and page-setup actions into changes of the photos,
 * captions and QR codes placed on the print page. Mouse handlers map widget points to print
 * coordinates, hit test items in their own rotated frames, and move, resize or rotate a single
 * selected item or move a group of photos. Most edits end in Changed, which records an undo
 * snapshot of the settings and the three selection sets and then asks the host to repaint through
 * onRedraw. Open has to run first, since it builds the canvas that Draw paints and seeds the undo
 * list. RButtonUp picks the item under the pointer, builds the matching menu and remembers the
 * click point; Command then acts on that point and selection.
 */
#include "editor/layout/PrintLayoutEditor.h"

#include "common/Helpers.h"
#include "common/ui/MessageBox.h"
#include "editor/layout/CaptionDialogs.h"
#include "editor/layout/PhotoDialogs.h"
#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace tamsel {

namespace layoutcmd {
// Command ids of the "Add <logo file>" menu entries, matched by position to logoFiles_: RButtonUp
// gives entry k the k-th id and Command maps an id back to logoFiles_[k], so only five logo files
// can be offered.
const int kAddLogoCommands[5] = {32836, 32838, 32842, 32843, 32844};
}

namespace {
// Used to turn the angles, which are stored in degrees, into radians for the trigonometry below.
constexpr double kPi = 3.14159265358979323846;

// Removes the first selected item of a list and empties the selection, so no item that moves
// into the place shows as chosen.
template <class List>
bool removeFirstSelected(List& list, CSelectedItems& selection) {
    // An out-of-range index, including a stale one left over after the list shrank, leaves both
    // the list and the selection untouched and reports false so the caller records no undo step.
    const int i = selection.first();
    if (i < 0 || i >= list.size()) return false;
    list.removeAt(i);
    selection.clear();
    return true;
}

// Keeps a caption position inside [0, high]; values below 1 snap to 0. With high 1790: 0.4 gives
// 0, 500 stays 500, 2000 gives 1790.
double clampCaption(double v, double high) { return v < 1 ? 0 : (v > high ? high : v); }

// The named preview areas of the touch actions and the rectangles they give.
struct PreviewArea {
    // Text compared with a touch action's action field; it must match exactly.
    const char* name;
    // Pointer to the settings member that receives the area's rectangle, so one loop can write any
    // of the seven fields.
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

// Strips underscores and whitespace from both ends, keeping any in the middle: "_a_b " becomes
// "a_b", and a string of only such characters becomes empty.
QString trimmedSuffix(QString s) {
    auto junk = [](QChar c) { return c == QLatin1Char('_') || c.isSpace(); };
    while (!s.isEmpty() && junk(s.front())) s.remove(0, 1);
    while (!s.isEmpty() && junk(s.back())) s.chop(1);
    return s;
}
}  // namespace

QSizeF NewPhotoSlotSize(const QString& a, bool landscape, double W, double H) {
    double w = 0, h = 0;
    if (a == QLatin1String("normal")) {
        if (landscape) w = std::min(H / 0.75, W) / 2, h = 0.75 * w;
        else h = std::min(W / 0.75, H) / 2, w = 0.75 * h;
    } else if (a == QLatin1String("square")) {
        w = h = std::min(W, H) / 2;
    } else if (a == QLatin1String("dslr3to2")) {
        if (landscape) w = std::min(1.5 * H, W) / 2, h = 2 * w / 3;
        else h = std::min(1.5 * W, H) / 2, w = 2 * h / 3;
    } else if (a == QLatin1String("video16to9")) {
        if (landscape) w = std::min(16 * H / 9, W) / 2, h = 9 * w / 16;
        else h = std::min(16 * W / 9, H) / 2, w = 9 * h / 16;
    }
    return QSizeF(w, h);
}

// Crops the slot to the camera's shape by shrinking whichever side is too long, keeping the other;
// unknown names leave the photo as it was.
void FitPhotoToAspect(CPhoto& p, const QString& a, bool landscape) {
    double &w = p.w, &h = p.h;
    // The long side of the camera's shape over its short side, as ln:sh.
    double ln = 0, sh = 0;
    if (a == QLatin1String("normal")) ln = 4, sh = 3;
    else if (a == QLatin1String("square")) ln = 1, sh = 1;
    else if (a == QLatin1String("dslr3to2")) ln = 3, sh = 2;
    else if (a == QLatin1String("video16to9")) ln = 16, sh = 9;
    else return;
    // References into p, so the assignments below write straight into the photo's width or height.
    double& along = landscape ? w : h;   // the side that is long in the camera's shape
    double& across = landscape ? h : w;
    // Compares the ratios without dividing. Normal landscape, 800x300: 3*800 = 2400 > 4*300 =
    // 1200, so w becomes 4*300/3 = 400. For 400x400: 1200 < 1600, so h becomes 3*400/4 = 300.
    if (sh * along > ln * across) along = ln * across / sh;
    else across = sh * along / ln;
}

QSizeF RotatedHalfSize(const CPrintLayoutObject& o) {
    // Half the width and height of the page-aligned box that holds the object after its rotation.
    // With w 200, h 100 and angle 90: half width (100*1 + 200*0)/2 = 50, half height (0 + 200)/2 =
    // 100.
    const double a = o.angle * kPi / 180;
    return QSizeF((std::fabs(o.h * std::sin(a)) + std::fabs(o.w * std::cos(a))) / 2,
                  (std::fabs(o.h * std::cos(a)) + std::fabs(o.w * std::sin(a))) / 2);
}

// Moves p into the object's own frame: it translates so (x, y) becomes the origin, then rotates by
// -angle to undo the object's rotation. Photos and QR codes are centred on (x, y), so their local
// box runs from -w/2 to w/2.
QPointF ToObjectFrame(double x, double y, double angle, const QPointF& p) {
    // With angle 90: cos is 0 and sin is -1, so a page offset of (0, 10) from the centre maps to
    // the local point (10, 0).
    const double a = -angle * kPi / 180;
    const double dx = p.x() - x, dy = p.y() - y;
    return QPointF(dx * std::cos(a) - dy * std::sin(a), dx * std::sin(a) + dy * std::cos(a));
}

// ---- Opening and saving ----------------------------------------------------------------

PrintLayoutEditor::PrintLayoutEditor(const CPhotoboothSettings& settings, QWidget* parent)
    : parent_(parent), settings_(settings), opened_(settings) {
    // The global step count is read once here; RecordUndoState still keeps at least one state even
    // when it is 0 or negative.
    undoLimit = PrintLayoutUndoSteps;
}

void PrintLayoutEditor::Open() {
    // The folder is stored so WindowTitle and the logo listing in RButtonUp can use it without
    // asking the settings again.
    screenFolder_ = tamsel::ScreenFolder(settings_);
    printWidth = settings_.printSize.w;
    printHeight = settings_.printSize.h;
    canvas_ = QImage();
    // Sides outside 1..10000 leave canvas_ null, and Draw then paints nothing until the page size
    // is changed to a usable one.
    if (printWidth >= 1 && printHeight >= 1 && printWidth <= 10000 && printHeight <= 10000) {
        canvas_ = QImage(int(printWidth), int(printHeight), QImage::Format_RGB32);
        SetLayoutDpi(canvas_);
    }
    // Reads background.jpg and overlay.png from the screen folder; a missing file leaves a null
    // image, which is painted as no image.
    LoadPageImages();
    // The undo list starts with one state, the one just opened, so Undo has nothing to go back to
    // until a change is recorded.
    undo_.clear();
    undo_.push_back(CLayoutState{settings_, photos_, captions_, qrcodes_});
    undoIndex_ = 0;
    dragMode_ = DragNone;
    menuOpen_ = false;
    // Entries with a file name are logos; loading them now fills images_ before the first paint
    // needs them. Photo slots have no name and need no file.
    for (const CPhoto& p : settings_.print_layout)
        if (!p.name.isEmpty()) CachedImage(p.name);
}

QString PrintLayoutEditor::WindowTitle() const {
    return QStringLiteral("Print Layout, folder: ") + screenFolder_;
}

QString PrintLayoutEditor::AspectRatioButtonText() const {
    // The aspect ratio names here are the same four that NewPhotoSlotSize and FitPhotoToAspect
    // accept.
    const QString& a = settings_.aspectRatio;
    if (a == QLatin1String("normal")) return QStringLiteral("Set photo aspect ratio (4:3)");
    if (a == QLatin1String("square")) return QStringLiteral("Set photo aspect ratio (1:1)");
    if (a == QLatin1String("dslr3to2")) return QStringLiteral("Set photo aspect ratio (3:2)");
    if (a == QLatin1String("video16to9")) return QStringLiteral("Set photo aspect ratio (16:9)");
    return QStringLiteral("Set photo aspect ratio");
}

void PrintLayoutEditor::LoadPageImages() {
    background_ = LoadImageFile(ScreenFilePath(settings_, QStringLiteral("background.jpg")));
    // RGB32 matches the canvas format; the overlay is kept premultiplied ARGB so its transparency
    // survives.
    if (!background_.isNull()) background_ = background_.convertToFormat(QImage::Format_RGB32);
    overlay_ = LoadImageFile(ScreenFilePath(settings_, QStringLiteral("overlay.png")));
    if (!overlay_.isNull()) overlay_ = overlay_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

const QImage* PrintLayoutEditor::CachedImage(const QString& name) {
    // Images are cached by file name; a name that failed to load is not stored, so a later call
    // tries the file again.
    auto it = images_.constFind(name);
    if (it != images_.constEnd()) return &*it;
    QImage image = LoadImageFile(ScreenFilePath(settings_, name));
    if (image.isNull()) return nullptr;
    const int W = int(settings_.printSize.w), H = int(settings_.printSize.h);
    // Images larger than the print page on either side are scaled down to fit it; smaller ones
    // keep their size.
    if (W > 0 && H > 0 && (image.width() > W || image.height() > H)) image = ScaleImageToFit(image, W, H);
    if (image.isNull()) return nullptr;
    // The pointer refers to the copy held in images_, not to a local image.
    return &*images_.insert(name, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void PrintLayoutEditor::MovePreviewAreas() {
    CTouchscreenActionArray& actions = settings_.touch_screen_settings;
    // i only advances when nothing is removed, because removeAt slides the next action into place
    // i. If several actions carry the same area name, the later one's rectangle is the one left in
    // the settings.
    for (int i = 0; i < actions.size();) {
        const PreviewArea* area = nullptr;
        for (const PreviewArea& a : kPreviewAreas)
            if (actions[i].action == QLatin1String(a.name)) area = &a;
        if (!area) {
            ++i;
            continue;
        }
        // Sets the settings member the table entry points at, for example previewRect for "Photo
        // preview area".
        settings_.*(area->rect) = actions[i].rect;
        actions.removeAt(i);
    }
}

CPhotoboothSettings PrintLayoutEditor::SavedSettings() const {
    // Works on a copy, so the editor's own settings are left as they are while the copy's captions
    // go through KeepCaptionSizes against the captions as opened.
    CPhotoboothSettings saved = settings_;
    KeepCaptionSizes(saved.print_captions, opened_.print_captions);
    return saved;
}

// ---- Undo and redo ---------------------------------------------------------------------

void PrintLayoutEditor::RecordUndoState() {
    // A snapshot holds the selection sets too, so Undo brings back what was chosen along with
    // where things were.
    CLayoutState state{settings_, photos_, captions_, qrcodes_};
    // An out-of-range index, as before Open has run, restarts the list with this state as its only
    // entry.
    if (undoIndex_ < 0 || undoIndex_ >= int(undo_.size())) {
        undo_.clear();
        undo_.push_back(std::move(state));
        undoIndex_ = 0;
        return;
    }
    const CLayoutState& current = undo_[size_t(undoIndex_)];
    // A state equal to the current one adds no step, so calling Changed after an edit that changed
    // nothing, or a click that kept the same selection, leaves the undo list as it was.
    if (current.settings == state.settings && !current.photos.differs(state.photos) &&
        !current.captions.differs(state.captions) && !current.qrcodes.differs(state.qrcodes))
        return;
    // Everything after the current index is dropped, so a new edit after Undo discards the steps
    // that Redo could have restored.
    undo_.erase(undo_.begin() + undoIndex_ + 1, undo_.end());
    undo_.push_back(std::move(state));
    const int limit = std::max(1, undoLimit);
    // The oldest states fall off the front. With limit 3 and three states at index 2, a fourth
    // push gives four, one is erased, and the index lands on 2 again.
    if (int(undo_.size()) > limit) undo_.erase(undo_.begin(), undo_.begin() + (int(undo_.size()) - limit));
    undoIndex_ = int(undo_.size()) - 1;
}

void PrintLayoutEditor::RestoreState(const CLayoutState& state) {
    // The old size is kept so the canvas is rebuilt only when the restored page size differs.
    const CGSize oldSize = settings_.printSize;
    settings_ = state.settings;
    photos_ = state.photos;
    captions_ = state.captions;
    qrcodes_ = state.qrcodes;
    printWidth = settings_.printSize.w;
    printHeight = settings_.printSize.h;
    // A restored size below 1 keeps the previous canvas, so Draw still has an image to paint into.
    if (!(oldSize == settings_.printSize) && printWidth >= 1 && printHeight >= 1) {
        canvas_ = QImage(int(printWidth), int(printHeight), QImage::Format_RGB32);
        SetLayoutDpi(canvas_);
    }
    // Every control follows the restored settings, not only the page size.
    if (onControlsChanged) onControlsChanged();
    Redraw();
}

bool PrintLayoutEditor::Undo() {
    // Index 0 is the oldest kept state; there is nothing earlier to go back to.
    if (undoIndex_ < 1) return false;
    --undoIndex_;
    RestoreState(undo_[size_t(undoIndex_)]);
    return true;
}

bool PrintLayoutEditor::Redo() {
    // At the newest state there is nothing to redo.
    if (undoIndex_ >= int(undo_.size()) - 1) return false;
    ++undoIndex_;
    RestoreState(undo_[size_t(undoIndex_)]);
    return true;
}

// ---- View ------------------------------------------------------------------------------

void PrintLayoutEditor::UpdatePreviewRect(int x0, int clientWidth, int clientHeight) {
    // preview_ is where the canvas shows inside the widget; ClientToPrint, HandleRadius and the
    // hit tests all scale through it.
    preview_ = FitPreview(x0, clientWidth, clientHeight, canvas_.size());
}

QPoint PrintLayoutEditor::ClientToPrint(const QPoint& c) const {
    // Until the preview has a width there is no scale, so every point maps to the page origin.
    if (preview_.width() <= 0) return QPoint(0, 0);
    // One factor taken from the width is used for both axes. With a 1800-wide page in a 600-wide
    // preview at x 10, s is 3 and the client point (110, 20) becomes (300, 60).
    const float s = float(settings_.printSize.w / preview_.width());
    return QPoint(qRound(float(c.x() - preview_.x()) * s), qRound(float(c.y() - preview_.y()) * s));
}

double PrintLayoutEditor::HandleRadius() const {
    if (preview_.width() <= 0) return 7;
    // Seven screen pixels expressed in print units, so handles keep the same on-screen size at any
    // zoom: 1800 / 600 * 7 = 21.
    return settings_.printSize.w * 7 / preview_.width();
}

bool PrintLayoutEditor::Draw() {
    // Nothing is painted while the preview is narrower than 5 pixels or before a canvas exists;
    // the false result tells the caller there is no fresh image.
    if (preview_.width() < 5 || canvas_.isNull()) return false;
    PrintLayoutScene scene;
    scene.settings = &settings_;
    scene.photos = &photos_;
    scene.captions = &captions_;
    scene.qrcodes = &qrcodes_;
    scene.background = &background_;
    scene.overlay = &overlay_;
    scene.images = &images_;
    // The effects and sharing crop switches are globals shared with the dialog's check boxes, read
    // afresh on every paint.
    scene.showEffects = PrintLayoutShowEffects;
    scene.showSharingCrop = PrintLayoutShowSharingCrop;
    scene.handleRadius = HandleRadius();
    // measures_ is handed to the painter along with the scene; GetCaptionBox also writes caption
    // boxes into it.
    PaintPrintLayout(canvas_, scene, &measures_);
    return true;
}

CaptionBox PrintLayoutEditor::GetCaptionBox(int index) {
    // Measured afresh, so a caption edited since the last paint is hit where it now stands.
    const CaptionBox box = MeasureCaptionBox(settings_.print_captions[index]);
    // The stored box is replaced, so measures_ keeps the most recent measurement for this caption.
    measures_.captionBoxes[index] = box;
    return box;
}

void PrintLayoutEditor::Redraw() {
    if (onRedraw) onRedraw();
}

void PrintLayoutEditor::SelectOnlyNew(CSelectedItems& selection, int index) {
    // All three sets are emptied before the new index is added, so only the item just created is
    // selected, whichever set selection refers to.
    photos_.clear();
    captions_.clear();
    qrcodes_.clear();
    selection.add(index);
    Changed();
}

void PrintLayoutEditor::Changed() {
    // Recording comes before the repaint, so the snapshot holds the state the user sees.
    RecordUndoState();
    Redraw();
}

// ---- Hit tests -------------------------------------------------------------------------

bool PrintLayoutEditor::Inside(const CPrintLayoutObject& o, const QPointF& p) {
    // Working in the object's own frame makes the test exact for rotated items: the point only has
    // to fall within half the width and half the height of the centre.
    const QPointF l = ToObjectFrame(o.x, o.y, o.angle, p);
    return std::fabs(l.x()) <= o.w / 2 && std::fabs(l.y()) <= o.h / 2;
}

int PrintLayoutEditor::HitTestPhoto(const QPoint& client) const {
    if (preview_.width() <= 0) return -1;
    const QPointF p = ClientToPrint(client);
    // The scan runs from the end because the end of the list is the front (MoveToFront moves an
    // item there), so the frontmost photo under the point wins.
    for (int i = int(settings_.print_layout.size()) - 1; i >= 0; --i)
        if (Inside(settings_.print_layout[i], p)) return i;
    return -1;
}

int PrintLayoutEditor::HitTestQRCode(const QPoint& client) const {
    if (preview_.width() <= 0) return -1;
    const QPointF p = ClientToPrint(client);
    // QR codes are scanned from the end in the same way, so the frontmost one under the point
    // wins.
    for (int i = int(settings_.print_QR_codes.size()) - 1; i >= 0; --i)
        if (Inside(settings_.print_QR_codes[i], p)) return i;
    return -1;
}

bool PrintLayoutEditor::CaptionHit(int index, const QPointF& p) {
    const CCaption& c = settings_.print_captions[index];
    // Measuring afresh also refreshes measures_ for this caption on each hit test.
    const CaptionBox box = GetCaptionBox(index);
    QPointF l = ToObjectFrame(c.x, c.y, c.angle, p);
    // Unlike photos, a caption's box starts at its anchor: after the alignment shift the box runs
    // from (0, 0) to (w, h) in the caption's frame.
    l.rx() += AlignmentShift(c.alignment, box.w);
    return l.x() >= 0 && l.x() <= box.w && l.y() >= 0 && l.y() <= box.h;
}

const CPrintLayoutObject* PrintLayoutEditor::SingleSelected() const {
    // A single photo takes priority; a QR code counts only when exactly one QR code and not
    // exactly one photo is selected. A stale index gives null rather than a pointer past the list.
    if (photos_.count() == 1) {
        const int i = photos_.first();
        return i >= 0 && i < settings_.print_layout.size() ? &settings_.print_layout[i] : nullptr;
    }
    if (qrcodes_.count() == 1) {
        const int i = qrcodes_.first();
        return i >= 0 && i < settings_.print_QR_codes.size() ? &settings_.print_QR_codes[i] : nullptr;
    }
    return nullptr;
}

CPrintLayoutObject* PrintLayoutEditor::SingleSelected() {
    // The non-const settings behind the const overload let the cast hand back a writable item.
    return const_cast<CPrintLayoutObject*>(std::as_const(*this).SingleSelected());
}

int PrintLayoutEditor::HandleZone(const CPrintLayoutObject& o, const QPointF& L) const {
    // r is the on-page handle size, so handles grow in print units as the preview shrinks.
    const double hw = o.w / 2, hh = o.h / 2, r = HandleRadius();
    // The left and right edges are tested first; a point near an edge but not near a corner falls
    // through to the move test at the end.
    if (std::fabs(L.x() + hw) < r) {
        if (std::fabs(L.y() + hh) < r) return DragTopLeft;
        if (std::fabs(L.y() - hh) < r) return DragBottomLeft;
    } else if (std::fabs(L.x() - hw) < r) {
        if (std::fabs(L.y() + hh) < r) return DragTopRight;
        if (std::fabs(L.y() - hh) < r) return DragBottomRight;
    } else if (std::fabs(L.x() - 0.75 * hw) < r && std::fabs(L.y()) < r) {
        return DragRotate;
    }
    // Any other point inside the box moves the object; outside it the press selects nothing here.
    return std::fabs(L.x()) <= hw && std::fabs(L.y()) <= hh ? DragMove : DragNone;
}

// ---- Mouse -----------------------------------------------------------------------------

void PrintLayoutEditor::LButtonDown(const QPoint& client, Qt::KeyboardModifiers keys) {
    mouseDown_ = client;
    // A snapshot of all settings at the press; MouseMove offsets items from it, so a drag never
    // accumulates rounding from earlier moves.
    dragOrigin_ = settings_;
    const QPointF p = ClientToPrint(client);

    // Captions are tested first, in list order, so a caption over a photo takes the click, and the
    // first matching caption wins.
    for (int i = 0; i < settings_.print_captions.size(); ++i) {
        if (!CaptionHit(i, p)) continue;
        captions_.clear();
        captions_.add(i);
        photos_.clear();
        qrcodes_.clear();
        dragMode_ = DragMove;
        Changed();
        return;
    }
    // A click that missed every caption drops the caption selection and repaints right away, even
    // if the rest of the handler changes nothing else.
    if (!captions_.isEmpty()) {
        captions_.clear();
        Redraw();
    }

    // Ctrl toggles only the frontmost photo under the pointer: a selected one is removed and no
    // drag begins, an unselected one is added and can be dragged.
    if (keys & Qt::ControlModifier) {
        for (int i = int(settings_.print_layout.size()) - 1; i >= 0; --i) {
            if (!Inside(settings_.print_layout[i], p)) continue;
            if (photos_.contains(i)) {
                photos_.remove(i);
                dragMode_ = DragNone;
            } else {
                photos_.add(i);
                dragMode_ = DragMove;
            }
            break;
        }
        // Runs even when no photo was under the pointer; RecordUndoState then skips the unchanged
        // state.
        Changed();
        return;
    }

    // With a group selected, pressing on any member starts a group move without changing the
    // selection.
    if (photos_.count() >= 2) {
        for (int i : photos_) {
            if (i < settings_.print_layout.size() && Inside(settings_.print_layout[i], p)) {
                dragMode_ = DragMove;
                Changed();
                return;
            }
        }
    }

    if (const CPrintLayoutObject* o = SingleSelected()) {
        const QPointF L = ToObjectFrame(o->x, o->y, o->angle, p);
        const int zone = HandleZone(*o, L);
        if (zone != DragNone) {
            // The geometry at the press; resize and rotate work from it, not from the object as it
            // changes.
            dragStart_ = {o->x, o->y, o->w, o->h, o->angle};
            // The press point in the object's frame, kept for resizing and rotating; a plain move
            // needs only the client offset.
            if (zone != DragMove) mouseDownLocal_ = QPoint(qRound(L.x()), qRound(L.y()));
            current_ = zone == DragMove ? LayoutCursor::Hand : zone == DragRotate ? LayoutCursor::Rotate : LayoutCursor::SizeAll;
            dragMode_ = zone;
            Changed();
            return;
        }
    }

    // Outside the preview the press is ignored and the selection stays as it was.
    if (!preview_.contains(client)) return;

    // A QR code under the pointer beats any photo, whatever their order on the page.
    const int q = HitTestQRCode(client), s = HitTestPhoto(client);
    // Selections are cleared before the hit test is applied, so a click on empty page deselects
    // everything.
    photos_.clear();
    qrcodes_.clear();
    const CPrintLayoutObject* hit = nullptr;
    if (q >= 0) {
        qrcodes_.add(q);
        hit = &settings_.print_QR_codes[q];
    } else if (s >= 0) {
        photos_.add(s);
        hit = &settings_.print_layout[s];
    }
    if (hit) {
        dragStart_ = {hit->x, hit->y, hit->w, hit->h, hit->angle};
        current_ = LayoutCursor::Hand;
        dragMode_ = DragMove;
    }
    // Recorded whether or not anything was hit, so the new selection, including an empty one,
    // becomes part of the undo state.
    Changed();
}

void PrintLayoutEditor::MouseMove(const QPoint& client, Qt::KeyboardModifiers keys) {
    // The default hover cursor; the branches below override it when the pointer is over something
    // selected.
    current_ = LayoutCursor::Arrow;
    const QPointF p = ClientToPrint(client);
    const double pw = settings_.printSize.w, ph = settings_.printSize.h;
    // The client offset since the press, scaled to print units per axis. With a 1800-wide page in
    // a 600-wide preview, 10 pixels right gives dx 30.
    const double dx = preview_.width() > 0 ? double(client.x() - mouseDown_.x()) * pw / preview_.width() : 0;
    const double dy = preview_.height() > 0 ? double(client.y() - mouseDown_.y()) * ph / preview_.height() : 0;

    if (!captions_.isEmpty()) {
        for (int i : captions_) {
            if (i >= settings_.print_captions.size() || i >= dragOrigin_.print_captions.size()) continue;
            CCaption& c = settings_.print_captions[i];
            if (dragMode_ == DragMove) {
                const CCaption& o = dragOrigin_.print_captions[i];
                // Captions are kept on the page, at most 10 units from the right and bottom: on a
                // 1800-wide page x stays within 0..1790.
                c.x = int(std::clamp(double(TruncateToInt(o.x + dx)), 0.0, std::max(0.0, pw - 10)));
                c.y = int(std::clamp(double(TruncateToInt(o.y + dy)), 0.0, std::max(0.0, ph - 10)));
            } else if (CaptionHit(i, p)) {
                current_ = LayoutCursor::Hand;
                return;
            }
        }
        if (dragMode_ == DragMove) Redraw();
    }

    // With no drag, only the cursor is updated from what the pointer is over.
    if (dragMode_ == DragNone) {
        const CPrintLayoutObject* o = SingleSelected();
        if (!o) {
            if (photos_.count() >= 2)
                for (int i : photos_)
                    if (i < settings_.print_layout.size() && Inside(settings_.print_layout[i], p)) {
                        current_ = LayoutCursor::Hand;
                        break;
                    }
            return;
        }
        const QPointF L = ToObjectFrame(o->x, o->y, o->angle, p);
        const double hw = o->w / 2, hh = o->h / 2, r = HandleRadius();
        // A corner needs both tests to hold; being near one edge alone gives no resize cursor.
        const bool nearX = std::fabs(L.x() - hw) < r || std::fabs(L.x() + hw) < r;
        const bool nearY = std::fabs(L.y() - hh) < r || std::fabs(L.y() + hh) < r;
        if (nearX && nearY) current_ = LayoutCursor::SizeAll;
        else if (std::fabs(L.x() - 0.75 * hw) < r && std::fabs(L.y()) < r) current_ = LayoutCursor::Rotate;
        else if (std::fabs(L.x()) <= hw && std::fabs(L.y()) <= hh) current_ = LayoutCursor::Hand;
        return;
    }

    // Moves every selected photo and QR code by the same offset from where each stood at the
    // press.
    if (dragMode_ == DragMove) {
        bool moved = false;
        for (int i : photos_) {
            if (i >= settings_.print_layout.size() || i >= dragOrigin_.print_layout.size()) continue;
            // Positions are set from the press snapshot plus the total offset rather than adding
            // each step's movement.
            settings_.print_layout[i].x = dragOrigin_.print_layout[i].x + dx;
            settings_.print_layout[i].y = dragOrigin_.print_layout[i].y + dy;
            moved = true;
        }
        for (int i : qrcodes_) {
            if (i >= settings_.print_QR_codes.size() || i >= dragOrigin_.print_QR_codes.size()) continue;
            settings_.print_QR_codes[i].x = dragOrigin_.print_QR_codes[i].x + dx;
            settings_.print_QR_codes[i].y = dragOrigin_.print_QR_codes[i].y + dy;
            moved = true;
        }
        if (moved) Redraw();
        return;
    }

    // The remaining modes resize or rotate the single selection.
    CPrintLayoutObject* o = SingleSelected();
    if (!o) return;
    const Geometry& g0 = dragStart_;
    // The pointer is read in the frame of the geometry at the press, so the frame does not move as
    // the object changes under it.
    const QPointF Lf = ToObjectFrame(g0.x, g0.y, g0.angle, p);
    const QPoint L(qRound(Lf.x()), qRound(Lf.y()));
    const QPoint D = mouseDownLocal_;

    if (dragMode_ >= DragTopLeft && dragMode_ <= DragBottomRight) {
        const int hw0 = int(g0.w / 2), hh0 = int(g0.h / 2);
        QPoint F;
        bool apply = false;
        switch (dragMode_) {
        // F is the corner opposite the dragged one, which stays in place; each case's condition
        // limits the pointer positions that resize at all.
        case DragTopLeft: F = QPoint(hw0, hh0), apply = L.x() < hw0 && L.y() < hh0; break;
        case DragTopRight: F = QPoint(-hw0, hh0), apply = L.x() > 0 && L.y() < hh0; break;
        case DragBottomLeft: F = QPoint(hw0, -hh0), apply = L.x() < hw0 && L.y() > 0; break;
        default: F = QPoint(-hw0, -hh0), apply = L.x() > 0 && L.y() > 0; break;
        }
        if (!apply) return;
        const QPoint v = F - D;
        const qint64 vv = qint64(v.x()) * v.x() + qint64(v.y()) * v.y();
        if (vv == 0) return;  // the press lay on the fixed corner: no direction to scale along
        const QPoint fl = F - L;
        // t is the scale factor: the projection of the pointer's offset from the fixed corner onto
        // the press's offset from it. With w 200 and h 100 dragged by the bottom-right corner, F
        // is (-100, -50), a press on the corner (100, 50) gives v (-200, -100) and vv 50000; the
        // pointer at (150, 75) gives fl (-250, -125), so t = 62500 / 50000 = 1.25, making the
        // object 250 by 125.
        const double t = double(qint64(fl.x()) * v.x() + qint64(fl.y()) * v.y()) / double(vv);
        const double nw = t * g0.w, nh = t * g0.h;
        // Neither side may drop to 25 or below; such a move is ignored and the object keeps its
        // last size.
        if (!(nw > 25 && nh > 25)) return;
        const double sx = F.x() < 0 ? -1 : 1, sy = F.y() < 0 ? -1 : 1;
        // The shift of the centre in the object's frame that keeps the fixed corner in place. In
        // the example above, sx and sy are -1, so cx = int(25) = 25 and cy = int(12.5) = 12, which
        // puts the fixed corner at (-100, -50.5) from the old centre.
        const double cx = double(int(sx * (g0.w - nw) / 2)), cy = double(int(sy * (g0.h - nh) / 2));
        const double a = g0.angle * kPi / 180;
        o->w = nw;
        o->h = nh;
        // The shift is rotated by the object's angle back into page axes before it is added to the
        // centre at the press.
        o->x = qRound(cx * std::cos(a) - cy * std::sin(a) + g0.x);
        o->y = qRound(cx * std::sin(a) + cy * std::cos(a) + g0.y);
        Redraw();
        return;
    }

    if (dragMode_ == DragRotate) {
        // Both vectors run from the object's centre; a zero length has no direction, so the move
        // is ignored.
        const double dl = std::hypot(double(D.x()), double(D.y())), ll = std::hypot(double(L.x()), double(L.y()));
        if (dl == 0 || ll == 0) return;  // on the centre the pointer gives no direction
        const double a0 = std::acos(std::clamp(D.x() / dl, -1.0, 1.0)) * 180 / kPi;
        const double a1 = std::acos(std::clamp(L.x() / ll, -1.0, 1.0)) * 180 / kPi;
        // acos gives only 0..180 degrees, so the side of the local x axis the pointer is on picks
        // the sign. Pressing the handle at (75, 0) gives a0 0; moving to (0, 50) gives a1 90 and a
        // new angle of the start angle plus 90.
        double angle = L.y() < 0 ? g0.angle + a0 - a1 : g0.angle - a0 + a1;
        while (angle < 0) angle += 360;
        while (angle > 360) angle -= 360;
        // Shift snaps to the nearest 15 degrees: 37 becomes floor(44.5 / 15) * 15 = 30, and 38
        // becomes 45.
        if (keys & Qt::ShiftModifier) angle = std::floor((angle + 7.5) / 15) * 15;
        o->angle = angle;
        Redraw();
    }
}

void PrintLayoutEditor::LButtonUp() {
    // A release with no drag changes nothing; after a drag, the final position is recorded as a
    // single undo step, since MouseMove only repaints.
    if (dragMode_ == DragNone) return;
    dragMode_ = DragNone;
    RecordUndoState();
}

LayoutCursor PrintLayoutEditor::Cursor() const {
    // While the context menu is open the plain cursor is shown, whatever is under the pointer.
    if (menuOpen_) return LayoutCursor::Default;
    if (dragMode_ == DragMove) return LayoutCursor::Hand;
    if (dragMode_ >= DragTopLeft) return LayoutCursor::SizeAll;
    // With no drag and something selected, the hover cursor chosen by the last MouseMove is used.
    if (dragMode_ == DragNone && (!photos_.isEmpty() || !qrcodes_.isEmpty() || !captions_.isEmpty())) return current_;
    return LayoutCursor::Default;
}

// ---- Context menu ----------------------------------------------------------------------

QPointF PrintLayoutEditor::RightClickPrint() const { return ClientToPrint(rightClick_); }

QList<LayoutMenuItem> PrintLayoutEditor::RButtonUp(const QPoint& client) {
    using namespace layoutcmd;
    const QPointF p = ClientToPrint(client);
    // The right-click targets are reset; Align and the menu depend on which of them gets set
    // below.
    rightPhoto_ = rightQR_ = rightCaption_ = -1;
    captions_.clear();
    qrcodes_.clear();
    photosUnder_.clear();

    // Only the first caption under the pointer is taken; when one is hit, no QR code or photo is
    // looked at.
    for (int i = 0; i < settings_.print_captions.size(); ++i)
        if (CaptionHit(i, p)) {
            captions_.add(i);
            rightCaption_ = i;
            break;
        }
    if (captions_.isEmpty()) {
        const int q = HitTestQRCode(client);
        if (q >= 0) {
            qrcodes_.add(q);
            rightQR_ = q;
        } else {
            // Collects every photo under the pointer, front to back. If any of them is already
            // selected, the existing selection stays, and rightPhoto_ ends on the last one
            // scanned, the rearmost selected photo under the pointer.
            for (int i = int(settings_.print_layout.size()) - 1; i >= 0; --i) {
                if (!Inside(settings_.print_layout[i], p)) continue;
                photosUnder_.append(i);
                if (photos_.contains(i)) rightPhoto_ = i;
            }
            // No selected photo was under the pointer: only the frontmost photo under it becomes
            // the selection, or none.
            if (rightPhoto_ < 0) {
                photos_.clear();
                if (!photosUnder_.isEmpty()) {
                    photos_.add(photosUnder_.front());
                    rightPhoto_ = photosUnder_.front();
                }
            }
        }
    }
    // A right click on a caption or QR code, or on empty page, leaves no photo selected.
    if (rightPhoto_ < 0) photos_.clear();
    // The new selection becomes an undo step before the menu opens.
    RecordUndoState();
    Redraw();
    // Cursor shows the plain arrow until Command runs.
    menuOpen_ = true;
    // Kept so AddPhoto, AddLogo and the caption and QR code commands place new items where the
    // menu was opened.
    rightClick_ = client;

    QList<LayoutMenuItem> menu;
    const LayoutMenuItem sep;
    auto add = [&](int id, const QString& text) { menu.append(LayoutMenuItem{id, text, false, {}}); };
    // The menu follows the selection: one photo, several photos, a caption, a QR code, or nothing,
    // which gives the Add entries.
    if (photos_.count() == 1) {
        const int sel = photos_.first();
        const bool logo = sel < settings_.print_layout.size() && !settings_.print_layout[sel].name.isEmpty();
        add(EditPhoto, logo ? QStringLiteral("Edit logo position and effects...")
                            : QStringLiteral("Edit photo position and effects..."));
        menu.append(sep);
        add(CenterHorizontally, QStringLiteral("Center horizontally"));
        add(CenterVertically, QStringLiteral("Center vertically"));
        menu.append(sep);
        add(MoveBack, QStringLiteral("Move back"));
        add(MoveForward, QStringLiteral("Move forward"));
        add(MoveToBack, QStringLiteral("Move to back"));
        add(MoveToFront, QStringLiteral("Move to front"));
        menu.append(sep);
        // When photos overlap at the click, a submenu lists up to 30 of them so a photo behind
        // another can be picked.
        if (photosUnder_.size() > 1) {
            LayoutMenuItem sub{0, QStringLiteral("Selected"), false, {}};
            for (int k = 0; k < photosUnder_.size() && k < 30; ++k) {
                const CPhoto& ph = settings_.print_layout[photosUnder_[k]];
                const QString text = ph.name.isEmpty() ? QStringLiteral("%1: photo %2").arg(k + 1).arg(ph.number + 1)
                                                       : QStringLiteral("%1: ").arg(k + 1) + ph.name;
                // An entry is checked when its photo is selected; its id is Selected1 plus its
                // place in photosUnder_.
                sub.submenu.append(LayoutMenuItem{Selected1 + k, text, photos_.contains(photosUnder_[k]), {}});
            }
            menu.append(sub);
            menu.append(sep);
        }
        add(DeletePhoto, QStringLiteral("Delete photo"));
    } else if (photos_.count() >= 2) {
        add(MakeSameSize, QStringLiteral("Make same size and angle"));
        menu.append(sep);
        add(LeftAlign, QStringLiteral("Left align"));
        add(RightAlign, QStringLiteral("Right align"));
        add(TopAlign, QStringLiteral("Top align"));
        add(BottomAlign, QStringLiteral("Bottom align"));
        menu.append(sep);
        add(HorizontalCenterAlign, QStringLiteral("Horizontal center align"));
        add(VerticalCenterAlign, QStringLiteral("Vertical center align"));
    } else if (!captions_.isEmpty()) {
        add(EditCaption, QStringLiteral("Edit caption..."));
        add(DeleteCaption, QStringLiteral("Delete caption"));
    } else if (!qrcodes_.isEmpty()) {
        add(EditQRCode, QStringLiteral("Edit QR code..."));
        menu.append(sep);
        add(CenterHorizontally, QStringLiteral("Center horizontally"));
        add(CenterVertically, QStringLiteral("Center vertically"));
        menu.append(sep);
        add(DeleteQRCode, QStringLiteral("Delete QR code"));
    } else {
        add(AddCaption, QStringLiteral("Add caption"));
        add(AddQRCode, QStringLiteral("Add QR code"));
        menu.append(sep);
        // At most ten Add photo entries, and none for a negative count.
        const int photos = std::clamp(settings_.numberOfPhotos, 0, 10);
        for (int n = 0; n < photos; ++n)
            add(n < 9 ? AddPhoto1 + n : AddPhoto10, QStringLiteral("Add photo %1").arg(n + 1));
        logoFiles_.clear();
        if (!screenFolder_.isEmpty()) {
            QDir dir(screenFolder_);
            CSortStringArray names;
            // PNG and JPEG logos are listed together and sorted, so the menu and the ids in
            // kAddLogoCommands refer to the same order.
            names << dir.entryList({QStringLiteral("logo*.png")}, QDir::Files);
            names << dir.entryList({QStringLiteral("logo*.jpg")}, QDir::Files);
            names.Sort();
            logoFiles_ = names;
        }
        // Only the first five files get menu entries, matching the five ids in kAddLogoCommands.
        for (int k = 0; k < logoFiles_.size() && k < 5; ++k)
            add(kAddLogoCommands[k], QStringLiteral("Add ") + logoFiles_[k]);
    }
    return menu;
}

// ---- Commands --------------------------------------------------------------------------

void PrintLayoutEditor::AddPhoto(int number) {
    CPhoto p;
    // The zero-based photo number; the menu's "Add photo 3" gives 2.
    p.number = number;
    const QPointF c = RightClickPrint();
    p.x = c.x();
    p.y = c.y();
    // The new slot is half the largest rectangle of the camera shape that fits the page, centred
    // on the right-click point.
    const QSizeF size = NewPhotoSlotSize(settings_.aspectRatio, settings_.landscape, settings_.printSize.w,
                                         settings_.printSize.h);
    p.w = size.width();
    p.h = size.height();
    settings_.print_layout.append(p);
    SelectOnlyNew(photos_, int(settings_.print_layout.size()) - 1);
}

bool PrintLayoutEditor::AddLogo(const QString& name, bool centre) {
    const QImage* image = CachedImage(name);
    if (!image) {
        showMessage(parent_, EditorTitle(), QStringLiteral("Error loading logo: ") + name);
        return false;
    }
    const double W = settings_.printSize.w, H = settings_.printSize.h;
    const double iw = image->width(), ih = image->height();
    CPhoto p;
    p.name = name;
    if (centre) {
        p.x = W / 2;
        p.y = H / 2;
    } else {
        const QPointF c = RightClickPrint();
        p.x = c.x();
        p.y = c.y();
    }
    // A logo smaller than the page on both sides keeps its pixel size; otherwise it is made half
    // the page wide with its shape kept, and capped at half the page height. On 1800x1200, a
    // 3000x2000 image becomes 900x600; a 1000x3000 one first gets 900x2700, then 200x600.
    if (iw < W && ih < H) {
        p.w = iw;
        p.h = ih;
    } else {
        p.w = W / 2;
        p.h = ih * p.w / iw;
        if (p.h > H / 2) {
            p.h = H / 2;
            p.w = iw * p.h / ih;
        }
    }
    settings_.print_layout.append(p);
    SelectOnlyNew(photos_, int(settings_.print_layout.size()) - 1);
    return true;
}

void PrintLayoutEditor::Reorder(int id) {
    if (photos_.count() != 1) return;
    CPhotoArray& a = settings_.print_layout;
    // Only a single selected photo can be reordered, and a stale index does nothing.
    const int i = photos_.first(), n = int(a.size());
    if (i < 0 || i >= n) return;
    // Follows the photo to its new place so the selection stays on it; at either end of the list
    // nothing moves.
    int to = i;
    switch (id) {
    case layoutcmd::MoveBack:
        // Moving back swaps with the previous entry; entries earlier in the list sit behind later
        // ones.
        if (i > 0) a.swapItemsAt(i, i - 1), to = i - 1;
        break;
    case layoutcmd::MoveForward:
        if (i < n - 1) a.swapItemsAt(i, i + 1), to = i + 1;
        break;
    case layoutcmd::MoveToBack:
        if (i > 0) a.move(i, 0), to = 0;
        break;
    case layoutcmd::MoveToFront:
        if (i < n - 1) a.move(i, n - 1), to = n - 1;
        break;
    }
    // Changed is called even when nothing moved, but RecordUndoState then adds no step.
    photos_.clear();
    photos_.add(to);
    // An ordering change is a step of its own, so Undo takes back only it.
    Changed();
}

void PrintLayoutEditor::Align(int id) {
    CPhotoArray& a = settings_.print_layout;
    // The reference is the photo under the right click; it is itself in photos_, and it is left
    // where it was because every rule compares it with itself.
    if (rightPhoto_ < 0 || rightPhoto_ >= a.size()) return;
    const CPhoto ref = a[rightPhoto_];
    const QSizeF rh = RotatedHalfSize(ref);
    for (int i : photos_) {
        if (i < 0 || i >= a.size()) continue;
        CPhoto& s = a[i];
        const QSizeF sh = RotatedHalfSize(s);
        switch (id) {
        // Vertical center align puts all centres on one vertical line by copying x; the horizontal
        // variant copies y.
        case layoutcmd::VerticalCenterAlign: s.x = ref.x; break;
        case layoutcmd::HorizontalCenterAlign: s.y = ref.y; break;
        case layoutcmd::MakeSameSize:
            s.w = ref.w;
            s.h = ref.h;
            s.angle = ref.angle;
            break;
        // Edges are those of the rotated bounding boxes. With the reference at x 500 and half
        // width 100, its left edge is 400; a photo of half width 50 moves to x 450.
        case layoutcmd::LeftAlign: s.x = ref.x - rh.width() + sh.width(); break;
        case layoutcmd::RightAlign: s.x = ref.x + rh.width() - sh.width(); break;
        case layoutcmd::TopAlign: s.y = ref.y - rh.height() + sh.height(); break;
        case layoutcmd::BottomAlign: s.y = ref.y + rh.height() - sh.height(); break;
        }
    }
    Changed();
}

void PrintLayoutEditor::EditPhotoCommand() {
    if (photos_.count() != 1) return;
    const int i = photos_.first();
    if (i < 0 || i >= settings_.print_layout.size()) return;
    CPhotoPosEffectsDialog dlg(parent_, settings_.print_layout[i]);
    if (RunModal(dlg) != QDialog::Accepted) return;
    CPhoto edited = dlg.photo();
    // Underscores and spaces are trimmed from both ends of the suffix before the edit is stored.
    edited.suffix = trimmedSuffix(edited.suffix);
    settings_.print_layout[i].Copy(edited);
    Changed();
}

void PrintLayoutEditor::EditCaptionCommand() {
    const int i = captions_.first();
    if (i < 0 || i >= settings_.print_captions.size()) return;
    CCaption copy = settings_.print_captions[i];
    // The dialog starts with the position clamped onto the page, but the stored caption changes
    // only if the dialog is accepted.
    copy.x = int(clampCaption(copy.x, settings_.printSize.w - 10));
    copy.y = int(clampCaption(copy.y, settings_.printSize.h - 10));
    CEditCaptionDlg dlg(parent_, copy);
    if (RunModal(dlg) != QDialog::Accepted) return;
    settings_.print_captions[i].Copy(dlg.caption());
    Changed();
}

void PrintLayoutEditor::EditQRCodeCommand() {
    const int i = qrcodes_.first();
    if (i < 0 || i >= settings_.print_QR_codes.size()) return;
    CEditQRCodeDialog dlg(parent_, settings_.print_QR_codes[i]);
    if (RunModal(dlg) != QDialog::Accepted) return;
    const CQRCode& e = dlg.code();
    CQRCode& q = settings_.print_QR_codes[i];
    // QR codes stay square, with a side of at least 25 units, whatever width the dialog returns.
    q.w = q.h = std::max(e.w, 25.0);
    q.x = e.x;
    q.y = e.y;
    q.angle = e.angle;
    q.text = e.text;
    // The text is kept as the default for the next QR code added.
    qrCaption = e.text;
    Changed();
}

void PrintLayoutEditor::Command(int id) {
    using namespace layoutcmd;
    // Reset first, so every command, even one that is ignored, gives back the normal cursor.
    menuOpen_ = false;
    // Ids AddPhoto1 to AddPhoto1 + 8 are photos 0 to 8; AddPhoto10 is photo 9.
    if (id >= AddPhoto1 && id <= AddPhoto1 + 8) return AddPhoto(id - AddPhoto1);
    if (id == AddPhoto10) return AddPhoto(9);
    // Picking from the overlap submenu selects that photo alone; it only repaints, so no undo step
    // is recorded until the next change.
    if (id >= Selected1 && id < Selected1 + 30) {
        const int k = id - Selected1;
        if (k < photosUnder_.size()) {
            photos_.clear();
            photos_.add(photosUnder_[k]);
            Redraw();
        }
        return;
    }
    // A logo id whose file is no longer in logoFiles_ is consumed and does nothing.
    for (int k = 0; k < 5; ++k)
        if (id == kAddLogoCommands[k]) {
            if (k < logoFiles_.size()) AddLogo(logoFiles_[k], false);
            return;
        }
    switch (id) {
    case DeletePhoto:
        // Delete acts only on a single selected photo whose index is still in range.
        if (photos_.count() == 1 && photos_.first() < settings_.print_layout.size()) {
            settings_.print_layout.removeAt(photos_.first());
            current_ = LayoutCursor::Arrow;
            photos_.clear();
            Changed();
        }
        break;
    case EditPhoto: EditPhotoCommand(); break;
    case CenterHorizontally:
    case CenterVertically: {
        CPrintLayoutObject* o = nullptr;
        // A single selected photo is centred if there is one, otherwise a single selected QR code.
        if (photos_.count() == 1 && photos_.first() < settings_.print_layout.size())
            o = &settings_.print_layout[photos_.first()];
        else if (qrcodes_.count() == 1 && qrcodes_.first() < settings_.print_QR_codes.size())
            o = &settings_.print_QR_codes[qrcodes_.first()];
        if (!o) break;
        if (id == CenterHorizontally) o->x = settings_.printSize.w / 2;
        else o->y = settings_.printSize.h / 2;
        Changed();
        break;
    }
    case MoveBack:
    case MoveForward:
    case MoveToBack:
    case MoveToFront: Reorder(id); break;
    case VerticalCenterAlign:
    case HorizontalCenterAlign:
    case MakeSameSize:
    case LeftAlign:
    case RightAlign:
    case TopAlign:
    case BottomAlign: Align(id); break;
    case AddCaption: {
        CCaption c;
        const QPointF p = RightClickPrint();
        c.x = int(p.x());
        c.y = int(p.y());
        // The default text counts from 1: with two captions on the page, the new one reads
        // "Caption 3".
        c.text = QStringLiteral("Caption %1").arg(settings_.print_captions.size() + 1);
        settings_.print_captions.append(c);
        SelectOnlyNew(captions_, int(settings_.print_captions.size()) - 1);
        break;
    }
    case EditCaption: EditCaptionCommand(); break;
    case DeleteCaption:
        if (removeFirstSelected(settings_.print_captions, captions_)) {
            // Caption boxes are stored by index, and deleting shifts the indices, so every stored
            // box is dropped.
            measures_.captionBoxes.clear();
            Changed();
        }
        break;
    case AddQRCode: {
        CQRCode q;
        const QPointF p = RightClickPrint();
        q.x = p.x();
        q.y = p.y();
        // New codes are square, a quarter of the shorter page side: 300 on an 1800x1200 page.
        q.w = q.h = std::min(settings_.printSize.w, settings_.printSize.h) / 4;
        q.text = qrCaption;
        settings_.print_QR_codes.append(q);
        SelectOnlyNew(qrcodes_, int(settings_.print_QR_codes.size()) - 1);
        break;
    }
    case EditQRCode: EditQRCodeCommand(); break;
    case DeleteQRCode:
        if (removeFirstSelected(settings_.print_QR_codes, qrcodes_)) Changed();
        break;
    default: break;
    }
}

// ---- Page setup ------------------------------------------------------------------------

void PrintLayoutEditor::UpdatePageSize() {
    // Takes the sizes the dialog wrote into printWidth and printHeight; a new canvas is made each
    // time, and the page images are read again.
    settings_.printSize = CGSize(printWidth, printHeight);
    canvas_ = QImage(int(printWidth), int(printHeight), QImage::Format_RGB32);
    SetLayoutDpi(canvas_);
    LoadPageImages();
    // Recorded directly rather than through Changed, because the controls are refreshed before the
    // repaint.
    RecordUndoState();
    if (onControlsChanged) onControlsChanged();
    Redraw();
}

void PrintLayoutEditor::SetPhotoAspectRatio() {
    // Every entry of print_layout is refitted, logos as well as photo slots, each by shrinking one
    // side.
    for (CPhoto& p : settings_.print_layout) FitPhotoToAspect(p, settings_.aspectRatio, settings_.landscape);
    Changed();
}

void PrintLayoutEditor::ChooseBackgroundColor() {
    // A cancelled colour choice leaves the colour and the undo list alone.
    const std::optional<QColor> c = ChooseColor(parent_, ToQColor(settings_.printBackgroundColor));
    if (c) SetBackgroundColor(*c);
}

void PrintLayoutEditor::SetBackgroundColor(const QColor& color) {
    CGColor& c = settings_.printBackgroundColor;
    FromQColor(color, c.red, c.green, c.blue);
    // The page colour is always stored fully opaque, whatever alpha the chosen colour had.
    c.alpha = 1.0;
    // The controls are refreshed before the undo step is recorded and the page repainted.
    if (onControlsChanged) onControlsChanged();
    Changed();
}

// Records the current settings as a step and repaints; the function changes no setting itself.
void PrintLayoutEditor::CropWhenSharingChanged() { Changed(); }

void PrintLayoutEditor::EditSharingCrop() {
    CSharingCropDialog dlg(parent_, settings_.printCropWhenSharingRect, settings_.printSize.w, settings_.printSize.h);
    if (RunModal(dlg) != QDialog::Accepted) return;
    // An accepted dialog with the same rectangle adds no step.
    if (dlg.rect() == settings_.printCropWhenSharingRect) return;
    settings_.printCropWhenSharingRect = dlg.rect();
    Changed();
}

// ---- Files of the screen folder ----------------------------------------------------------

namespace {
// Copies source to target through a temporary file, so that a failed copy leaves the target as
// it was and a file copied onto itself stays whole.
bool copyImageFile(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = in.readAll();
    // A read error stops the copy before anything is written to the target.
    if (in.error() != QFileDevice::NoError) return false;
    return writeFileAtomically(target, data);
}

bool sameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    // A missing file has no canonical path, so a pair in which either file does not exist is never
    // the same.
    return !ca.isEmpty() && ca == cb;
}

QString chooseImage(QWidget* parent, const QString& title, const QString& filter) {
    FileDialogRequest r;
    r.mode = FileDialogRequest::Mode::Open;
    r.title = title;
    r.filter = filter;
    r.folder = lastImageFolder;
    const QString path = ChooseFile(parent, r);
    // The folder is remembered so the next image dialog opens where this one ended.
    if (!path.isEmpty()) lastImageFolder = QFileInfo(path).absolutePath();
    return path;
}

bool askOverwrite(QWidget* parent, const QString& target) {
    return showMessage(parent, EditorTitle(), target + QStringLiteral(" exists.\n\nDo you want to overwrite it?"),
                       MbIcon::Question, MbButtons::YesNo) == MbAnswer::Yes;
}
}  // namespace

bool PrintLayoutEditor::ImportIntoScreenFolder(const QString& source, const QString& name) {
    const QString target = ScreenFilePath(settings_, name);
    // A screen folder path that cannot be built is reported with the bare file name, since there
    // is no full target to show.
    if (target.isEmpty()) {
        showMessage(parent_, EditorTitle(), QStringLiteral("Error copying ") + source + QStringLiteral("\nto ") + name);
        return false;
    }
    if (sameFile(source, target)) return true;  // already in place: nothing to copy, nothing to lose
    // An existing target is replaced only after the user agrees; refusing ends the import with
    // false.
    if (QFileInfo::exists(target) && !askOverwrite(parent_, target)) return false;
    if (!copyImageFile(source, target)) {
        showMessage(parent_, EditorTitle(), QStringLiteral("Error copying ") + source + QStringLiteral("\nto ") + target);
        return false;
    }
    return true;
}

bool PrintLayoutEditor::ImportPageImage(bool overlay) {
    const QString source =
        overlay ? chooseImage(parent_, QStringLiteral("Select PNG overlay image"), QStringLiteral("PNG files (*.png)"))
                : chooseImage(parent_, QStringLiteral("Select JPEG background image"),
                              QStringLiteral("JPEG files (*.jpg)"));
    if (source.isEmpty()) return false;
    if (!ImportIntoScreenFolder(source, overlay ? QStringLiteral("overlay.png") : QStringLiteral("background.jpg")))
        return false;
    // The page images are not part of the undo state, so an import is shown at once and cannot be
    // undone.
    LoadPageImages();
    Redraw();
    return true;
}

bool PrintLayoutEditor::DeletePageImage(bool overlay) {
    const QString name = overlay ? QStringLiteral("overlay.png") : QStringLiteral("background.jpg");
    const QString target = ScreenFilePath(settings_, name);
    if (target.isEmpty() || !QFileInfo::exists(target)) return false;
    const QString question = QStringLiteral("Are you sure you want to delete the %1 image?\n\nThis will permanently "
                                            "delete the file:\n%2\nand cannot be undone.")
                                 .arg(name, target);
    if (showMessage(parent_, EditorTitle(), question, MbIcon::Question, MbButtons::YesNo) != MbAnswer::Yes) return false;
    // The image in memory is cleared before the file is removed; the reload below then shows
    // whatever file is still there.
    if (overlay) overlay_ = QImage();
    else background_ = QImage();
    // The outcome is reported and returned, but the page is reloaded and repainted either way.
    const bool removed = QFile::remove(target);
    if (!removed) showMessage(parent_, EditorTitle(), QStringLiteral("Error deleting file"));
    LoadPageImages();
    Redraw();
    return removed;
}

bool PrintLayoutEditor::ImportLogo() {
    const QString source = chooseImage(parent_, QStringLiteral("Select photo or logo to import"),
                                       QStringLiteral("JPEG/PNG file (*.jpg *.png);;JPEG file (*.jpg);;PNG file (*.png)"));
    if (source.isEmpty()) return false;
    QString name = QFileInfo(source).fileName();
    // Names not starting with "logo", in any case, get "logo_" put in front, so the logo listing
    // in RButtonUp finds them: "Crest.png" becomes "logo_Crest.png".
    if (!name.left(4).startsWith(QLatin1String("logo"), Qt::CaseInsensitive)) name = QStringLiteral("logo_") + name;
    if (!ImportIntoScreenFolder(source, name)) return false;
    // The file may have replaced one shown before: read it again.
    images_.remove(name);
    // The imported logo is placed at the page centre, since no right click gives a position here.
    return AddLogo(name, true);
}

}  // namespace tamsel
