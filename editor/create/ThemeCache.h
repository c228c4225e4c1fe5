// Caches of the theme lookups for the length of one event creation: the sorted file names of
// each folder and the decoded theme images. Outside a scope nothing is cached (each call reads
// the disk), so a theme edited between two creations is always read afresh.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

namespace tamsel::editor {

class ThemeCache {
public:
    // Caches for this thread while the object lives (scopes nest: the outer one serves).
    ThemeCache();
    ~ThemeCache();
    ThemeCache(const ThemeCache&) = delete;
    ThemeCache& operator=(const ThemeCache&) = delete;

    // The names of the files of folder (hidden ones too), sorted with ASCII letters folded
    // to lower case, then by exact value.
    static const QStringList& filesOf(const QString& folder);
    // The image at path (null when it cannot be read).
    static QImage image(const QString& path);

private:
    QHash<QString, QStringList> files_;
    QHash<QString, QImage> images_;
    ThemeCache* outer_ = nullptr;
};

}  // namespace tamsel::editor
