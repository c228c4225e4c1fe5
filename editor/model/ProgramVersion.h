// The editor's version text, written as the `version` attribute of every XML file the
// editor writes (settings.xml, event_info.xml, events.xml). Set once by the main window
// when it is built; empty until then.
#pragma once

#include <QString>

namespace tamsel::editor {

extern QString programVersion;

}  // namespace tamsel::editor
