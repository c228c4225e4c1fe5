// The suite's program icon, drawn from common/ui/icons/tamsel.svg (built into the library): the
// window icon of the three programs and the picture of their About boxes.
#pragma once

#include <QIcon>

namespace tamsel {

// The icon at the sizes windows, task bars and the About box ask for (16 to 256 pixels).
QIcon programIcon();
// The icon's SVG text, as built in.
const char* programIconSvg();

}  // namespace tamsel
