// What the print and GIF layout editors ask of the window that shows them: the dialogs of
// single objects that their commands open, the colour and image file choices, messages and
// questions, and the editor's program-wide values they read and set. The window implements it
// (editor/layout); an editor made without one (tests, benchmarks) gets this class itself, for
// which every dialog and choice is cancelled, messages go nowhere, questions are answered No
// and the values are empty or off, so nothing is changed or removed on its behalf.
#pragma once

#include "editor/model/Captions.h"
#include "editor/model/PrintLayoutObjects.h"
#include "editor/model/XmlHelpers.h"

#include <QColor>
#include <QString>
#include <optional>

namespace tamsel::editor {

class LayoutEditorWindow {
public:
    virtual ~LayoutEditorWindow() = default;

    // The dialogs of single objects: each edits the object it is given and answers true for OK
    // (the object is then the dialog's result); on Cancel the object is left as it was.
    virtual bool EditPhoto(CPhoto&) { return false; }
    virtual bool EditCaption(CCaption&) { return false; }
    virtual bool EditQRCode(CQRCode&) { return false; }
    virtual bool EditGifCaption(CGifCaption&) { return false; }
    // The sharing crop rectangle of a page of pageWidth x pageHeight print pixels.
    virtual bool EditSharingCrop(CGRect&, double /*pageWidth*/, double /*pageHeight*/) { return false; }

    // The colour dialog starting at initial; nothing on Cancel.
    virtual std::optional<QColor> ChooseColor(const QColor&) { return std::nullopt; }
    // An existing image file chosen in a file dialog with the title and filter given; empty on
    // Cancel.
    virtual QString ChooseImage(const QString& /*title*/, const QString& /*filter*/) { return {}; }

    // A message with an OK button, and a question answered Yes (true) or No.
    virtual void Tell(const QString&) {}
    virtual bool Ask(const QString&) { return false; }

    // The text a new QR code of a print layout starts with; an edited QR code's text becomes it.
    virtual QString QRCaption() const { return {}; }
    virtual void SetQRCaption(const QString&) {}
    // The print layout's "Show effects" and "Show crop" switches, as each paint finds them.
    virtual bool ShowEffects() const { return false; }
    virtual bool ShowSharingCrop() const { return false; }
};

// The window given, or for none the one object of the class itself.
LayoutEditorWindow& WindowOrNone(LayoutEditorWindow* window);

}  // namespace tamsel::editor
