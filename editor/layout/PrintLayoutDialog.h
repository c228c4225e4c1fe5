// The print layout editor's window: the page setup column at the left and the page preview,
// which shows the editor's canvas and hands mouse and menu events to PrintLayoutEditor.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/layout/DialogFields.h"
#include "editor/layout/LayoutWindowDialogs.h"
#include "editor/layoutcore/PrintLayoutEditor.h"

#include <QDialog>
#include <QWidget>

namespace tamsel::editor {

class PrintLayoutCanvas : public QWidget {
public:
    PrintLayoutCanvas(PrintLayoutEditor& editor, QWidget* parent);
    // Composes the page and shows it.
    void redraw();
    // The menu of a right click at a point of this widget (shown unless a test asks not to).
    std::function<int(const QList<LayoutMenuItem>&, const QPoint&)> runMenu;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void updateCursor();
    PrintLayoutEditor& editor_;
    QImage shown_;  // the canvas scaled to the preview
};

class PrintLayoutDialog : public QDialog {
public:
    PrintLayoutDialog(QWidget* parent, const CPhotoboothSettings& settings);
    PrintLayoutEditor& editor() { return editor_; }
    PrintLayoutCanvas* canvas() { return canvas_; }
    // The settings Save hands back.
    CPhotoboothSettings EditedSettings() const { return editor_.SavedSettings(); }

    QLineEdit *printWidth, *printHeight;
    QPushButton *updatePageSize, *aspectRatio, *colorButton, *importBackground, *deleteBackground, *importOverlay,
        *deleteOverlay, *importLogo, *cropSettings, *undo, *redo, *save, *cancel, *help;
    QLabel* swatch;
    QComboBox* duplex;
    QCheckBox *doubleStrip, *cropWhenSharing, *showCrop, *showEffects;

    void accept() override;

private:
    void loadControls();
    void fillSwatch();
    void refreshButtons();
    void redrawAll();

    LayoutWindowDialogs dialogs_;
    PrintLayoutEditor editor_;
    PrintLayoutCanvas* canvas_;
    DialogFields fields_;
    int duplexIndex_ = 0;
};

}  // namespace tamsel::editor
