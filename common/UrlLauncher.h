// Opening an address (a web page, a file:// document or folder) in the desktop's program for
// it, without waiting for that program, and hearing when nothing could open it. Both programs
// with windows open their help pages, previews and folders through it; tests install a hook.
//
//   openUrl(url, dialog, [dialog] { /* say that url could not be opened */ });
#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace tamsel {

// Opens url with the desktop's launcher, xdg-open as PATH finds it, started in a session of its
// own and never waited for: the program's reaper (ChildReaper.h) collects its exit, however
// long it runs (on some desktops xdg-open runs as long as the browser it started). failed runs
// on the GUI thread when the launcher cannot be started (at once) or ends with a status other
// than 0 (later, from the event loop): a launcher without a browser to start fails that way.
// With a context, a failure that comes later runs only while context still exists. Without
// xdg-open on PATH the address goes to QDesktopServices, and failed runs at once when that
// starts nothing. Call it on the GUI thread.
void openUrl(const QString& url, QObject* context = nullptr, std::function<void()> failed = {});

// Tests: a non-empty hook receives every address in place of the launcher and answers at once
// whether it could be opened (false runs failed at once); an empty one restores the launcher.
// Returns the previous hook.
using UrlOpenHook = std::function<bool(const QString& url)>;
UrlOpenHook setUrlOpenHook(UrlOpenHook hook);

// Launchers started whose end has not yet been handled (its failure run or dropped): tests
// wait for it to come back to 0 before they look.
int urlLaunchesUnderWay();

}  // namespace tamsel
