/*
 * Reads, renames and places the virtual props of a profile folder. ListProps builds entries whose
 * name starts out equal to their file. ResizeProp gives an entry and its mirrored partner a new
 * size tag, PropsChanged tells whether any name now differs from its file, and SaveProps renames
 * those files. PropSizeOf reads a tag's numbers, PropSizeTag writes them, and PropPlacement turns
 * them into a rectangle on the sample portrait.
 */
#include "editor/pagescore/VirtualProps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace tamsel::editor {

QString GetPropBaseName(const QString& fileName) {
    const qsizetype underscore = fileName.indexOf(QLatin1Char('_'));
    // An underscore at index 0 is passed over, so "_x.png" falls back to the dot and gives "_x".
    // "prop1Normal_{w60%h45%}.png" gives "prop1Normal", and a name with neither character gives an
    // empty string.
    if (underscore >= 1) return fileName.left(underscore);
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    if (dot >= 0) return fileName.left(dot);
    return {};
}

QString PropSizeTag(int w, int h) { return QStringLiteral("_{w%1%h%2%}.png").arg(w).arg(h); }

PropSize PropSizeOf(const QString& name) {
    PropSize size;
    const QString lower = name.toLower();
    const qsizetype brace = lower.indexOf(QLatin1Char('{'));
    // A brace at index 0, or no brace at all, leaves both numbers at 50.
    if (brace < 1) return size;
    const QString tag = lower.mid(brace + 1);
    // The greedy ".*" makes each expression take the last "w<digits>%" (or "h<digits>%") after the
    // brace; in "w60%h45%}.png" they find 60 and 45.
    static const QRegularExpression wExpr(QStringLiteral("^.*w(\\d+)%.*$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression hExpr(QStringLiteral("^.*h(\\d+)%.*$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    // Digits beyond an int read as a number beyond every range.
    const auto number = [](const QString& digits) {
        bool ok = false;
        const int v = digits.toInt(&ok);
        return ok ? v : 1000000;
    };
    if (const QRegularExpressionMatch m = wExpr.match(tag); m.hasMatch()) size.w = number(m.captured(1));
    if (const QRegularExpressionMatch m = hExpr.match(tag); m.hasMatch()) size.h = number(m.captured(1));
    return size;
}

namespace {

// A name's base as the tag is replaced: the name less ".png", cut before its "_{".
QString taggedBase(const QString& name) {
    // The last four characters are dropped without a check, so the name must end in ".png".
    // "prop1Normal.png" and "prop1Normal_{w60%h45%}.png" both give "prop1Normal".
    QString base = name.left(name.size() - 4);
    const qsizetype tag = base.indexOf(QLatin1String("_{"));
    // A "_{" at index 0 is not cut, which keeps the base from becoming empty.
    if (tag >= 1) base = base.left(tag);
    return base;
}

bool isPropFile(const QFileInfo& info) {
    return info.isFile() && info.fileName().startsWith(QLatin1String("prop"), Qt::CaseInsensitive) &&
           info.suffix().toLower() == QLatin1String("png");
}

}  // namespace

QString PropNameWithSize(const QString& name, int w, int h) { return taggedBase(name) + PropSizeTag(w, h); }

QString PropPartnerBase(const QString& base) {
    const qsizetype reversed = base.indexOf(QLatin1String("Reversed"));
    // "Reversed" at index 4 to 6 stands right after "prop" and up to two more characters. Removing
    // its 8 characters turns "prop1ReversedNormal" into "prop1Normal".
    if (reversed >= 4 && reversed <= 6) return QString(base).remove(reversed, 8);
    // One digit after "prop" puts "Reversed" at 5 ("prop1Normal" -> "prop1ReversedNormal"), a
    // second digit at 6 ("prop12Normal" -> "prop12ReversedNormal"). min keeps a short base from
    // being indexed past its end.
    const int at = base.size() > 5 && base.at(5).isDigit() ? 6 : 5;
    return QString(base).insert(std::min<qsizetype>(at, base.size()), QLatin1String("Reversed"));
}

QRect PropPlacement(QSize prop, int w, int h) {
    // 21800 is the portrait's eye distance 218 times 100, so the eyes span w percent of the prop's
    // width: w 60 gives 363. A 400 x 300 prop then gets height 272. The top is set so the eye line
    // lies h percent of the height above the bottom: 272 * 45 / 100 - 272 + 1044 = 894, and x =
    // (1500 - 363) / 2 = 568.
    const int width = 21800 / std::max(w, 1);
    const int height = prop.width() > 0 ? int(qint64(prop.height()) * width / prop.width()) : 0;
    return QRect((kPortraitWidth - width) / 2, height * h / 100 - height + kPortraitEyeLine, width, height);
}

QList<PropEntry> ListProps(const QString& folder) {
    // Name order (case first ignored, then exact), so the list is the same on every opening.
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    files.erase(std::remove_if(files.begin(), files.end(), [](const QFileInfo& f) { return !isPropFile(f); }),
                files.end());
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int c = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.fileName() < b.fileName();
    });
    QList<PropEntry> entries;
    for (const QFileInfo& f : files) {
        const QString base = GetPropBaseName(f.fileName());
        // A "Reversed" base is never listed from its own file. Only the search below adds it,
        // right after its Normal prop.
        if (base.indexOf(QLatin1String("Reversed")) >= 1) continue;
        entries.append({f.fileName(), f.fileName()});
        // "Normal" must not start the base. The partner is the first file in sort order that
        // begins with the replaced base in any case, so a tagged partner file matches too.
        if (base.indexOf(QLatin1String("Normal")) < 1) continue;
        const QString partner = QString(base).replace(QLatin1String("Normal"), QLatin1String("ReversedNormal"));
        for (const QFileInfo& p : files) {
            if (p.fileName().startsWith(partner, Qt::CaseInsensitive)) {
                entries.append({p.fileName(), p.fileName()});
                break;
            }
        }
    }
    return entries;
}

void ResizeProp(QList<PropEntry>& entries, int index, int w, int h) {
    if (index < 0 || index >= entries.size()) return;
    const QString base = taggedBase(entries[index].name);
    const QString tag = PropSizeTag(w, h);
    entries[index].name = base + tag;
    // The partner: the entry of the partner's base, looked for after the selected one first.
    const QString partner = PropPartnerBase(base);
    const qsizetype n = entries.size();
    // k runs from 1 to n - 1 and wraps, so the selected entry is never its own partner and only
    // the first match is renamed. The partner takes the derived base's spelling plus the tag.
    for (qsizetype k = 1; k < n; ++k) {
        PropEntry& e = entries[(index + k) % n];
        if (GetPropBaseName(e.name).compare(partner, Qt::CaseInsensitive) == 0) {
            e.name = partner + tag;
            break;
        }
    }
}

bool PropsChanged(const QList<PropEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const PropEntry& e) { return e.name != e.file; });
}

QStringList SaveProps(const QString& folder, const QList<PropEntry>& entries) {
    const QDir dir(folder);
    QStringList failed;
    for (const PropEntry& e : entries) {
        // Entries that still carry their file's name are left alone.
        if (e.name == e.file) continue;
        // QFile::rename never replaces an existing file.
        if (!QFile::rename(dir.filePath(e.file), dir.filePath(e.name)))
            failed << e.file + QStringLiteral(" -> ") + e.name;
    }
    return failed;
}

}  // namespace tamsel::editor
