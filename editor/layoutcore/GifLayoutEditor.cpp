/*
 * Drives the GIF layout editor's state without any widgets. It keeps an editable copy of the
 * settings, the frame list for one mode, and a canvas holding the current frame with its captions
 * drawn over it. Mouse and menu handlers convert client points to frame coordinates through the
 * preview rectangle, select and drag captions, and call DrawFrame after each change. DrawFrame
 * then signals the window through onRedraw. Open, or RebuildFrames, must run before frames can be
 * shown.
 */
#include "editor/layoutcore/GifLayoutEditor.h"

#include "editor/model/XmlHelpers.h"

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tamsel::editor {

// Each caption carries one flag per section: intro for titles, body for body frames and outro for
// credits.
bool GifCaptionVisible(const CGifCaption& c, GifSection section) {
    switch (section) {
    case GifSection::Title: return c.intro;
    case GifSection::Body: return c.body;
    case GifSection::Credits: return c.outro;
    }
    return false;
}

// opened_ keeps the settings as they were opened, so SavedSettings can compare captions against
// them.
GifLayoutEditor::GifLayoutEditor(const CPhotoboothSettings& settings, GifLayoutMode mode, LayoutEditorWindow* window)
    : settings_(settings), opened_(settings), mode_(mode), window_(WindowOrNone(window)) {
    programFolder = QCoreApplication::applicationDirPath();
}

// These accessors return references into settings_, so edits made through them change the settings
// that are handed back.
CGSize& GifLayoutEditor::FrameSize() {
    return mode_ == GifLayoutMode::Burst ? settings_.gifFrameSize : settings_.slideshowFrameSize;
}
CGRect& GifLayoutEditor::PhotoRect() {
    return mode_ == GifLayoutMode::Burst ? settings_.gifPhotoRect : settings_.slideshowPhotoRect;
}
bool& GifLayoutEditor::CropToFit() {
    return mode_ == GifLayoutMode::Burst ? settings_.gifPhotoCropToFit : settings_.slideshowPhotoCropToFit;
}
CGifCaptionArray& GifLayoutEditor::Captions() {
    return mode_ == GifLayoutMode::Burst ? settings_.gifCaptions : settings_.slideshowCaptions;
}
double GifLayoutEditor::PlaybackInterval() const {
    return mode_ == GifLayoutMode::Burst ? settings_.gifPlaybackInterval : settings_.slideshowPlaybackInterval;
}

// Example: 0.05 s gives 50 ms, while 0.0005 s (0.5 ms) plays at 10 ms. The cap of one hour is
// applied before the conversion to int.
int GifLayoutEditor::PlaybackIntervalMs() const {
    const double ms = PlaybackInterval() * 1000;
    if (!(ms >= 1)) return 10;  // zero, negative or NaN would fire without pause
    return ms > 3600000 ? 3600000 : int(ms);
}

QString GifLayoutEditor::WindowTitle() const {
    return (mode_ == GifLayoutMode::Burst ? QStringLiteral("Burst GIF Layout: ")
                                          : QStringLiteral("Slideshow GIF Layout: ")) +
           ScreenFolder(settings_);
}

// The counts are clamped in settings_ itself, not only in the frame params, so the settings handed
// back carry the clamped values.
void GifLayoutEditor::Open() {
    if (mode_ == GifLayoutMode::Burst) {
        settings_.gifOverlaysPerPhoto = std::clamp(settings_.gifOverlaysPerPhoto, 1, 50);
    } else {
        settings_.slideshowOverlaysPerPhoto = std::clamp(settings_.slideshowOverlaysPerPhoto, 1, 200);
        settings_.slideshowLoops = std::clamp(settings_.slideshowLoops, 1, 20);
    }
    dragging_ = false;
    RebuildFrames();
}

// The current index survives a rebuild while it is still inside the new list; otherwise playback
// restarts at frame 0.
void GifLayoutEditor::RebuildFrames() {
    const int keep = current_;
    frames_.Build(GifParamsFromSettings(settings_, mode_, programFolder));
    const CGSize& size = FrameSize();
    // The canvas matches the frame size in pixels so a frame image can be copied onto it at 0,0.
    if (frames_.Count() > 0 || (size.w >= 1 && size.h >= 1)) {
        const int W = TruncateToInt(size.w), H = TruncateToInt(size.h);
        if (W > 0 && H > 0) {
            canvas_ = QImage(W, H, QImage::Format_RGB32);
            SetLayoutDpi(canvas_);
        } else {
            canvas_ = QImage();
        }
    }
    current_ = keep >= 0 && keep < frames_.Count() ? keep : 0;
    DrawFrame(current_);
}

void GifLayoutEditor::SetCurrentFrame(int index) {
    if (index < 0 || index >= frames_.Count()) return;
    current_ = index;
    DrawFrame(index);
}

// Wraps around: after the last frame it returns to 0.
void GifLayoutEditor::Step() {
    if (frames_.Count() == 0) return;
    SetCurrentFrame((current_ + 1) % frames_.Count());
}

// With no frame or no canvas it still calls onRedraw so the window repaints. Captions are drawn
// onto a copy of the cached frame, so the cache never holds captions.
void GifLayoutEditor::DrawFrame(int index) {
    if (index < 0 || index >= frames_.Count() || canvas_.isNull()) {
        if (onRedraw) onRedraw();
        return;
    }
    const QImage frame = frames_.Frame(index);
    QPainter g(&canvas_);
    g.drawImage(0, 0, frame);
    g.setRenderHint(QPainter::TextAntialiasing);
    const GifSection section = frames_.SectionOf(index);
    const CGifCaptionArray& captions = Captions();
    QPen red(QColor(255, 0, 0), 2), white(QColor(Qt::white), 2);
    white.setDashPattern({5, 3});
    for (int i = 0; i < captions.size(); ++i) {
        const CGifCaption& c = captions[i];
        if (!GifCaptionVisible(c, section)) continue;
        const QFont font = LayoutFont(c.fontName, c.pointSize);
        const QSizeF size = MeasureText(font, c.text);
        const double offset = -AlignmentShift(c.alignment, size.width());
        // The transforms would otherwise build on the previous caption's transform.
        g.resetTransform();
        // x and y are the rotation anchor; the alignment offset moves the text box left of that
        // anchor.
        g.translate(c.x, c.y);
        g.rotate(c.angle);
        const QRectF box(offset, 0, size.width(), size.height());
        // A dashed white pen over a solid red one gives an outline that stays visible on dark and
        // light frames.
        if (selection_.contains(i)) {
            g.setBrush(Qt::NoBrush);
            g.setPen(red);
            g.drawRect(box);
            g.setPen(white);
            g.drawRect(box);
        }
        g.setFont(font);
        g.setPen(CaptionColor(c));
        // The oversized rectangle with top-left alignment keeps the text on one unclipped run from
        // the offset.
        g.drawText(QRectF(offset, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, c.text);
    }
    g.end();
    if (onRedraw) onRedraw();
}

// Only the current mode's captions are adjusted against the opened settings; the other mode's
// captions are returned as they are.
CPhotoboothSettings GifLayoutEditor::SavedSettings() const {
    CPhotoboothSettings saved = settings_;
    if (mode_ == GifLayoutMode::Burst)
        KeepCaptionSizes(saved.gifCaptions, opened_.gifCaptions);
    else
        KeepCaptionSizes(saved.slideshowCaptions, opened_.slideshowCaptions);
    return saved;
}

void GifLayoutEditor::UpdatePreviewRect(int x0, int clientWidth, int clientHeight) {
    preview_ = FitPreview(x0, clientWidth, clientHeight, canvas_.size());
}

// Scales by frame width over preview width. A preview with no width maps every point to 0,0.
QPoint GifLayoutEditor::ClientToFrame(const QPoint& c) const {
    if (preview_.width() <= 0) return QPoint(0, 0);
    const double s =
        (mode_ == GifLayoutMode::Burst ? settings_.gifFrameSize : settings_.slideshowFrameSize).w / preview_.width();
    return QPoint(int((c.x() - preview_.x()) * s), int((c.y() - preview_.y()) * s));
}

CaptionBox GifLayoutEditor::GetCaptionBounds(int index) const {
    const CGifCaption& c = (mode_ == GifLayoutMode::Burst ? settings_.gifCaptions : settings_.slideshowCaptions)[index];
    const QSizeF size = MeasureText(LayoutFont(c.fontName, c.pointSize), c.text);
    return CaptionBox{c.x - AlignmentShift(c.alignment, size.width()), double(c.y), size.width(), size.height()};
}

// Only captions shown in the current section can be hit. The click is turned into the caption's
// unrotated frame and shifted by the alignment, so the box spans 0 to w and 0 to h.
bool GifLayoutEditor::CaptionHit(int index, const QPoint& client) const {
    const CGifCaption& c = (mode_ == GifLayoutMode::Burst ? settings_.gifCaptions : settings_.slideshowCaptions)[index];
    if (!GifCaptionVisible(c, frames_.SectionOf(current_))) return false;
    const CaptionBox box = GetCaptionBounds(index);
    QPointF l = ToObjectFrame(c.x, c.y, c.angle, QPointF(ClientToFrame(client)));
    l.rx() += AlignmentShift(c.alignment, box.w);
    return l.x() >= 0 && l.x() <= box.w && l.y() >= 0 && l.y() <= box.h;
}

// The whole settings are snapshotted so a drag moves each caption from its start by the total
// mouse movement, which avoids the rounding drift of adding up small steps. The first hit in list
// order becomes the only selection.
void GifLayoutEditor::LButtonDown(const QPoint& client) {
    mouseDown_ = client;
    dragOrigin_ = settings_;
    for (int i = 0; i < Captions().size(); ++i) {
        if (!CaptionHit(i, client)) continue;
        selection_.clear();
        selection_.add(i);
        dragging_ = true;
        DrawFrame(current_);
        return;
    }
    if (!selection_.isEmpty()) {
        selection_.clear();
        DrawFrame(current_);
    }
}

void GifLayoutEditor::LButtonUp() { dragging_ = false; }

void GifLayoutEditor::MouseMove(const QPoint& client) {
    chosen_ = LayoutCursor::Arrow;
    if (selection_.isEmpty()) return;
    CGifCaptionArray& captions = Captions();
    if (dragging_) {
        const CGifCaptionArray& origin =
            mode_ == GifLayoutMode::Burst ? dragOrigin_.gifCaptions : dragOrigin_.slideshowCaptions;
        const double fw = FrameSize().w, fh = FrameSize().h;
        if (preview_.width() <= 0 || preview_.height() <= 0) return;
        for (int i : selection_) {
            if (i >= captions.size() || i >= origin.size()) continue;
            const int x = TruncateToInt(origin[i].x + double(client.x() - mouseDown_.x()) * fw / preview_.width());
            const int y = TruncateToInt(origin[i].y + double(client.y() - mouseDown_.y()) * fh / preview_.height());
            // Example: a 500-wide frame shown 250 wide turns 10 client pixels into 20 frame
            // pixels. The result is clamped to stay 10 pixels inside the right and bottom edges.
            // std::max keeps the upper bound at or above 0 for frames narrower than 10.
            captions[i].x = std::clamp(x, 0, std::max(0, TruncateToInt(fw) - 10));
            captions[i].y = std::clamp(y, 0, std::max(0, TruncateToInt(fh) - 10));
        }
        DrawFrame(current_);
        return;
    }
    // Outside a drag, the hand cursor appears only over a selected caption.
    for (int i : selection_)
        if (i < captions.size() && CaptionHit(i, client)) chosen_ = LayoutCursor::Hand;
}

// An open menu wins over every other state.
LayoutCursor GifLayoutEditor::Cursor() const {
    if (menuOpen_) return LayoutCursor::Default;
    if (dragging_) return LayoutCursor::Hand;
    if (!selection_.isEmpty()) return chosen_;
    return LayoutCursor::Default;
}

// At most one caption is selected: the first one hit. The click point is stored so AddCaption can
// place a new caption there after the menu returns.
QList<LayoutMenuItem> GifLayoutEditor::RButtonUp(const QPoint& client) {
    selection_.clear();
    for (int i = 0; i < Captions().size(); ++i)
        if (CaptionHit(i, client)) {
            selection_.add(i);
            break;
        }
    rightClick_ = client;
    DrawFrame(current_);
    menuOpen_ = true;
    if (selection_.isEmpty()) return {LayoutMenuItem{layoutcmd::AddCaption, QStringLiteral("Add caption"), false, {}}};
    return {LayoutMenuItem{layoutcmd::EditCaption, QStringLiteral("Edit caption..."), false, {}},
            LayoutMenuItem{layoutcmd::DeleteCaption, QStringLiteral("Delete caption"), false, {}}};
}

void GifLayoutEditor::Command(int id) {
    menuOpen_ = false;
    CGifCaptionArray& captions = Captions();
    // The new caption appears at the right-click point and only in the section of the current
    // frame, then becomes the selection.
    if (id == layoutcmd::AddCaption) {
        CGifCaption c;
        const QPoint p = ClientToFrame(rightClick_);
        c.x = p.x();
        c.y = p.y();
        c.text = QStringLiteral("Caption %1").arg(captions.size() + 1);
        const GifSection section = frames_.SectionOf(current_);
        c.intro = section == GifSection::Title;
        c.body = section == GifSection::Body;
        c.outro = section == GifSection::Credits;
        captions.append(c);
        selection_.clear();
        selection_.add(int(captions.size()) - 1);
        DrawFrame(current_);
    } else if (id == layoutcmd::EditCaption) {
        const int i = selection_.first();
        if (i < 0 || i >= captions.size()) return;
        CGifCaption copy = captions[i];
        const int fw = TruncateToInt(FrameSize().w), fh = TruncateToInt(FrameSize().h);
        // Clamps the copy into the frame before the dialog shows it. A cancelled dialog leaves the
        // caption as it was.
        copy.x = copy.x < 1 ? 0 : std::min(copy.x, fw - 10);
        copy.y = copy.y < 1 ? 0 : std::min(copy.y, fh - 10);
        if (!window_.EditGifCaption(copy)) return;
        captions[i] = copy;
        DrawFrame(current_);
    } else if (id == layoutcmd::DeleteCaption) {
        const int i = selection_.first();
        if (i < 0 || i >= captions.size()) return;
        captions.removeAt(i);
        // The caption that moves into the place is not the one the operator chose.
        selection_.clear();
        DrawFrame(current_);
    }
}

}  // namespace tamsel::editor
