// The GIF layout editor without its window: the mode's settings, the frame list, the frame
// shown with its captions, playback timing and the caption editing with the mouse and the
// context menu. The window (GifLayoutDialog) shows the composed frame, forwards events and
// opens the caption dialog (LayoutEditorWindow).
#pragma once

#include "editor/layoutcore/GifFrames.h"
#include "editor/layoutcore/LayoutCommon.h"
#include "editor/layoutcore/LayoutEditorWindow.h"
#include "editor/layoutcore/PrintLayoutEditor.h"
#include "editor/model/PhotoboothSettings.h"

#include <QPoint>
#include <QRect>
#include <functional>

namespace tamsel::editor {

// The visible frame sections of a GIF caption.
bool GifCaptionVisible(const CGifCaption& caption, GifSection section);

class GifLayoutEditor {
public:
    // window opens the caption dialog (null: none, see LayoutEditorWindow).
    GifLayoutEditor(const CPhotoboothSettings& settings, GifLayoutMode mode, LayoutEditorWindow* window = nullptr);

    // Clamps the mode's counts and builds the frames.
    void Open();
    void RebuildFrames();

    CPhotoboothSettings& settings() { return settings_; }
    // The settings as OK hands them back: the letter heights of captions in fonts new to the
    // GIF filled in.
    CPhotoboothSettings SavedSettings() const;
    GifLayoutMode Mode() const { return mode_; }
    QString WindowTitle() const;

    // The mode's fields.
    CGSize& FrameSize();
    CGRect& PhotoRect();
    bool& CropToFit();
    CGifCaptionArray& Captions();
    double PlaybackInterval() const;
    // The timer period in milliseconds; an interval below 1 ms plays at 10 ms.
    int PlaybackIntervalMs() const;

    GifFrameList& Frames() { return frames_; }
    int CurrentFrame() const { return current_; }
    void SetCurrentFrame(int index);
    // The next frame of playback (the first after the last).
    void Step();
    // The current frame with its captions; null when there is none.
    const QImage& Canvas() const { return canvas_; }
    void DrawFrame(int index);

    void UpdatePreviewRect(int x0, int clientWidth, int clientHeight);
    QRect PreviewRect() const { return preview_; }
    QPoint ClientToFrame(const QPoint& client) const;
    CaptionBox GetCaptionBounds(int index) const;
    bool CaptionHit(int index, const QPoint& client) const;

    CSelectedItems& Selection() { return selection_; }
    void LButtonDown(const QPoint& client);
    void MouseMove(const QPoint& client);
    void LButtonUp();
    LayoutCursor Cursor() const;
    QList<LayoutMenuItem> RButtonUp(const QPoint& client);
    void MenuClosed() { menuOpen_ = false; }
    void Command(int id);

    std::function<void()> onRedraw;
    // The folder of silhouette.png (the program's folder unless a test sets it).
    QString programFolder;

private:
    CPhotoboothSettings settings_;
    CPhotoboothSettings opened_;
    CPhotoboothSettings dragOrigin_;
    GifLayoutMode mode_;
    LayoutEditorWindow& window_;
    GifFrameList frames_;
    QImage canvas_;
    int current_ = 0;
    QRect preview_;
    CSelectedItems selection_;
    QPoint mouseDown_, rightClick_;
    bool dragging_ = false, menuOpen_ = false;
    LayoutCursor chosen_ = LayoutCursor::Arrow;
};

}  // namespace tamsel::editor
