// Replacing a file as a whole: the data goes to a temporary file beside the target, which is
// renamed over it, so a crash or a full disk never leaves half a file behind. Free of Qt, so
// that the editor's command-line mode can use it without loading Qt.
//
// Temporary files have one name form, "." + the target's name (cut to 200 bytes) + "." + six
// letters or digits + ".tamsel-tmp", are owner-only while they exist and are held under an
// advisory lock (flock) while they are written. A copy left behind by a crash between writing
// and renaming is therefore recognised and removed by the first save into its folder made by a
// later process (or by this one when the folder is first written); a temporary file whose
// writer is still at work is never touched. On a file system that takes no lock (some shares)
// files are written without it, and no copy there is taken for stale.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tamsel {

struct AtomicWriteOptions {
    // Permission bits of the written file; -1 keeps those of the file it replaces, or gives a
    // new file 0666 less the process's umask.
    int mode = -1;
    // Flush the data to the disk before the rename (a crash of the machine then leaves the old
    // or the new file, never an empty one).
    bool sync = true;
    // Refuse to replace an existing file that has no write permission ("Permission denied"),
    // as writing into it in place would be refused. Checked on the permission bits, so it
    // holds for the superuser too.
    bool refuseReadOnly = true;
    // Asked once the new file is written (and synced), right before it is renamed over path,
    // with the new file open as newFile: false leaves whatever stands at path as it is and fails
    // the write (ECANCELED). A writer that read the file first checks here that nobody replaced
    // it since, so that it never puts back what it read over someone else's file.
    std::function<bool(int newFile)> beforeReplace;
};

// Writes size bytes to path as described above (a link is written through: the file it
// leads to is replaced). On failure returns false, leaves an existing file as it was, removes
// the temporary file and puts the reason into *error.
bool writeFileAtomicallyRaw(const std::string& path, const char* data, std::size_t size,
                            const AtomicWriteOptions& options = {}, std::string* error = nullptr);

// True when fileName (a name without folder) has the temporary files' name form.
bool isAtomicWriteTempName(std::string_view fileName);

// The name of the file a temporary file stands for (cut as the temporary name cuts it), or ""
// when fileName has not the form.
std::string atomicWriteTargetName(std::string_view fileName);

// Removes path when it is a stale temporary file: the name form, a regular file (not a link)
// of this user, and no writer holds its lock (writers in this process and in others hold it
// from the file's making until it is renamed or removed, so a file still being written is never
// taken). True when removed.
bool removeStaleAtomicWriteTemp(const std::string& path);

// Removes the stale temporary files in folder and in every folder below it (links are not
// followed); returns how many. keepGoing, when given, is asked before each entry and ends the
// walk when false.
int removeStaleAtomicWriteTemps(const std::string& folder, const std::function<bool()>& keepGoing = {});

}  // namespace tamsel
