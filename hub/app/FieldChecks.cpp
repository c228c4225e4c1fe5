/*
 * Shows the first failed check as an error under the hub's title and puts the focus on its field.
 * Later checks are not looked at.
 */
#include "hub/app/FieldChecks.h"

#include "common/ui/MessageBox.h"
#include "hub/core/HubLogic.h"

#include <QWidget>

namespace tamsel::hub {

bool passFieldChecks(QWidget* parent, std::initializer_list<FieldCheck> checks) {
    for (const FieldCheck& c : checks) {
        if (!c.failed) continue;
        showMessage(parent, kHubTitle, QString::fromLatin1(c.text), MbIcon::Error);
        c.focus->setFocus();
        return false;
    }
    return true;
}

}  // namespace tamsel::hub
