// "Touchscreen Actions": the touchscreen editor. It lists the screen images of a profile's
// screen folder and shows the selected one with its touch areas, which the operator selects,
// drags, resizes, adds, edits and deletes; Save writes the keyboard screen files and puts the
// edited settings into the caller's copy.
//
// The General settings page opens it on a copy of its working settings, which it keeps only
// when the editor ends with Save.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/touchscreencore/TouchscreenCanvas.h"
#include "editor/touchscreencore/TouchscreenCommands.h"
#include "editor/touchscreencore/TouchscreenDocument.h"

#include <QDialog>
#include <functional>

class QTimer;

namespace tamsel::editor {

class CTouchscreenDialog : public QDialog {
    Q_OBJECT
public:
    // The editor works on its own copy of *settings and puts it into *settings on Save only.
    CTouchscreenDialog(QWidget* parent, CPhotoboothSettings* settings);
    ~CTouchscreenDialog() override;

    // The editor's copy with the edited touch areas (what Save puts into the caller's settings).
    const CPhotoboothSettings& settings() const { return doc_.settings; }
    TouchscreenDocument& document() { return doc_; }
    TouchscreenCanvas& canvas() { return canvas_; }

    // Opening: caption, screens, keyboard controls, special areas, the reload timer (done when
    // the dialog is first shown; tests call it).
    void OnInitDialog();
    void LoadScreens();
    void OnSelChangeScreenList();
    // Selection label, default screen, canvas.
    void DrawCanvas();
    void OnTimer();
    void OnOK();
    void OnHelp();
    void OnScreenFolder();

    // A right click on the canvas at a point of the canvas view: selects, then shows the menu
    // and runs the chosen command.
    void OnRButtonUp(const QPoint& point);
    void OnCommand(int id);

    // Seams: the menu (returns the chosen id, 0 for none) and starting the image editor.
    std::function<int(const QList<MenuEntry>&)> menuHook;
    std::function<void(const QStringList& command)> startProcess;

    QListWidget* screenList() const { return list_; }
    QLabel* screenLabel() const { return screenLabel_; }
    QLabel* selectionLabel() const { return selectionLabel_; }
    QCheckBox* showCaptionsBox() const { return showCaptions_; }
    QCheckBox* showBackgroundBox() const { return showBackground_; }
    QWidget* canvasView() const { return view_; }

    // The canvas view's handlers (window points are the view's).
    void canvasPressed(const QPoint& point);
    void canvasMoved(const QPoint& point);
    void canvasReleased();
    void canvasResized();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fillList();
    void addArea(const CTouchscreenAction& area);
    void addControl(NewAreaKind kind);
    void editSelected();
    void replaceBackground();
    void editTimeout();
    void updateCursor();
    bool handleKey(class QKeyEvent* e);

    CPhotoboothSettings* target_;
    TouchscreenDocument doc_;
    TouchscreenCanvas canvas_;
    QPoint rightClick_;
    bool menuOpen_ = false;
    bool initialised_ = false;

    QListWidget* list_;
    QLabel *screenLabel_, *selectionLabel_;
    QCheckBox *showCaptions_, *showBackground_;
    QWidget* view_;
    QTimer* timer_;
};

}  // namespace tamsel::editor
