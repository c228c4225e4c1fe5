// How the entry points run an editor window on the caller's settings.
#pragma once

#include "editor/model/PhotoboothSettings.h"
#include "editor/shared/EditorUi.h"

#include <QDialog>
#include <memory>

namespace tamsel::editor {

// Runs the editor modally; on OK the settings take its result. True when they changed.
template <class D>
bool RunEditorOnSettings(D& dialog, CPhotoboothSettings& settings) {
    if (RunModal(dialog) != QDialog::Accepted) return false;
    const CPhotoboothSettings result = dialog.EditedSettings();
    if (result == settings) return false;
    settings = result;
    return true;
}

// An editor for a caller that runs it: on OK its result is written into *copy.
template <class D>
std::unique_ptr<QDialog> WritingBackOnOk(std::unique_ptr<D> dialog, CPhotoboothSettings* copy) {
    D* d = dialog.get();
    QObject::connect(d, &QDialog::accepted, [d, copy] { *copy = d->EditedSettings(); });
    return dialog;
}

// The two entry points of an editor window D, made as D(parent, settings, extra...): run on
// the caller's settings, or made for a caller that runs it.
template <class D, class... Extra>
bool EditSettingsInEditor(QWidget* parent, CPhotoboothSettings& settings, const Extra&... extra) {
    D dialog(parent, settings, extra...);
    return RunEditorOnSettings(dialog, settings);
}

template <class D, class... Extra>
std::unique_ptr<QDialog> MakeEditorWritingBack(QWidget* parent, CPhotoboothSettings* copy, const Extra&... extra) {
    return WritingBackOnOk(std::make_unique<D>(parent, *copy, extra...), copy);
}

}  // namespace tamsel::editor
