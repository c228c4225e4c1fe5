// The button row at the foot of the hub's small dialogs, and the help pages its Help opens.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QString>

namespace tamsel::hub {

// The row's buttons; a dialog derives from it to keep them as its members.
struct DialogButtons {
    QPushButton* helpButton = nullptr;  // none when the dialog has no help page
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

// Where the Help button stands in the row.
enum class HelpPlace { Left, Right };

// Adds [Help] <stretch> [OK] [Cancel] to the layout (with HelpPlace::Right: <stretch> [OK]
// [Cancel] [Help]): OK is the default button and accepts the dialog, Cancel rejects it, Help
// and F1 open helpUrl in the browser. With an empty helpUrl the row has no Help button and F1
// does nothing.
// Opens a help page in the browser; when no browser can be started, or the launcher finds none,
// says so with the page's address ("Unable to open a web browser for the help page:\n" + url;
// common/ui/HelpPage.h).
void openHelpPage(QWidget* parent, const QString& url);

DialogButtons addDialogButtons(QDialog* dialog, QBoxLayout* layout, const QString& helpUrl = QString(),
                               HelpPlace helpPlace = HelpPlace::Left);

}  // namespace tamsel::hub
