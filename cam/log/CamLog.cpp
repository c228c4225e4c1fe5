#include "cam/log/CamLog.h"

#include "platform/Codepage.h"
#include "platform/Locked.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace tamsel::cam {

namespace {

Locked<QString> versionText;

std::atomic<bool> logToFile{false};
std::mutex logMutex;  // the log file and its path
QString logPath;

std::mutex sinkMutex;
LogSink debugSink;

// Traffic details reach stderr only when asked for (TAMSEL_CAM_DEBUG=1): live view alone writes
// fifty of them a second.
bool traceToStderr() {
    static const bool on = qEnvironmentVariableIntValue("TAMSEL_CAM_DEBUG") != 0;
    return on;
}

void debugOut(const QString& line, bool trace) {
    LogSink sink;
    {
        std::lock_guard lock(sinkMutex);
        sink = debugSink;
    }
    if (sink) {
        sink(line);
        return;
    }
    if (trace && !traceToStderr()) return;
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

}  // namespace

QString programVersionText() { return versionText.get(); }

void setProgramVersionText(const QString& text) { versionText.set(text); }

QString FormatLogTime() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss: ")); }

QString FormatDebugTime() { return QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz: ")); }

// One call is one line: a line end the text closes with is the line's own; any other CR or LF
// (a peer's text may carry them) is written as \r or \n.
static QString oneLine(const QString& text) {
    QString body = text;
    if (body.endsWith(QLatin1Char('\n'))) body.chop(body.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    body.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return body + QLatin1Char('\n');
}

void TraceDebug(const QString& text) { debugOut(FormatDebugTime() + oneLine(text), true); }

void WriteLog(const QString& text) {
    const QString line = FormatLogTime() + oneLine(text);
    debugOut(line, false);
    if (!logToFile) return;
    std::lock_guard lock(logMutex);
    if (logPath.isEmpty()) {
        const QString docs = documentsFolder();
        if (docs.isEmpty()) return;
        logPath = QDir(docs).filePath(QStringLiteral("TamselCam.log"));
    }
    // Appended in text mode as the log has always been written: 8-bit text, CR LF line ends.
    QByteArray bytes = toWindows1252(line);
    bytes.chop(1);
    bytes += "\r\n";
    if (FILE* f = std::fopen(QFile::encodeName(logPath).constData(), "ab")) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
        std::fclose(f);
    }
}

void SetLogToFile(bool on) { logToFile = on; }

bool LogToFile() { return logToFile; }

QString LogFilePath() { return lockedCopy(logMutex, logPath); }

void SetLogFilePath(const QString& path) { lockedAssign(logMutex, logPath, path); }

LogSink SetDebugSink(LogSink sink) {
    std::lock_guard lock(sinkMutex);
    LogSink previous = std::move(debugSink);
    debugSink = std::move(sink);
    return previous;
}

}  // namespace tamsel::cam
