// Where a part of the suite hands its log lines: each program's own log (the hub's status list
// and log file, TamselCam's WriteLog/TraceDebug, the editor's debug output) implements it, and
// the network core, the hub's workers, TamselCam's debug output and the sync server take one.
// Each call is one line; a sink may be called from any thread, so it must be safe to call from
// the caller's worker threads. An empty sink drops the lines.
#pragma once

#include <QString>
#include <functional>

namespace tamsel {

using LogSink = std::function<void(const QString& line)>;

}  // namespace tamsel
