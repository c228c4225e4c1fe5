// "Virtual Prop Size/Position Editor": shows each virtual prop of a profile folder on a sample
// portrait, lets the operator set its size tag with two sliders and, on Save, renames the prop
// files to carry the new tags. It changes no settings.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/pages/ControlSet.h"
#include "editor/pages/PageDialog.h"
#include "editor/pagescore/VirtualProps.h"

#include <QImage>

namespace tamsel::editor {

// The sample portrait (1500 x 1750, eyes 218 pixels apart on row 1044).
const QImage& SamplePortrait();
// The portrait with the prop drawn on it for w and h (the portrait alone without a prop).
QImage RenderPropPreview(const QImage& prop, int w, int h);

class CPropEditorDialog : public PageDialog {
public:
    // folder: the profile folder (with or without its trailing separator).
    CPropEditorDialog(QWidget* parent, const QString& folder);

    void OnInitDialog() override;
    void OnSelectionChange();
    // Draws the prop as the sliders say and gives the selected entry (and its partner) their tag.
    void DrawPreview();
    void OnSave();
    void OnCancel();

    const QList<PropEntry>& entries() const { return entries_; }
    QListWidget* propList() const { return list_; }
    QSlider* widthSlider() const { return widthSlider_; }    // w = 105 - position
    QSlider* heightSlider() const { return heightSlider_; }  // h = position
    const QImage& canvas() const { return canvas_; }
    const QImage& prop() const { return prop_; }

    QString helpArticle() const override;

protected:
    void reject() override { OnCancel(); }

private:
    QString folder_;
    ControlSet controls_;
    QList<PropEntry> entries_;
    QListWidget* list_;
    QSlider* widthSlider_;
    QSlider* heightSlider_;
    QWidget* preview_;
    QImage prop_;
    QImage canvas_;
    int drawnW_ = -1, drawnH_ = -1;
};

}  // namespace tamsel::editor
