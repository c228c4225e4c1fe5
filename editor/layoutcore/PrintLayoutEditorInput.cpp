// PrintLayoutEditor: hit tests and the mouse editing on the preview (moving, sizing and
// turning the selected objects).
#include "editor/layoutcore/PrintLayoutEditor.h"

#include "editor/model/XmlHelpers.h"

#include <algorithm>
#include <cmath>

namespace tamsel::editor {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

QSizeF RotatedHalfSize(const CPrintLayoutObject& o) {
    const double a = o.angle * kPi / 180;
    return QSizeF((std::fabs(o.h * std::sin(a)) + std::fabs(o.w * std::cos(a))) / 2,
                  (std::fabs(o.h * std::cos(a)) + std::fabs(o.w * std::sin(a))) / 2);
}

QPointF ToObjectFrame(double x, double y, double angle, const QPointF& p) {
    const double a = -angle * kPi / 180;
    const double dx = p.x() - x, dy = p.y() - y;
    return QPointF(dx * std::cos(a) - dy * std::sin(a), dx * std::sin(a) + dy * std::cos(a));
}

// ---- Hit tests -------------------------------------------------------------------------

bool PrintLayoutEditor::Inside(const CPrintLayoutObject& o, const QPointF& p) {
    const QPointF l = ToObjectFrame(o.x, o.y, o.angle, p);
    return std::fabs(l.x()) <= o.w / 2 && std::fabs(l.y()) <= o.h / 2;
}

namespace {
// The topmost (last drawn) of the objects under a point of the page, -1 for none.
template <class Objects>
int topmostUnder(const Objects& objects, const QPointF& print) {
    for (int i = int(objects.size()) - 1; i >= 0; --i)
        if (PrintLayoutEditor::Inside(objects[i], print)) return i;
    return -1;
}
}  // namespace

int PrintLayoutEditor::HitTestPhoto(const QPoint& client) const {
    return preview_.width() <= 0 ? -1 : topmostUnder(settings_.print_layout, ClientToPrint(client));
}

int PrintLayoutEditor::HitTestQRCode(const QPoint& client) const {
    return preview_.width() <= 0 ? -1 : topmostUnder(settings_.print_QR_codes, ClientToPrint(client));
}

bool PrintLayoutEditor::CaptionHit(int index, const QPointF& p) {
    const CCaption& c = settings_.print_captions[index];
    const CaptionBox box = GetCaptionBox(index);
    QPointF l = ToObjectFrame(c.x, c.y, c.angle, p);
    l.rx() += AlignmentShift(c.alignment, box.w);
    return l.x() >= 0 && l.x() <= box.w && l.y() >= 0 && l.y() <= box.h;
}

const CPrintLayoutObject* PrintLayoutEditor::SingleSelected() const {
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
    return const_cast<CPrintLayoutObject*>(std::as_const(*this).SingleSelected());
}

int PrintLayoutEditor::HandleZone(const CPrintLayoutObject& o, const QPointF& L) const {
    const double hw = o.w / 2, hh = o.h / 2, r = HandleRadius();
    if (std::fabs(L.x() + hw) < r) {
        if (std::fabs(L.y() + hh) < r) return DragTopLeft;
        if (std::fabs(L.y() - hh) < r) return DragBottomLeft;
    } else if (std::fabs(L.x() - hw) < r) {
        if (std::fabs(L.y() + hh) < r) return DragTopRight;
        if (std::fabs(L.y() - hh) < r) return DragBottomRight;
    } else if (std::fabs(L.x() - 0.75 * hw) < r && std::fabs(L.y()) < r) {
        return DragRotate;
    }
    return std::fabs(L.x()) <= hw && std::fabs(L.y()) <= hh ? DragMove : DragNone;
}

// ---- Mouse -----------------------------------------------------------------------------

void PrintLayoutEditor::LButtonDown(const QPoint& client, Qt::KeyboardModifiers keys) {
    mouseDown_ = client;
    dragOrigin_ = settings_;
    const QPointF p = ClientToPrint(client);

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
    if (!captions_.isEmpty()) {
        captions_.clear();
        Redraw();
    }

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
        Changed();
        return;
    }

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
            dragStart_ = {o->x, o->y, o->w, o->h, o->angle};
            if (zone != DragMove) mouseDownLocal_ = QPoint(qRound(L.x()), qRound(L.y()));
            current_ = zone == DragMove     ? LayoutCursor::Hand
                       : zone == DragRotate ? LayoutCursor::Rotate
                                            : LayoutCursor::SizeAll;
            dragMode_ = zone;
            Changed();
            return;
        }
    }

    if (!preview_.contains(client)) return;

    const int q = HitTestQRCode(client), s = HitTestPhoto(client);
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
    Changed();
}

// The pointer's way since the press, in print pixels.
QPointF PrintLayoutEditor::PointerWay(const QPoint& client) const {
    const double pw = settings_.printSize.w, ph = settings_.printSize.h;
    const double dx = preview_.width() > 0 ? double(client.x() - mouseDown_.x()) * pw / preview_.width() : 0;
    const double dy = preview_.height() > 0 ? double(client.y() - mouseDown_.y()) * ph / preview_.height() : 0;
    return QPointF(dx, dy);
}

// A chosen caption lies under the point (each as it was at the press).
bool PrintLayoutEditor::ChosenCaptionAt(const QPointF& p) {
    for (int i : captions_) {
        if (i >= settings_.print_captions.size() || i >= dragOrigin_.print_captions.size()) continue;
        if (CaptionHit(i, p)) return true;
    }
    return false;
}

// The chosen captions moved from where they were at the press, in whole pixels, kept on the page.
void PrintLayoutEditor::MoveChosenCaptions(const QPointF& way) {
    const double pw = settings_.printSize.w, ph = settings_.printSize.h;
    for (int i : captions_) {
        if (i >= settings_.print_captions.size() || i >= dragOrigin_.print_captions.size()) continue;
        CCaption& c = settings_.print_captions[i];
        const CCaption& o = dragOrigin_.print_captions[i];
        c.x = int(std::clamp(double(TruncateToInt(o.x + way.x())), 0.0, std::max(0.0, pw - 10)));
        c.y = int(std::clamp(double(TruncateToInt(o.y + way.y())), 0.0, std::max(0.0, ph - 10)));
    }
}

// What a press at the point would do, with no button down: a handle of the one chosen object,
// or the object itself; with several chosen, any of them.
LayoutCursor PrintLayoutEditor::HoverCursor(const QPointF& p) const {
    const CPrintLayoutObject* o = SingleSelected();
    if (!o) {
        if (photos_.count() >= 2)
            for (int i : photos_)
                if (i < settings_.print_layout.size() && Inside(settings_.print_layout[i], p))
                    return LayoutCursor::Hand;
        return LayoutCursor::Arrow;
    }
    const QPointF L = ToObjectFrame(o->x, o->y, o->angle, p);
    const double hw = o->w / 2, hh = o->h / 2, r = HandleRadius();
    const bool nearX = std::fabs(L.x() - hw) < r || std::fabs(L.x() + hw) < r;
    const bool nearY = std::fabs(L.y() - hh) < r || std::fabs(L.y() + hh) < r;
    if (nearX && nearY) return LayoutCursor::SizeAll;
    if (std::fabs(L.x() - 0.75 * hw) < r && std::fabs(L.y()) < r) return LayoutCursor::Rotate;
    if (std::fabs(L.x()) <= hw && std::fabs(L.y()) <= hh) return LayoutCursor::Hand;
    return LayoutCursor::Arrow;
}

// The chosen slots and QR codes moved from where they were at the press; false when none is left.
bool PrintLayoutEditor::MoveChosenObjects(const QPointF& way) {
    bool moved = false;
    for (int i : photos_) {
        if (i >= settings_.print_layout.size() || i >= dragOrigin_.print_layout.size()) continue;
        settings_.print_layout[i].x = dragOrigin_.print_layout[i].x + way.x();
        settings_.print_layout[i].y = dragOrigin_.print_layout[i].y + way.y();
        moved = true;
    }
    for (int i : qrcodes_) {
        if (i >= settings_.print_QR_codes.size() || i >= dragOrigin_.print_QR_codes.size()) continue;
        settings_.print_QR_codes[i].x = dragOrigin_.print_QR_codes[i].x + way.x();
        settings_.print_QR_codes[i].y = dragOrigin_.print_QR_codes[i].y + way.y();
        moved = true;
    }
    return moved;
}

// An object of outline g0 resized by dragging a corner handle from the press D to L (both in
// g0's frame): the opposite corner stays and the shape is kept, scaled by how far L lies along
// the line from the fixed corner through D. Nothing while L is out of the handle's range, when
// the press lay on the fixed corner, or for 25 pixels or less.
std::optional<PrintLayoutEditor::Geometry> PrintLayoutEditor::ResizedByCorner(int corner, const Geometry& g0,
                                                                              const QPoint& L, const QPoint& D) {
    const int hw0 = int(g0.w / 2), hh0 = int(g0.h / 2);
    QPoint F;  // the fixed corner
    bool apply = false;
    switch (corner) {
    case DragTopLeft: F = QPoint(hw0, hh0), apply = L.x() < hw0 && L.y() < hh0; break;
    case DragTopRight: F = QPoint(-hw0, hh0), apply = L.x() > 0 && L.y() < hh0; break;
    case DragBottomLeft: F = QPoint(hw0, -hh0), apply = L.x() < hw0 && L.y() > 0; break;
    default: F = QPoint(-hw0, -hh0), apply = L.x() > 0 && L.y() > 0; break;
    }
    if (!apply) return std::nullopt;
    const QPoint v = F - D;
    const qint64 vv = qint64(v.x()) * v.x() + qint64(v.y()) * v.y();
    if (vv == 0) return std::nullopt;  // no direction to scale along
    const QPoint fl = F - L;
    const double t = double(qint64(fl.x()) * v.x() + qint64(fl.y()) * v.y()) / double(vv);
    const double nw = t * g0.w, nh = t * g0.h;
    if (!(nw > 25 && nh > 25)) return std::nullopt;
    const double sx = F.x() < 0 ? -1 : 1, sy = F.y() < 0 ? -1 : 1;
    const double cx = double(int(sx * (g0.w - nw) / 2)), cy = double(int(sy * (g0.h - nh) / 2));
    const double a = g0.angle * kPi / 180;
    Geometry g = g0;
    g.w = nw;
    g.h = nh;
    g.x = qRound(cx * std::cos(a) - cy * std::sin(a) + g0.x);
    g.y = qRound(cx * std::sin(a) + cy * std::cos(a) + g0.y);
    return g;
}

// The turn of an object of outline g0 whose rotation handle is dragged from the press D to L
// (both in g0's frame), within 0..360 degrees, snapped to 15 degrees when asked. Nothing with
// either point on the centre, which gives no direction.
std::optional<double> PrintLayoutEditor::TurnedAngle(const Geometry& g0, const QPoint& L, const QPoint& D, bool snap) {
    const double dl = std::hypot(double(D.x()), double(D.y())), ll = std::hypot(double(L.x()), double(L.y()));
    if (dl == 0 || ll == 0) return std::nullopt;
    const double a0 = std::acos(std::clamp(D.x() / dl, -1.0, 1.0)) * 180 / kPi;
    const double a1 = std::acos(std::clamp(L.x() / ll, -1.0, 1.0)) * 180 / kPi;
    double angle = L.y() < 0 ? g0.angle + a0 - a1 : g0.angle - a0 + a1;
    while (angle < 0) angle += 360;
    while (angle > 360) angle -= 360;
    if (snap) angle = std::floor((angle + 7.5) / 15) * 15;
    return angle;
}

void PrintLayoutEditor::MouseMove(const QPoint& client, Qt::KeyboardModifiers keys) {
    current_ = LayoutCursor::Arrow;
    const QPointF p = ClientToPrint(client);
    const QPointF way = PointerWay(client);

    // Chosen captions: dragged (whatever else is chosen comes along below), or one under the
    // pointer takes the cursor.
    if (!captions_.isEmpty()) {
        if (dragMode_ == DragMove) {
            MoveChosenCaptions(way);
            Redraw();
        } else if (ChosenCaptionAt(p)) {
            current_ = LayoutCursor::Hand;
            return;
        }
    }
    if (dragMode_ == DragNone) {
        current_ = HoverCursor(p);
        return;
    }
    if (dragMode_ == DragMove) {
        if (MoveChosenObjects(way)) Redraw();
        return;
    }

    // A handle of the one chosen object, measured in its frame at the press.
    CPrintLayoutObject* o = SingleSelected();
    if (!o) return;
    const QPointF local = ToObjectFrame(dragStart_.x, dragStart_.y, dragStart_.angle, p);
    const QPoint at(qRound(local.x()), qRound(local.y()));
    if (dragMode_ >= DragTopLeft && dragMode_ <= DragBottomRight) {
        const std::optional<Geometry> g = ResizedByCorner(dragMode_, dragStart_, at, mouseDownLocal_);
        if (!g) return;
        o->w = g->w;
        o->h = g->h;
        o->x = g->x;
        o->y = g->y;
        Redraw();
    } else if (dragMode_ == DragRotate) {
        const std::optional<double> angle =
            TurnedAngle(dragStart_, at, mouseDownLocal_, keys.testFlag(Qt::ShiftModifier));
        if (!angle) return;
        o->angle = *angle;
        Redraw();
    }
}

void PrintLayoutEditor::LButtonUp() {
    if (dragMode_ == DragNone) return;
    dragMode_ = DragNone;
    RecordUndoState();
}

LayoutCursor PrintLayoutEditor::Cursor() const {
    if (menuOpen_) return LayoutCursor::Default;
    if (dragMode_ == DragMove) return LayoutCursor::Hand;
    if (dragMode_ >= DragTopLeft) return LayoutCursor::SizeAll;
    if (dragMode_ == DragNone && (!photos_.isEmpty() || !qrcodes_.isEmpty() || !captions_.isEmpty())) return current_;
    return LayoutCursor::Default;
}

}  // namespace tamsel::editor
