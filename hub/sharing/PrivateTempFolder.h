// The hub's private temporary folder: the guests' photos prepared for sending, the messages
// handed to the mail service and the print documents go there. One folder per process,
// "tamsel-hub-" + six letters or digits below the system's temporary folder, owner-only,
// removed when the process ends.
//
// The process holds a lock (flock) on a small file in its folder, kPrivateTempLockName, for as
// long as it uses the folder. So a folder that a process left behind (one ended at once after
// a Close found a send still under way, or killed) is told from one in use, also while several
// hubs of the user run: RemoveStalePrivateTempFolders, run as the hub starts, removes the first
// kind only.
//
//   const QString folder = PrivateTempFolder();   // "" when it cannot be made
//   RemoveStalePrivateTempFolders(QDir::tempPath(), log);
#pragma once

#include "platform/LogSink.h"

#include <QString>
#include <QStringView>
#include <functional>

namespace tamsel::hub {

// The file in each folder whose lock its process holds.
inline constexpr char kPrivateTempLockName[] = ".in-use.lock";

// This process's folder: made on first use (and again when it has gone), with its lock file
// locked; "" when it cannot be made. On a file system that takes no lock at all the folder is
// used without one (and no sweep ever takes it for left behind).
QString PrivateTempFolder();

// True when name (without folder) has the folders' name form.
bool IsPrivateTempFolderName(QStringView name);

// Removes the folders that processes of this user left behind directly in parent: of the name
// form, a folder (not a link) of this user, holding the lock file (a regular file of this user,
// not a link) whose lock can be taken now. Everything else stays: a folder in use by a running
// process (this one's too), one without the lock file (still being made, or of an older hub),
// one whose file system takes no lock, links, other users' folders, other names. Links inside a
// removed folder are removed, never followed. keepGoing, when given, is asked before each folder
// and ends the sweep when false. Logs how many were removed, when any were, and each folder
// that could not be removed whole (what is left of it keeps its lock file, so a later start
// tries again). Returns how many were removed.
int RemoveStalePrivateTempFolders(const QString& parent, const LogSink& log,
                                  const std::function<bool()>& keepGoing = {});

}  // namespace tamsel::hub
