// PrintLayoutEditor: the context menu, its commands and the page setup.
#include "editor/layoutcore/PrintLayoutEditor.h"

#include "common/Helpers.h"

#include <QDir>
#include <algorithm>

namespace tamsel::editor {

namespace {
// Removes the first selected item of a list and empties the selection, so no item that moves
// into the place shows as chosen.
template <class List>
bool removeFirstSelected(List& list, CSelectedItems& selection) {
    // Any index outside the list, negative included, leaves the list and the selection untouched
    // and returns false, so callers run Changed() only after a real removal.
    const int i = selection.first();
    if (i < 0 || i >= list.size()) return false;
    list.removeAt(i);
    selection.clear();
    return true;
}

double clampCaption(double v, double high) { return v < 1 ? 0 : (v > high ? high : v); }

// Strips underscores and whitespace from both ends but keeps them inside, so "__a b_ " becomes "a
// b".
QString trimmedSuffix(QString s) {
    auto junk = [](QChar c) { return c == QLatin1Char('_') || c.isSpace(); };
    while (!s.isEmpty() && junk(s.front())) s.remove(0, 1);
    while (!s.isEmpty() && junk(s.back())) s.chop(1);
    return s;
}
}  // namespace

// ---- Context menu ----------------------------------------------------------------------

QPointF PrintLayoutEditor::RightClickPrint() const { return ClientToPrint(rightClick_); }

// Selection comes first because the menu is chosen from what it leaves. The click point is kept
// for the add commands, which place new items at RightClickPrint(). menuOpen_ makes Cursor()
// return Default until Command() runs.
QList<LayoutMenuItem> PrintLayoutEditor::RButtonUp(const QPoint& client) {
    SelectRightClicked(client);
    RecordUndoState();
    Redraw();
    menuOpen_ = true;
    rightClick_ = client;
    // A right click on one slot of a multi-selection keeps that selection, so the alignment menu
    // appears with rightPhoto_ as its reference. Captions and QR codes empty photos_, so they
    // reach their own menus.
    if (photos_.count() == 1) return SinglePhotoMenu();
    if (photos_.count() >= 2) return PhotosMenu();
    if (!captions_.isEmpty()) return CaptionMenu();
    if (!qrcodes_.isEmpty()) return QRCodeMenu();
    return EmptyPlaceMenu();
}

// What the right click chooses, first found first: a caption, a QR code, or the photo slots
// under it (the selected one among them, else the topmost).
void PrintLayoutEditor::SelectRightClicked(const QPoint& client) {
    const QPointF p = ClientToPrint(client);
    // Caption and QR selections are rebuilt from scratch, but photos_ is kept until it is known
    // whether the click landed on an already selected slot.
    rightPhoto_ = rightQR_ = rightCaption_ = -1;
    captions_.clear();
    qrcodes_.clear();
    photosUnder_.clear();
    // Captions are tested in list order and the first hit wins; a caption hit skips the QR and
    // slot tests.
    for (int i = 0; i < settings_.print_captions.size(); ++i)
        if (CaptionHit(i, p)) {
            captions_.add(i);
            rightCaption_ = i;
            break;
        }
    // HitTestQRCode gives the topmost code, or -1 when none is under the point or the preview has
    // no width.
    const int q = captions_.isEmpty() ? HitTestQRCode(client) : -1;
    if (q >= 0) {
        qrcodes_.add(q);
        rightQR_ = q;
    } else if (captions_.isEmpty()) {
        // Scanning from the end puts the topmost slot first in photosUnder_. Each selected slot
        // found overwrites rightPhoto_, so with slots 1 and 3 both selected and under the click,
        // rightPhoto_ ends as 1.
        for (int i = int(settings_.print_layout.size()) - 1; i >= 0; --i) {
            if (!Inside(settings_.print_layout[i], p)) continue;
            photosUnder_.append(i);
            if (photos_.contains(i)) rightPhoto_ = i;
        }
        // No selected slot lies under the click, so the selection is replaced by the topmost slot
        // there, or emptied when there is none.
        if (rightPhoto_ < 0) {
            photos_.clear();
            if (!photosUnder_.isEmpty()) {
                rightPhoto_ = photosUnder_.front();
                photos_.add(rightPhoto_);
            }
        }
    }
    // This also covers the caption and QR cases, so RButtonUp's photo tests cannot win over them.
    if (rightPhoto_ < 0) photos_.clear();
}

namespace {

// Items added here are unchecked and have no submenu.
void addItem(QList<LayoutMenuItem>& menu, int id, const QString& text) {
    menu.append(LayoutMenuItem{id, text, false, {}});
}

// A default-constructed item is what these menus use as a separator.
void addSeparator(QList<LayoutMenuItem>& menu) { menu.append(LayoutMenuItem()); }

// Shared by the single-slot and QR menus; separators on both sides set the group apart.
void addCentring(QList<LayoutMenuItem>& menu) {
    addSeparator(menu);
    addItem(menu, layoutcmd::CenterHorizontally, QStringLiteral("Center horizontally"));
    addItem(menu, layoutcmd::CenterVertically, QStringLiteral("Center vertically"));
    addSeparator(menu);
}

}  // namespace

// One photo slot: its dialog, placing, order, the choice among the slots under the click, delete.
QList<LayoutMenuItem> PrintLayoutEditor::SinglePhotoMenu() const {
    using namespace layoutcmd;
    QList<LayoutMenuItem> menu;
    const int sel = photos_.first();
    // A slot with a name holds a logo image; an unnamed slot holds a session photo.
    const bool logo = sel < settings_.print_layout.size() && !settings_.print_layout[sel].name.isEmpty();
    addItem(menu, EditPhoto,
            logo ? QStringLiteral("Edit logo position and effects...")
                 : QStringLiteral("Edit photo position and effects..."));
    addCentring(menu);
    addItem(menu, MoveBack, QStringLiteral("Move back"));
    addItem(menu, MoveForward, QStringLiteral("Move forward"));
    addItem(menu, MoveToBack, QStringLiteral("Move to back"));
    addItem(menu, MoveToFront, QStringLiteral("Move to front"));
    addSeparator(menu);
    // The "Selected" submenu lists the slots under the click, topmost first, and checks the
    // selected one. It is capped at 30 to match the Selected1 range that Command() accepts. An
    // unnamed slot with number 2 at k = 0 reads "1: photo 3".
    if (photosUnder_.size() > 1) {
        LayoutMenuItem sub{0, QStringLiteral("Selected"), false, {}};
        for (int k = 0; k < photosUnder_.size() && k < 30; ++k) {
            const CPhoto& ph = settings_.print_layout[photosUnder_[k]];
            const QString text = ph.name.isEmpty() ? QStringLiteral("%1: photo %2").arg(k + 1).arg(ph.number + 1)
                                                   : QStringLiteral("%1: ").arg(k + 1) + ph.name;
            sub.submenu.append(LayoutMenuItem{Selected1 + k, text, photos_.contains(photosUnder_[k]), {}});
        }
        menu.append(sub);
        addSeparator(menu);
    }
    addItem(menu, DeletePhoto, QStringLiteral("Delete photo"));
    return menu;
}

// Several photo slots: one size and the alignments.
QList<LayoutMenuItem> PrintLayoutEditor::PhotosMenu() const {
    using namespace layoutcmd;
    QList<LayoutMenuItem> menu;
    addItem(menu, MakeSameSize, QStringLiteral("Make same size and angle"));
    addSeparator(menu);
    addItem(menu, LeftAlign, QStringLiteral("Left align"));
    addItem(menu, RightAlign, QStringLiteral("Right align"));
    addItem(menu, TopAlign, QStringLiteral("Top align"));
    addItem(menu, BottomAlign, QStringLiteral("Bottom align"));
    addSeparator(menu);
    addItem(menu, HorizontalCenterAlign, QStringLiteral("Horizontal center align"));
    addItem(menu, VerticalCenterAlign, QStringLiteral("Vertical center align"));
    return menu;
}

QList<LayoutMenuItem> PrintLayoutEditor::CaptionMenu() const {
    QList<LayoutMenuItem> menu;
    addItem(menu, layoutcmd::EditCaption, QStringLiteral("Edit caption..."));
    addItem(menu, layoutcmd::DeleteCaption, QStringLiteral("Delete caption"));
    return menu;
}

QList<LayoutMenuItem> PrintLayoutEditor::QRCodeMenu() const {
    QList<LayoutMenuItem> menu;
    addItem(menu, layoutcmd::EditQRCode, QStringLiteral("Edit QR code..."));
    addCentring(menu);
    addItem(menu, layoutcmd::DeleteQRCode, QStringLiteral("Delete QR code"));
    return menu;
}

// An empty place: add a caption, a QR code, a slot for each photo of the session (at most ten)
// or one of the first five logos of the screens folder (found anew each time).
QList<LayoutMenuItem> PrintLayoutEditor::EmptyPlaceMenu() {
    using namespace layoutcmd;
    QList<LayoutMenuItem> menu;
    addItem(menu, AddCaption, QStringLiteral("Add caption"));
    addItem(menu, AddQRCode, QStringLiteral("Add QR code"));
    addSeparator(menu);
    // At most ten add-photo entries. The first nine use consecutive ids from AddPhoto1, and the
    // tenth uses AddPhoto10, which Command() maps back to index 9.
    const int photos = std::clamp(settings_.numberOfPhotos, 0, 10);
    for (int n = 0; n < photos; ++n)
        addItem(menu, n < 9 ? AddPhoto1 + n : AddPhoto10, QStringLiteral("Add photo %1").arg(n + 1));
    // Rebuilt each time the menu opens. Command() picks a logo by its position in this list, so
    // the list must stay as it was when the menu was built.
    logoFiles_.clear();
    if (!screenFolder_.isEmpty()) {
        QDir dir(screenFolder_);
        CSortStringArray names;
        // PNG and JPEG matches are merged and then sorted together, so only the first five names
        // in sorted order get menu items.
        names << dir.entryList({QStringLiteral("logo*.png")}, QDir::Files);
        names << dir.entryList({QStringLiteral("logo*.jpg")}, QDir::Files);
        names.Sort();
        logoFiles_ = names;
    }
    for (int k = 0; k < logoFiles_.size() && k < 5; ++k)
        addItem(menu, kAddLogoCommands[k], QStringLiteral("Add ") + logoFiles_[k]);
    return menu;
}

// ---- Commands --------------------------------------------------------------------------

void PrintLayoutEditor::AddPhoto(int number) {
    // number is zero-based. x and y are the slot's centre, as Inside() measures from them, so the
    // new slot is centred on the right-click point.
    CPhoto p;
    p.number = number;
    const QPointF c = RightClickPrint();
    p.x = c.x();
    p.y = c.y();
    const QSizeF size =
        NewPhotoSlotSize(settings_.aspectRatio, settings_.landscape, settings_.printSize.w, settings_.printSize.h);
    p.w = size.width();
    p.h = size.height();
    settings_.print_layout.append(p);
    // The new slot is last in the list, so it is drawn on top.
    SelectOnlyNew(photos_, int(settings_.print_layout.size()) - 1);
}

// centre picks the page centre, as ImportLogo uses; otherwise the logo goes to the right-click
// point. An image that fails to load adds nothing and returns false.
bool PrintLayoutEditor::AddLogo(const QString& name, bool centre) {
    const QImage* image = CachedImage(name);
    if (!image) {
        window_.Tell(QStringLiteral("Error loading logo: ") + name);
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
    // An image smaller than the page in both directions keeps its pixel size. Otherwise it is
    // scaled to half the page width; if that makes it taller than half the page, it is scaled to
    // half the page height instead. On an 1800x1200 page a 2000x2000 image gets 900x900 first,
    // then 600x600.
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

// List order is drawing order: index 0 is drawn at the back and the last index at the front. The
// selection follows the moved slot; with n = 4 and i = 1, MoveToFront moves it to index 3 and
// selects 3.
void PrintLayoutEditor::Reorder(int id) {
    if (photos_.count() != 1) return;
    CPhotoArray& a = settings_.print_layout;
    const int i = photos_.first(), n = int(a.size());
    if (i < 0 || i >= n) return;
    int to = i;
    switch (id) {
    case layoutcmd::MoveBack:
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
    photos_.clear();
    photos_.add(to);
    // An ordering change is a step of its own, so Undo takes back only it.
    Changed();
}

// The reference is the slot under the right click. It is copied before the loop because it is
// usually in photos_ too and is written through s.
void PrintLayoutEditor::Align(int id) {
    CPhotoArray& a = settings_.print_layout;
    if (rightPhoto_ < 0 || rightPhoto_ >= a.size()) return;
    const CPhoto ref = a[rightPhoto_];
    // Half the width and height of the rotated outline's axis-aligned box, so edges align as they
    // look on the page. With ref.x 500 and a half width of 100, the left edge is 400, and a slot
    // of half width 50 gets x = 450.
    const QSizeF rh = RotatedHalfSize(ref);
    for (int i : photos_) {
        if (i < 0 || i >= a.size()) continue;
        CPhoto& s = a[i];
        const QSizeF sh = RotatedHalfSize(s);
        switch (id) {
        case layoutcmd::VerticalCenterAlign: s.x = ref.x; break;
        case layoutcmd::HorizontalCenterAlign: s.y = ref.y; break;
        case layoutcmd::MakeSameSize:
            s.w = ref.w;
            s.h = ref.h;
            s.angle = ref.angle;
            break;
        case layoutcmd::LeftAlign: s.x = ref.x - rh.width() + sh.width(); break;
        case layoutcmd::RightAlign: s.x = ref.x + rh.width() - sh.width(); break;
        case layoutcmd::TopAlign: s.y = ref.y - rh.height() + sh.height(); break;
        case layoutcmd::BottomAlign: s.y = ref.y + rh.height() - sh.height(); break;
        }
    }
    Changed();
}

// The dialog edits a copy, so a cancelled dialog leaves the slot unchanged; the suffix is trimmed
// of underscores and spaces before it is copied back.
void PrintLayoutEditor::EditPhotoCommand() {
    if (photos_.count() != 1) return;
    const int i = photos_.first();
    if (i < 0 || i >= settings_.print_layout.size()) return;
    CPhoto edited = settings_.print_layout[i];
    if (!window_.EditPhoto(edited)) return;
    edited.suffix = trimmedSuffix(edited.suffix);
    settings_.print_layout[i].Copy(edited);
    Changed();
}

// The position is pulled onto the page before the dialog shows it; with a page width of 1800, x =
// 1795 becomes 1790 and x = 0.5 becomes 0.
void PrintLayoutEditor::EditCaptionCommand() {
    const int i = captions_.first();
    if (i < 0 || i >= settings_.print_captions.size()) return;
    CCaption copy = settings_.print_captions[i];
    copy.x = int(clampCaption(copy.x, settings_.printSize.w - 10));
    copy.y = int(clampCaption(copy.y, settings_.printSize.h - 10));
    if (!window_.EditCaption(copy)) return;
    settings_.print_captions[i].Copy(copy);
    Changed();
}

// Only the edited width sets the size, applied to both sides with a minimum of 25, so a width of
// 10 gives a 25x25 code. The text also becomes the window's QR caption, which AddQRCode uses for
// new codes.
void PrintLayoutEditor::EditQRCodeCommand() {
    const int i = qrcodes_.first();
    if (i < 0 || i >= settings_.print_QR_codes.size()) return;
    CQRCode e = settings_.print_QR_codes[i];
    if (!window_.EditQRCode(e)) return;
    CQRCode& q = settings_.print_QR_codes[i];
    q.w = q.h = std::max(e.w, 25.0);
    q.x = e.x;
    q.y = e.y;
    q.angle = e.angle;
    q.text = e.text;
    window_.SetQRCaption(e.text);
    Changed();
}

void PrintLayoutEditor::Command(int id) {
    using namespace layoutcmd;
    // Cleared first so the cursor leaves Default whatever the command does.
    menuOpen_ = false;
    if (id >= AddPhoto1 && id <= AddPhoto1 + 8) return AddPhoto(id - AddPhoto1);
    if (id == AddPhoto10) return AddPhoto(9);
    if (id >= Selected1 && id < Selected1 + 30) {
        const int k = id - Selected1;
        if (k < photosUnder_.size()) {
            photos_.clear();
            photos_.add(photosUnder_[k]);
            Redraw();
        }
        return;
    }
    // Logo commands index the list built by the last EmptyPlaceMenu; a position beyond it does
    // nothing.
    for (int k = 0; k < 5; ++k)
        if (id == kAddLogoCommands[k]) {
            if (k < logoFiles_.size()) AddLogo(logoFiles_[k], false);
            return;
        }
    switch (id) {
    case DeletePhoto:
        // Only a single selected slot is deleted; the cursor goes back to the arrow because the
        // slot it pointed at is gone.
        if (photos_.count() == 1 && removeFirstSelected(settings_.print_layout, photos_)) {
            current_ = LayoutCursor::Arrow;
            Changed();
        }
        break;
    case EditPhoto: EditPhotoCommand(); break;
    case CenterHorizontally:
    case CenterVertically: {
        CPrintLayoutObject* o = nullptr;
        // A single selected slot wins over a single selected QR code; neither leaves nothing to
        // centre. Centring sets the object's centre, so a page 1800 wide gives x = 900.
        if (photos_.count() == 1 && photos_.first() < settings_.print_layout.size())
            o = &settings_.print_layout[photos_.first()];
        else if (qrcodes_.count() == 1 && qrcodes_.first() < settings_.print_QR_codes.size())
            o = &settings_.print_QR_codes[qrcodes_.first()];
        if (!o) break;
        if (id == CenterHorizontally)
            o->x = settings_.printSize.w / 2;
        else
            o->y = settings_.printSize.h / 2;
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
        // Numbered by the count before appending, so with two captions the new one reads "Caption
        // 3".
        c.text = QStringLiteral("Caption %1").arg(settings_.print_captions.size() + 1);
        settings_.print_captions.append(c);
        SelectOnlyNew(captions_, int(settings_.print_captions.size()) - 1);
        break;
    }
    case EditCaption: EditCaptionCommand(); break;
    case DeleteCaption:
        if (removeFirstSelected(settings_.print_captions, captions_)) {
            // Caption boxes are cached by position, which shifts after a removal, so they are
            // dropped.
            measures_.captionBoxes.clear();
            Changed();
        }
        break;
    case AddQRCode: {
        CQRCode q;
        const QPointF p = RightClickPrint();
        q.x = p.x();
        q.y = p.y();
        // A square with a side of a quarter of the shorter page side; an 1800x1200 page gives
        // 300x300.
        q.w = q.h = std::min(settings_.printSize.w, settings_.printSize.h) / 4;
        q.text = window_.QRCaption();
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
    // The canvas is reallocated at the new size before the page images are loaded again and a new
    // undo state is recorded.
    settings_.printSize = CGSize(printWidth, printHeight);
    canvas_ = QImage(int(printWidth), int(printHeight), QImage::Format_RGB32);
    SetLayoutDpi(canvas_);
    LoadPageImages();
    RecordUndoState();
    if (onControlsChanged) onControlsChanged();
    Redraw();
}

void PrintLayoutEditor::SetPhotoAspectRatio() {
    // Every slot, logos included, is refitted to the current aspect ratio and orientation.
    for (CPhoto& p : settings_.print_layout) FitPhotoToAspect(p, settings_.aspectRatio, settings_.landscape);
    Changed();
}

void PrintLayoutEditor::ChooseBackgroundColor() {
    const std::optional<QColor> c = window_.ChooseColor(ToQColor(settings_.printBackgroundColor));
    // A cancelled colour dialog gives no value and changes nothing.
    if (c) SetBackgroundColor(*c);
}

void PrintLayoutEditor::SetBackgroundColor(const QColor& color) {
    CGColor& c = settings_.printBackgroundColor;
    FromQColor(color, c.red, c.green, c.blue);
    // Alpha is forced to 1, so the background is always opaque whatever colour comes in.
    c.alpha = 1.0;
    if (onControlsChanged) onControlsChanged();
    Changed();
}

void PrintLayoutEditor::CropWhenSharingChanged() { Changed(); }

void PrintLayoutEditor::EditSharingCrop() {
    CGRect crop = settings_.printCropWhenSharingRect;
    if (!window_.EditSharingCrop(crop, settings_.printSize.w, settings_.printSize.h)) return;
    // An unchanged rectangle leaves the settings alone and makes no Changed() call.
    if (crop == settings_.printCropWhenSharingRect) return;
    settings_.printCropWhenSharingRect = crop;
    Changed();
}

}  // namespace tamsel::editor
