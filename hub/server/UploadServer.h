// The upload server: a TCP listener on syncPort and one thread per connection, each reading
// one request (bare JSON FILE, POST /upload.php or POST /status.php), storing the file under
// the sending iPad's download folder or passing on its STATUS, answering and closing.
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
//   server.stop();                                     // OnDestroy: returns when the listener and
//                                                      // every connection thread have ended
// The sink's functions are called from the listener and connection threads, never after stop()
// has returned. listening() stands for listenerRunning.
#pragma once

#include "hub/server/HubProtocol.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace tamsel::hub {

struct UploadServerConfig {
    int port = 5502;                 // syncPort; 0 picks a free port (tests)
    QString bindAddress;             // empty: every local address
    QString password;                // the setting as stored (EncryptString hex); empty: no keys
    QString downloadDir = QStringLiteral("{documents}/Tamsel Didav for iPad/downloads/{iPadName}");
    bool print = false;              // queue stored session summaries for printing
    bool runCommandOnDownloadedFiles = false;
    QString cmdline;                 // operator's command; the stored file's path is appended
    qint64 maxMessageBytes = 512LL * 1024 * 1024;  // longest request accepted
    int maxConnections = 32;         // connections served at once; more are closed unanswered
    int maxRequestSeconds = 900;     // longest one request may take to arrive (a trickling peer)
    int idleReadMs = 100;            // one idle read
    int maxIdleReads = 50;           // a request fails after more idle reads than this in a row
};

struct HubSink {
    std::function<void(const QString& text)> logMessage;         // LogMessage
    std::function<void(const QString& path)> queuePrintFile;     // QueuePrintFile
    // A STATUS from POST /status.php, sender's IPv4 address in host order. The receiver runs
    // ProcessStatusMessage on its devices under stateLock and sets the device-list flag.
    std::function<void(std::uint32_t address, const StatusMessage& m)> statusReceived;
    // Runs the operator's command without waiting; result 0 or 1 is success. Empty: RunCommand.
    std::function<int(const QString& command)> runCommand;
};

class UploadServer {
public:
    explicit UploadServer(HubSink sink);
    ~UploadServer();  // stop()
    UploadServer(const UploadServer&) = delete;
    UploadServer& operator=(const UploadServer&) = delete;

    // Starts the listener thread (once). The first round binds cfg.port.
    void start(const UploadServerConfig& cfg);
    // New settings; connections accepted from now on use them; a changed port re-binds once.
    void setConfig(const UploadServerConfig& cfg);
    UploadServerConfig config() const;
    // Stops accepting, aborts connections still reading, waits for every thread to end.
    void stop();

    bool listening() const;          // the listener thread runs (listenerRunning)
    int boundPort() const;           // the port actually bound, 0 when not bound
    int liveConnections() const;     // connection threads not yet ended
    // Waits until a bind has been tried since start/setConfig (tests); true when bound.
    bool waitBound(int timeoutMs = 5000) const;

    struct Impl;
private:
    std::shared_ptr<Impl> d;
};

}  // namespace tamsel::hub
