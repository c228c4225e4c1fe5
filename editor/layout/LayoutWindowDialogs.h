// What the layout editors ask of their window, done with the editor's dialogs: the dialogs of
// single objects run modally over the window, files are chosen in the file dialog starting in
// the last image folder, messages and questions go through the message boxes under the
// editor's title, and the program-wide values are the editor's (EditorGlobals).
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/layoutcore/LayoutEditorWindow.h"

namespace tamsel::editor {

class LayoutWindowDialogs : public LayoutEditorWindow {
public:
    // parent: the window the dialogs and message boxes open over (may be null).
    explicit LayoutWindowDialogs(QWidget* parent) : parent_(parent) {}

    bool EditPhoto(CPhoto& photo) override;
    bool EditCaption(CCaption& caption) override;
    bool EditQRCode(CQRCode& code) override;
    bool EditGifCaption(CGifCaption& caption) override;
    bool EditSharingCrop(CGRect& rect, double pageWidth, double pageHeight) override;
    std::optional<QColor> ChooseColor(const QColor& initial) override;
    QString ChooseImage(const QString& title, const QString& filter) override;
    void Tell(const QString& text) override;
    bool Ask(const QString& question) override;
    QString QRCaption() const override;
    void SetQRCaption(const QString& text) override;
    bool ShowEffects() const override;
    bool ShowSharingCrop() const override;

private:
    QWidget* parent_;
};

}  // namespace tamsel::editor
