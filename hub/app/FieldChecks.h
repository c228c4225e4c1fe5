// The ordered checks a hub dialog makes of its fields before it goes on.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <initializer_list>

namespace tamsel::hub {

struct FieldCheck {
    bool failed;       // the field's value is not acceptable
    const char* text;  // the error shown for it
    QWidget* focus;    // the field that gets the focus
};

// Goes through the checks in order: the first that failed shows its text as an error (caption
// "Tamsel Hub") and puts the focus on its field. True when none failed.
bool passFieldChecks(QWidget* parent, std::initializer_list<FieldCheck> checks);

}  // namespace tamsel::hub
