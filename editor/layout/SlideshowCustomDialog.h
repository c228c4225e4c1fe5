// "Slideshow Custom Settings": the frame size, duration and suffix of the custom slideshow
// movie and its stack of animation layers (the top layer first in the list).
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/layout/DialogFields.h"
#include "editor/model/PhotoboothSettings.h"

#include <QDialog>
#include <optional>

namespace tamsel::editor {

// The "Type" and "Description" columns of a layer.
QString AnimationLayerType(const CAnimationLayer& layer);
QString AnimationLayerDescription(const CAnimationLayer& layer);

class CSlideshowCustomSettingsDialog : public QDialog {
public:
    // Commands of the layer list's menu.
    enum : int {
        EditLayerCmd = 32932,
        MoveUpCmd = 32935,
        MoveDownCmd = 32936,
        MoveToTopCmd = 32939,
        MoveToBottomCmd = 32940,
        InsertAboveCmd = 32943,
        InsertBelowCmd = 32944,
        DeleteLayerCmd = 32946,
    };

    CSlideshowCustomSettingsDialog(QWidget* parent, const CPhotoboothSettings& settings);
    const CPhotoboothSettings& settings() const { return settings_; }
    const CPhotoboothSettings& EditedSettings() const { return settings_; }

    QLineEdit *width, *height, *duration, *suffix;
    QTableWidget* layers;
    QPushButton *addPhotoLayer, *addTextLayer;

    void FillLayerList(const std::optional<CAnimationLayer>& select = std::nullopt);
    // The layer index of the selected row, -1 without one.
    int SelectedLayer() const;
    void SelectLayer(int index);
    void AddLayer(bool text);
    void Command(int id);
    void accept() override;

private:
    // Runs the layer's dialog on a copy of settings; true (and the copy taken) on OK.
    bool RunLayerDialog(CPhotoboothSettings copy, int index);
    void showMenu(const QPoint& at);

    CPhotoboothSettings settings_;
    DialogFields fields_;
};

}  // namespace tamsel::editor
