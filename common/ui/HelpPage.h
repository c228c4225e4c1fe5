// A program's online help page opened in the browser, with a word to the user when no browser
// could open it.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QString>

namespace tamsel {

// Opens url with the desktop's launcher (openUrl, common/UrlLauncher.h). When nothing could be
// started, or the launcher ends with a failure (it found no browser), an information box with
// the caption says "Unable to open a web browser for the help page:\n" and the address, over
// parent, or over the active window when parent is none or has closed meanwhile.
void openHelpPageInBrowser(QWidget* parent, const QString& caption, const QString& url);

}  // namespace tamsel
