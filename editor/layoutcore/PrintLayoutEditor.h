// The print layout editor without its window: the settings copy it edits, the selections,
// undo and redo, the mouse editing on the preview, the context menu and its commands, the page
// setup and the files of the screen folder. The window (PrintLayoutDialog) shows the canvas,
// forwards its controls and mouse events here and opens the dialogs the commands ask for
// (LayoutEditorWindow); tests drive it directly.
#pragma once

#include "editor/layoutcore/LayoutCommon.h"
#include "editor/layoutcore/LayoutEditorWindow.h"
#include "editor/layoutcore/PrintLayoutPainter.h"
#include "editor/model/PhotoboothSettings.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tamsel::editor {

// One step of the history: the settings and the three selections.
struct CLayoutState {
    CPhotoboothSettings settings;
    CSelectedItems photos, captions, qrcodes;
};

enum class LayoutCursor { Default, Arrow, Hand, SizeAll, Rotate };

enum LayoutDragMode {
    DragNone = 0,
    DragMove = 1,
    DragRotate = 2,
    DragTopLeft = 3,
    DragTopRight = 4,
    DragBottomLeft = 5,
    DragBottomRight = 6,
};

// Commands of the context menu.
namespace layoutcmd {
enum : int {
    DeletePhoto = 32774,
    EditPhoto = 32775,
    CenterHorizontally = 32777,
    CenterVertically = 32779,
    AddPhoto1 = 32781,  // photos 1-9: 32781-32789
    AddPhoto10 = 32791,
    MoveBack = 32792,
    MoveForward = 32793,
    MoveToBack = 32794,
    MoveToFront = 32795,
    VerticalCenterAlign = 32800,
    HorizontalCenterAlign = 32802,
    MakeSameSize = 32804,
    LeftAlign = 32805,
    RightAlign = 32806,
    TopAlign = 32807,
    BottomAlign = 32808,
    AddCaption = 32809,
    EditCaption = 32810,
    DeleteCaption = 32811,
    AddQRCode = 32861,
    EditQRCode = 32863,
    DeleteQRCode = 32865,
    Selected1 = 32888,  // entries 1-30: 32888-32917
};
// The commands of the five logo entries.
extern const int kAddLogoCommands[5];
}  // namespace layoutcmd

// One entry of a context menu built at run time: a command, a separator or a submenu.
struct LayoutMenuItem {
    int id = 0;  // 0: separator or submenu
    QString text;
    bool checked = false;
    QList<LayoutMenuItem> submenu;
    bool isSeparator() const { return id == 0 && text.isEmpty(); }
};

class PrintLayoutEditor {
public:
    // Copies the settings. window opens the commands' dialogs and shows their messages (null:
    // none, see LayoutEditorWindow).
    explicit PrintLayoutEditor(const CPhotoboothSettings& settings, LayoutEditorWindow* window = nullptr);

    // Loads the screen folder's images, records the first step and preloads the image cache.
    void Open();

    CPhotoboothSettings& settings() { return settings_; }
    const CPhotoboothSettings& settings() const { return settings_; }
    // The settings as Save leaves them: named preview areas moved into their rectangles, the
    // letter heights of captions whose font is new to the layout filled in.
    CPhotoboothSettings SavedSettings() const;

    QString ScreenFolder() const { return screenFolder_; }
    QString WindowTitle() const;
    // Text of "Set photo aspect ratio" by the camera's aspect.
    QString AspectRatioButtonText() const;

    // ---- Undo and redo ----------------------------------------------------------------
    void RecordUndoState();
    bool Undo();
    bool Redo();
    bool CanUndo() const { return undoIndex_ >= 1; }
    bool CanRedo() const { return undoIndex_ < int(undo_.size()) - 1; }
    int UndoCount() const { return int(undo_.size()); }
    int UndoIndex() const { return undoIndex_; }

    // ---- View ------------------------------------------------------------------------
    // The preview in a client area of clientWidth x clientHeight that starts at x0.
    void UpdatePreviewRect(int x0, int clientWidth, int clientHeight);
    QRect PreviewRect() const { return preview_; }
    // A client point in print pixels.
    QPoint ClientToPrint(const QPoint& client) const;
    // Seven screen pixels in print pixels.
    double HandleRadius() const;
    // Composes the page on the canvas; false (nothing drawn) while the preview is too narrow.
    bool Draw();
    const QImage& Canvas() const { return canvas_; }
    const PrintLayoutMeasures& Measures() const { return measures_; }
    CaptionBox GetCaptionBox(int index);

    // ---- Selections and hit tests -----------------------------------------------------
    CSelectedItems& Photos() { return photos_; }
    CSelectedItems& Captions() { return captions_; }
    CSelectedItems& QRCodes() { return qrcodes_; }
    int HitTestPhoto(const QPoint& client) const;
    int HitTestQRCode(const QPoint& client) const;
    bool CaptionHit(int index, const QPointF& print);
    static bool Inside(const CPrintLayoutObject& o, const QPointF& print);

    // ---- Mouse -------------------------------------------------------------------------
    void LButtonDown(const QPoint& client, Qt::KeyboardModifiers keys);
    void MouseMove(const QPoint& client, Qt::KeyboardModifiers keys);
    void LButtonUp();
    // The cursor the window shows now.
    LayoutCursor Cursor() const;
    int DragMode() const { return dragMode_; }

    // ---- Context menu and commands ---------------------------------------------------
    // Selects what lies under the point and returns the menu for it.
    QList<LayoutMenuItem> RButtonUp(const QPoint& client);
    void MenuClosed() { menuOpen_ = false; }
    void Command(int id);
    void AddPhoto(int number);
    // Adds an image item of the screen folder at the right-click point or the page centre.
    bool AddLogo(const QString& name, bool centre);
    const QStringList& LogoFiles() const { return logoFiles_; }
    int RightClickedPhoto() const { return rightPhoto_; }
    const QList<int>& PhotosUnderRightClick() const { return photosUnder_; }

    // ---- Page setup and files ---------------------------------------------------------
    // The edit-box values of the page size; printSize takes them through UpdatePageSize.
    double printWidth = 0, printHeight = 0;
    void UpdatePageSize();
    void SetPhotoAspectRatio();
    void ChooseBackgroundColor();
    void SetBackgroundColor(const QColor& color);
    // After the "Crop when sharing" box was stored into the settings.
    void CropWhenSharingChanged();
    void EditSharingCrop();
    bool ImportBackground() { return ImportPageImage(false); }
    bool ImportOverlay() { return ImportPageImage(true); }
    bool DeleteBackground() { return DeletePageImage(false); }
    bool DeleteOverlay() { return DeletePageImage(true); }
    bool ImportLogo();
    const QImage& Background() const { return background_; }
    const QImage& Overlay() const { return overlay_; }
    const QHash<QString, QImage>& ImageCache() const { return images_; }

    // Moves the named preview areas into the settings' rectangles (Save does this first).
    void MovePreviewAreas();

    // Called after every change that needs a redraw, and when the controls must be refilled
    // (undo, redo, page size).
    std::function<void()> onRedraw;
    std::function<void()> onControlsChanged;

    // Undo steps kept (the oldest go first).
    int undoLimit = 200;

private:
    // An object's centre, size and turn.
    struct Geometry {
        double x = 0, y = 0, w = 0, h = 0, angle = 0;
    };

    // The steps of a right click: what it chooses, then the menu for that.
    void SelectRightClicked(const QPoint& client);
    QList<LayoutMenuItem> SinglePhotoMenu() const;
    QList<LayoutMenuItem> PhotosMenu() const;
    QList<LayoutMenuItem> CaptionMenu() const;
    QList<LayoutMenuItem> QRCodeMenu() const;
    QList<LayoutMenuItem> EmptyPlaceMenu();
    const CPrintLayoutObject* SingleSelected() const;
    CPrintLayoutObject* SingleSelected();
    int HandleZone(const CPrintLayoutObject& o, const QPointF& local) const;
    // The steps of a mouse move.
    QPointF PointerWay(const QPoint& client) const;
    bool ChosenCaptionAt(const QPointF& print);
    void MoveChosenCaptions(const QPointF& way);
    LayoutCursor HoverCursor(const QPointF& print) const;
    bool MoveChosenObjects(const QPointF& way);
    // The outline or the turn that a handle's drag from D to L gives (both in g0's frame).
    static std::optional<Geometry> ResizedByCorner(int corner, const Geometry& g0, const QPoint& L, const QPoint& D);
    static std::optional<double> TurnedAngle(const Geometry& g0, const QPoint& L, const QPoint& D, bool snap);
    void LoadPageImages();
    bool ImportPageImage(bool overlay);
    bool DeletePageImage(bool overlay);
    const QImage* CachedImage(const QString& name);
    void Changed();
    // Makes a newly added item the only selected one and records the step.
    void SelectOnlyNew(CSelectedItems& selection, int index);
    // Copies source into the screen folder as name (asking before it replaces a file).
    bool ImportIntoScreenFolder(const QString& source, const QString& name);
    void Redraw();
    void RestoreState(const CLayoutState& state);
    void Align(int id);
    void Reorder(int id);
    void EditCaptionCommand();
    void EditPhotoCommand();
    void EditQRCodeCommand();
    QPointF RightClickPrint() const;

    LayoutEditorWindow& window_;
    CPhotoboothSettings settings_;
    CPhotoboothSettings opened_;  // as handed in, for the letter heights kept on save
    CPhotoboothSettings dragOrigin_;
    QString screenFolder_;
    QImage canvas_, background_, overlay_;
    QHash<QString, QImage> images_;
    std::vector<CLayoutState> undo_;
    int undoIndex_ = -1;
    CSelectedItems photos_, captions_, qrcodes_;
    PrintLayoutMeasures measures_;
    QRect preview_;

    int dragMode_ = DragNone;
    QPoint mouseDown_;
    QPoint mouseDownLocal_;
    Geometry dragStart_;  // the chosen object's at the press
    LayoutCursor current_ = LayoutCursor::Arrow;

    QPoint rightClick_;
    int rightPhoto_ = -1, rightQR_ = -1, rightCaption_ = -1;
    QList<int> photosUnder_;
    QStringList logoFiles_;
    bool menuOpen_ = false;
};

// Where the photo slots of a new layout go: half the largest box of the camera's shape that
// fits the page (zero for an unknown aspect).
QSizeF NewPhotoSlotSize(const QString& aspectRatio, bool landscape, double pageWidth, double pageHeight);
// A slot made the camera's shape by shrinking its longer side.
void FitPhotoToAspect(CPhoto& photo, const QString& aspectRatio, bool landscape);
// The half sizes of the bounding box of a turned object's outline.
QSizeF RotatedHalfSize(const CPrintLayoutObject& o);
// A print point in the frame of an object at (x, y) turned by angle degrees.
QPointF ToObjectFrame(double x, double y, double angle, const QPointF& print);

}  // namespace tamsel::editor
