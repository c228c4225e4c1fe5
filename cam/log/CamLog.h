// TamselCam's program-wide texts and its two logs: WriteLog for what the operator may want to
// read later (also appended to TamselCam.log in the documents folder when that is switched on)
// and TraceDebug for traffic details (debug output only). Both may be called from any thread;
// each call writes one line, whatever line breaks the text holds.
#pragma once

#include "platform/LogSink.h"

#include <QString>

namespace tamsel::cam {

// The program's title: message box captions, the window title, the About box.
inline const QString kCamTitle = QStringLiteral("TamselCam");

// The version text the window shows ("1.0"); empty until the window has set it.
QString programVersionText();
void setProgramVersionText(const QString& text);

// "%Y%m%d_%H%M%S: " of the local time now.
QString FormatLogTime();
// "%02d:%02d:%02d.%03d: " of the local time now.
QString FormatDebugTime();

void WriteLog(const QString& text);
void TraceDebug(const QString& text);

// Logging to the file (off until the settings are read).
void SetLogToFile(bool on);
bool LogToFile();
// The log file; empty until first use, then the documents folder and "/TamselCam.log".
// Tests may set it (an empty path: worked out again on next use).
QString LogFilePath();
void SetLogFilePath(const QString& path);

// Where debug lines go (tests capture them); nullptr restores the default: log lines to stderr,
// traffic details too when the environment variable TAMSEL_CAM_DEBUG is 1.
LogSink SetDebugSink(LogSink sink);

}  // namespace tamsel::cam
