/*
 * Memoises folder listings and decoded images per thread. The first live ThemeCache on a thread
 * becomes `current`, and the static lookups fill and read its two hashes. A nested cache only
 * records the one it found and serves nothing. With no cache alive, each lookup goes to disk.
 */
#include "editor/create/ThemeCache.h"

#include "common/Helpers.h"

#include <QDir>
#include <QImageReader>

#include <algorithm>

namespace tamsel::editor {

namespace {

// The cache serving this thread; null outside any scope.
thread_local ThemeCache* current = nullptr;

QStringList listFiles(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = CompareNoCaseAscii(a, b);
        // Names equal after folding fall back to exact order, so "A.png" sorts before "a.png".
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QImage readImage(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read();
}

}  // namespace

ThemeCache::ThemeCache() : outer_(current) {
    if (!current) current = this;
}

ThemeCache::~ThemeCache() {
    if (current == this) current = outer_;
}

const QStringList& ThemeCache::filesOf(const QString& folder) {
    if (!current) {
        // Overwritten by the next uncached call on this thread, so the returned reference is only
        // good until then.
        thread_local QStringList uncached;
        uncached = listFiles(folder);
        return uncached;
    }
    auto it = current->files_.find(folder);
    if (it == current->files_.end()) it = current->files_.insert(folder, listFiles(folder));
    return *it;
}

QImage ThemeCache::image(const QString& path) {
    if (!current) return readImage(path);
    auto it = current->images_.find(path);
    if (it == current->images_.end()) it = current->images_.insert(path, readImage(path));
    return *it;
}

}  // namespace tamsel::editor
