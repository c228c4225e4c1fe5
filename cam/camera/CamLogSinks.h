// Where TamselCam's camera and link write their lines: the operator's log (what the operator may
// want to read later, also kept in the log file when that is switched on) and the debug trace
// (traffic details). Whoever builds a camera or the link hands them in: the window passes its
// program logs, tests pass sinks that collect the lines, or none. Each call is one line; a sink
// may be called from the link's and the camera's threads; an empty sink drops the lines.
#pragma once

#include "platform/LogSink.h"

namespace tamsel::cam {

struct CamLogSinks {
    LogSink log;
    LogSink trace;

    void writeLog(const QString& text) const {
        if (log) log(text);
    }
    void traceDebug(const QString& text) const {
        if (trace) trace(text);
    }
};

}  // namespace tamsel::cam
