#include "common/ui/HelpPage.h"

#include "common/UrlLauncher.h"
#include "common/ui/MessageBox.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace tamsel {

void openHelpPageInBrowser(QWidget* parent, const QString& caption, const QString& url) {
    QPointer<QWidget> over(parent);
    // The word is wanted even when the window that asked has closed before the launcher ended.
    openUrl(url, nullptr, [over, caption, url] {
        showMessage(over ? over.data() : QApplication::activeWindow(), caption,
                    QStringLiteral("Unable to open a web browser for the help page:\n") + url, MbIcon::Information);
    });
}

}  // namespace tamsel
