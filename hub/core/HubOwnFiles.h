// The files the hub itself keeps in the downloads folders, beside what the booths upload: the
// lock in each request's folder that keeps two hubs from sending one request
// (hub/sharing/RequestClaim.h), and the temporary files every atomic write leaves there while it
// runs (the uploads themselves, the status written into requests and session summaries; their
// name form is platform/AtomicWrite.h's). The upload server refuses a path that names one of
// them, so that no booth can put a file or folder in the place of one.
#pragma once

#include <QString>

namespace tamsel::hub {

// The lock file in a request's folder.
inline constexpr char kRequestFolderLockName[] = ".tamselhub-claim.lock";

// True when name, one part of a path, is the lock's name or has the temporary files' form,
// compared without letter case: a share that ignores case takes another spelling for the same
// file.
bool isHubOwnFileName(const QString& name);

}  // namespace tamsel::hub
