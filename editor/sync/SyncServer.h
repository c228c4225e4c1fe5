// TamselEditor's local sync server: a small HTTP/1.1 file server that lets booth iPads on the
// LAN download the events below the editor's events root.
//
// How the main window uses it:
// - It owns one SyncServer (member, e.g. `SyncServer sync;`) which holds the whole sync state
//   (SyncPort, RunLocalSyncServer, keep-running and running flags, error text, retry time,
//   files-served count, events root, LAN address, program version) under one lock.
// - OnInitDialog: setPort(SyncPort from the registry, default 8080), setRunLocalSyncServer(
//   RunLocalSyncServer, default 0), setLanAddress(lan address), setProgramVersion(version);
//   then, when runLocalSyncServer(), start(). Start a 1000 ms timer.
// - LoadEventsFile: setEventsRoot(folder of events.xml); connections read it under the lock.
// - Timer tick: `QString t = sync.onTimer();` (restarts a failed listener when due);
//   when t differs from the status label's text, set it and re-arm the timer with 250 ms,
//   else with 1000 ms (SyncServer::nextTimerIntervalMs).
// - OnLocalSync: `if (!sync.isRunning()) sync.start();` run CLocalSyncDialog; afterwards
//   setRunLocalSyncServer(dialog value) and, when it is now clear, stop().
// - OnCancel/close: write port() and runLocalSyncServer() back to the registry.
// - OnDestroy (or the destructor): shutdown() stops listening and waits (bounded) for the
//   connections in hand, then cuts off the rest; nothing is left using freed state.
// Connections run on the program's network core (common/net): no thread per connection; a
// peer that sends its request or reads its reply below the minimum rate is dropped.
// - Whenever the window title changes, PublishEditorWindowTitle(title) (EditorInstances.h)
//   so that a second editor can tell "another copy of the Event Editor is running".
#pragma once

#include "platform/LogSink.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tamsel::editor {

struct SyncServerState;

class SyncServer {
public:
    static constexpr int kDefaultPort = 8080;

    SyncServer();
    ~SyncServer();  // shutdown()
    SyncServer(const SyncServer&) = delete;
    SyncServer& operator=(const SyncServer&) = delete;

    // Settings (registry values of the main window).
    int port() const;
    // A new port takes effect at once on a running listener (it rebinds).
    void setPort(int port);
    bool runLocalSyncServer() const;
    void setRunLocalSyncServer(bool run);

    // Program-wide values the server shows and uses.
    void setLanAddress(const QString& address);
    QString lanAddress() const;
    void setProgramVersion(const QString& version);
    // The folder of the loaded events.xml ("" before one is loaded: every request gets 404).
    void setEventsRoot(const QString& root);
    QString eventsRoot() const;

    // State.
    bool isRunning() const;
    QString errorText() const;
    int filesServed() const;
    // The port the listener is bound to (differs from port() only for port 0), 0 when none.
    int listeningPort() const;
    int activeConnections() const;

    // Starts listening (running := true, error text cleared, files served := 0); a failed bind
    // sets the error text and the retry time. Does nothing when a listener is running.
    void start();
    // Stops listening (running := false). Connections in hand finish.
    void stop();
    // Stops for good (keep-running := false) and waits up to timeoutMs for open connections;
    // connections still open then are cut off. True when all ended.
    bool shutdown(int timeoutMs = 2000);

    // "Local sync server http://<lan>[:port][, files served: N]", or "Local sync server: "
    // + the error text, or "Local sync server: error not running".
    QString statusText() const;
    // The main window's timer tick: statusText(), and with an error, RunLocalSyncServer set and
    // the retry time passed, a new listener is started.
    QString onTimer();
    static int nextTimerIntervalMs(bool textChanged) { return textChanged ? 250 : 1000; }

    // Tuning and hooks (tests, tools).
    void setRetryDelayMs(int ms);    // default 5000
    void setMaxRequestBytes(int n);  // default 16384
    // A peer sending its request or reading its reply slower than this over the rate window is
    // dropped (default 256; 0: off). Both apply to connections accepted from then on.
    void setMinBytesPerSecond(int n);
    void setRateWindowSeconds(int seconds);  // default 60
    int minBytesPerSecond() const;
    int rateWindowSeconds() const;
    // Files are looked up with the kernel keeping the lookup beneath the events root (openat2);
    // false: the way taken where the kernel lacks it, by a check of the opened file's real path.
    void setConfinedOpen(bool confined);
    // Receives the text of each failed request (the debugger output of the original).
    void setDebugOutput(tamsel::LogSink sink);
    // Counts editor windows with a loaded events file (default: CountEditorWindows()).
    void setEditorWindowCounter(std::function<int()> counter);

private:
    struct Listener;
    bool bind(int port);
    std::shared_ptr<SyncServerState> state_;
    std::unique_ptr<Listener> listener_;
};

// ---- request handling, exposed for tests -----------------------------------------------------

// The path of a GET request as the server reads it: "GET " and a line feed are required; the
// path runs to the first blank of the first line; "+" stays "+", %XX escapes are decoded as
// UTF-8 and "*" becomes "+". nullopt with *error ("Not found #1", "Not found #2") otherwise.
std::optional<QString> ParseSyncRequestPath(const QByteArray& request, QString* error);

// The Content-Type for a file name by its extension (any case), empty when it is not served:
// .xml application/xml, .jpg image/jpeg, .png image/png, .gif image/gif, .mp3 audio/mp3,
// .mp4 video/mp4, .mov video/quicktime.
QString SyncContentType(const QString& fileName);

// The exact reply to every failed request: "HTTP/1.1 404\r\n\r\n" and one 0 byte.
QByteArray SyncNotFoundReply();

// The status line of the server from its state (what statusText() shows).
QString FormatSyncStatus(bool running, const QString& lanAddress, int port, int filesServed, const QString& errorText);

}  // namespace tamsel::editor
