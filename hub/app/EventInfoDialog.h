// The Event Info dialog: the current event's name, five event strings and the prints left in
// the quota. The menu command fills it from the shared event information and writes it back on OK.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "hub/app/DialogButtons.h"

#include <QDialog>
#include <QString>
#include <array>

namespace tamsel::hub {

inline constexpr int kMaxPrintCounter = 100000000;

class CEventInfoDialog : public QDialog, public DialogButtons {
    Q_OBJECT
public:
    explicit CEventInfoDialog(QWidget* parent = nullptr);

    QString eventName;
    std::array<QString, 5> eventStrings;
    int printCounter = 0;

    void showMembers();
    bool readControls();  // false with the range message shown when the counter is refused
    int exec() override;

    QLineEdit* eventNameEdit;
    std::array<QLineEdit*, 5> eventStringEdits;
    QLineEdit* printCounterEdit;

public slots:
    void accept() override;
};

}  // namespace tamsel::hub
