/*
 * Builds the OK/Cancel button box and the bottom button row shared by the settings dialogs.
 */
#include "editor/pages/PageDialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>

namespace tamsel::editor {

QDialogButtonBox* OkCancelButtons(QDialog* dialog, std::function<void()> onOk) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // OK does not accept the dialog by itself; onOk decides whether to close it, so invalid values
    // can keep it open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [onOk = std::move(onOk)] { onOk(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> left, QWidget* end) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : left) row->addWidget(w);
    // The stretch pushes end to the right edge whatever the count of left buttons.
    row->addStretch(1);
    row->addWidget(end);
    return row;
}

}  // namespace tamsel::editor
