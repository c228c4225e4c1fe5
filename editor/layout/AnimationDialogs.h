// The dialogs of one layer of the custom slideshow layout: the photo layer, the text layer and
// the animation editor they both open. Each layer dialog works on its own copy of the settings;
// the caller takes it only on OK.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/layout/CaptionDialogs.h"
#include "editor/layout/DialogFields.h"
#include "editor/model/AnimationLayers.h"
#include "editor/model/PhotoboothSettings.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

namespace tamsel::editor {

// Easing as shown ("none", "ease in", ...) and as stored ("linear", "easeIn", ...).
QString EasingShown(const QString& stored);
QString EasingStored(const QString& shown);
// The first entry of the blend list that begins with text (any case), -1 when none does.
int BlendEntryFor(const QString& text);

class CEditAnimationDialog : public QDialog {
public:
    CEditAnimationDialog(QWidget* parent, const CAnimationInstruction& animation);
    const CAnimationInstruction& animation() const { return animation_; }

    QLineEdit *startTime, *endTime, *startOpacity, *endOpacity, *startX, *startY, *endX, *endY, *startZoomX,
        *startZoomY, *endZoomX, *endZoomY, *startAngle, *endAngle;
    QComboBox* easing;
    QCheckBox *opacity, *position, *zoom, *rotation;

    void accept() override;
    void UpdateControls();

private:
    CAnimationInstruction animation_;
    int startX_ = 0, startY_ = 0, endX_ = 0, endY_ = 0;
    QString easing_;
    DialogFields fields_;
};

// What the two layer dialogs share: the settings copy, the layer and its animation list.
class AnimationLayerDialogBase : public QDialog {
public:
    // insertText: the text of the menu command that inserts an animation after the selected one.
    AnimationLayerDialogBase(QWidget* parent, const CPhotoboothSettings& settings, int layer,
                             const QString& insertText);
    const CPhotoboothSettings& settings() const { return settings_; }
    CAnimationLayer& layer();

    QTableWidget* animations = nullptr;
    QPushButton* addAnimation = nullptr;

    // Sorts the animations, refills the list and selects the first row equal to select.
    void FillAnimationList(const std::optional<CAnimationInstruction>& select = std::nullopt);
    int SelectedAnimation() const;
    void AddAnimation();
    void EditAnimation();
    void InsertAnimationAfter();
    void DuplicateAnimation();
    void DeleteAnimation();
    // The list's context menu (shown while a row is selected).
    void FillAnimationMenu(QMenu& menu);

protected:
    // The list with its button, to be placed by the dialog.
    QWidget* makeAnimationList();
    CPhotoboothSettings settings_;
    int layer_;

private:
    void showMenu(const QPoint& at);
    // The animation dialog on from; on OK place puts its animation into the layer, and the list
    // shows it selected.
    void runAnimationDialog(const CAnimationInstruction& from,
                            const std::function<void(const CAnimationInstruction&)>& place);
    QString insertText_;
};

class CPhotoAnimationLayerDialog : public AnimationLayerDialogBase {
public:
    CPhotoAnimationLayerDialog(QWidget* parent, const CPhotoboothSettings& settings, int layer);
    QComboBox *photo, *blendMode;
    QCheckBox* processed;
    QLineEdit* filename;
    void accept() override;

private:
    void updateEnabling();
};

class CTextAnimationLayerDialog : public AnimationLayerDialogBase {
public:
    CTextAnimationLayerDialog(QWidget* parent, const CPhotoboothSettings& settings, int layer);
    QLineEdit *text, *pointSize, *opacity;
    QLabel* swatch;
    QPushButton* colorButton;
    QComboBox *font, *alignment, *blendMode;
    void accept() override;
    void chooseColor();

private:
    void fillSwatch();
    QString text_;
    int pointSize_ = 18;
    double alpha_ = 1;
    DialogFields fields_;
    std::unique_ptr<CaptionFontChoice> fontChoice_;
};

}  // namespace tamsel::editor
