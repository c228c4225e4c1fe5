// The upload server: a listener on syncPort on the program's network core (common/net; no
// thread per connection). Each connection reads one request (bare JSON FILE, POST /upload.php
// or POST /status.php) as it arrives, stores the file under the sending iPad's download folder
// (on the core's worker pool) or passes on its STATUS, answers and closes. A request ends only
// after idle reads (about 5 s of silence), never by its total time; a peer that sends below the
// minimum rate for a whole window is answered as incomplete. Every request holds room in the
// memory budget for all it buffers, from its first byte: its buffer grows only by room granted,
// and while the budget is taken up by others it waits (not reading) for at most the silence
// allowed. While requests wait, one that goes quiet for an idle read is answered at once, and
// when every request holding room waits to grow, the one holding least is answered as
// incomplete, so that the rest go on.
//
// How the main dialog uses it:
//   UploadServerConfig cfg; fill it from the settings (syncPort, password as stored (encrypted
//   hex), downloadDir, print, runCommandOnDownloadedFiles, cmdline, maxMessageBytes);
//   HubSink sink{ .logMessage = [state](auto& t){ state->LogMessage(t); },
//                 .queuePrintFile = [state](auto& p){ state->QueuePrintFile(p); },
//                 .statusReceived = [..](uint32 addr, const StatusMessage& m){ lock stateLock;
//                     ProcessStatusMessage(devices, addr, m, password, now); unlock;
//                     SetDeviceListChanged(true); } };
//   UploadServer server(sink); server.start(cfg);      // start-up (the upload listener worker)
//   server.setConfig(cfg);                             // after Preferences; a new port re-binds
//   server.stop();                                     // OnDestroy: returns when every
//                                                      // connection and store has ended
// The sink's functions are called from the core's threads, never after stop() has returned.
// listening() stands for listenerRunning.
#pragma once

#include "hub/server/HubProtocol.h"
#include "platform/LogSink.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace tamsel::hub {

struct UploadServerConfig {
    int port = 5502;      // syncPort; 0 picks a free port (tests)
    QString bindAddress;  // empty: every local address
    QString password;     // the setting as stored (EncryptString hex); empty: no keys
    QString downloadDir = QStringLiteral("{documents}/Tamsel Didav for iPad/downloads/{iPadName}");
    bool print = false;  // queue stored session summaries for printing
    bool runCommandOnDownloadedFiles = false;
    QString cmdline;                                  // operator's command; the stored file's path follows as "$1"
    qint64 maxMessageBytes = 512LL * 1024 * 1024;     // longest request accepted
    qint64 memoryBudgetBytes = 1024LL * 1024 * 1024;  // bytes all requests hold at once; more wait
    int minBytesPerSecond = 256;                      // a sender below this over a whole window is cut off (0: off)
    int rateWindowSeconds = 60;
    int idleReadMs = 100;   // one idle read
    int maxIdleReads = 50;  // a request fails after more idle reads than this in a row
};

struct HubSink {
    LogSink logMessage;                                       // LogMessage
    std::function<void(const QString& path)> queuePrintFile;  // QueuePrintFile
    // A STATUS from POST /status.php, sender's IPv4 address in host order. The receiver runs
    // ProcessStatusMessage on its devices under stateLock and sets the device-list flag.
    std::function<void(std::uint32_t address, const StatusMessage& m)> statusReceived;
    // Runs the operator's command without waiting, the stored file's path as its "$1"; result
    // 0 or 1 is success. Empty: RunCommand.
    std::function<int(const QString& command, const QString& file)> runCommand;
};

class UploadServer {
public:
    explicit UploadServer(HubSink sink);
    ~UploadServer();  // stop()
    UploadServer(const UploadServer&) = delete;
    UploadServer& operator=(const UploadServer&) = delete;

    // Starts listening (once) on cfg.port; a bind failure is logged and leaves the server
    // without a port until the setting changes.
    void start(const UploadServerConfig& cfg);
    // New settings; connections accepted from now on use them; a changed port re-binds once.
    void setConfig(const UploadServerConfig& cfg);
    UploadServerConfig config() const;
    // Stops accepting, ends connections still reading, lets stores under way finish and
    // answer, and returns once every connection has ended.
    void stop();

    bool listening() const;       // started and not stopped (listenerRunning)
    int boundPort() const;        // the port actually bound, 0 when not bound
    int liveConnections() const;  // connections not yet ended
    // True when bound (binding happens within start and setConfig).
    bool waitBound(int timeoutMs = 5000) const;

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

}  // namespace tamsel::hub
