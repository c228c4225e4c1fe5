// The GIF layout editor's window: frame size and photo box at the left with the frame list,
// the frame preview at the right; playback on a timer.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/layout/DialogFields.h"
#include "editor/layout/LayoutWindowDialogs.h"
#include "editor/layoutcore/GifLayoutEditor.h"

#include <QDialog>
#include <QTimer>
#include <QWidget>

namespace tamsel::editor {

// Preview widget of the GIF editor; it holds a reference to the editor that it draws and passes
// input to.
class GifLayoutCanvas : public QWidget {
public:
    GifLayoutCanvas(GifLayoutEditor& editor, QWidget* parent);
    // Shows a menu at a widget point and returns the chosen id, or 0 for none.
    std::function<int(const QList<LayoutMenuItem>&, const QPoint&)> runMenu;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void updateCursor();
    GifLayoutEditor& editor_;
};

class GifLayoutDialog : public QDialog {
public:
    GifLayoutDialog(QWidget* parent, const CPhotoboothSettings& settings, GifLayoutMode mode,
                    const QString& programFolder = {});
    GifLayoutEditor& editor() { return editor_; }
    GifLayoutCanvas* canvas() { return canvas_; }
    // The result comes from the editor's SavedSettings, not from the fields.
    CPhotoboothSettings EditedSettings() const { return editor_.SavedSettings(); }

    QLineEdit *frameWidth, *frameHeight, *boxLeft, *boxTop, *boxWidth, *boxHeight;
    QCheckBox* cropToFit;
    QPushButton *refresh, *play, *ok, *cancel, *help;
    QListWidget* frameList;
    // The timer is a member owned by the dialog, and it runs for the dialog's whole life.
    QTimer timer;

    void accept() override;
    void rebuild();
    void togglePlay();

private:
    void fillList();
    LayoutWindowDialogs dialogs_;
    GifLayoutEditor editor_;
    GifLayoutCanvas* canvas_;
    DialogFields fields_;
    // Playback starts stopped; togglePlay flips this flag, and the timer tick reads it.
    bool playing_ = false;
};

}  // namespace tamsel::editor
