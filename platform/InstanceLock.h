// One running copy of a program per user: a lock file in the program's folder of the store,
// held while the program runs. A lock left by a process that has gone is taken over.
#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace tamsel {

// The held lock, or nothing when another running copy holds it. program: "TamselHub", ...
std::unique_ptr<QLockFile> acquireInstanceLock(const QString& program);

}  // namespace tamsel
