#include "editor/create/ThemeImport.h"

#include "common/Helpers.h"
#include "editor/create/ThemeCache.h"
#include "editor/model/PrintLayoutObjects.h"
#include "editor/model/XmlHelpers.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tamsel::editor {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// One pass of the layout tokenizer over text for the given directive letters.
template <class Apply>
void readDirectives(const QString& text, const char* letters, Apply apply) {
    QString rem = text;
    while (!rem.isEmpty() && rem != QLatin1String("}")) {
        qsizetype pos = -1;
        for (qsizetype i = 0; i < rem.size() && pos < 0; ++i)
            if (rem[i].unicode() < 128 && rem[i].unicode() != 0 && std::strchr(letters, char(rem[i].unicode())))
                pos = i;
        if (pos < 0) break;
        QString directive(rem[pos]);
        rem = rem.mid(pos + 1);
        if (!rem.isEmpty() && (rem[0] == QLatin1Char('X') || rem[0] == QLatin1Char('Y'))) {
            directive += rem[0];
            rem = rem.mid(1);
        }
        if (rem.isEmpty()) break;
        qsizetype n = 0;
        while (n < rem.size() && (isAsciiDigit(rem[n]) || rem[n] == QLatin1Char('.'))) ++n;
        const double value = ParseAtof(rem.left(n));
        rem = rem.mid(n);
        bool percent = false;
        if (!rem.isEmpty() && rem[0] == QLatin1Char('%')) {
            percent = true;
            rem = rem.mid(1);
        }
        apply(directive, value, percent);
    }
}

// "+ 0.5 then truncate toward zero", as the layout rounds positions.
int roundHalf(double v) { return TruncateToInt(v); }

// sscanf("%d") at text[pos]: blanks, an optional sign, digits. Saturates at the int range.
bool scanInt(const QString& text, qsizetype& pos, int& out) {
    qsizetype i = pos;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t') ||
                               text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    const qsizetype digits = i;
    long long v = 0;
    while (i < text.size() && isAsciiDigit(text[i])) {
        v = std::min<long long>(v * 10 + (text[i].unicode() - '0'), 1LL << 40);
        ++i;
    }
    if (i == digits) return false;
    if (negative) v = -v;
    out = int(std::clamp<long long>(v, INT_MIN, INT_MAX));
    pos = i;
    return true;
}

// Case-insensitive match with "*" (any run) and "?" (one character).
bool wildcardMatch(QStringView name, QStringView pattern) {
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    auto same = [](QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); };
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
    return p == pattern.size();
}

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The entry of folder named name without regard to case, as a full path; empty when none.
QString childNoCase(const QString& folder, const QString& name) {
    if (folder.isEmpty() || name.isEmpty()) return {};
    const QString found = findNoCase(folder, name);
    return found.isEmpty() ? QString() : joined(folder, found);
}

QString subFolder(const QString& folder, const QString& name) {
    const QString path = childNoCase(folder, name);
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

QString orientationName(bool portrait) { return portrait ? QStringLiteral("portrait") : QStringLiteral("landscape"); }

QString replacedNoCase(QString text, const QString& from, const QString& to) {
    if (!from.isEmpty() && !to.isEmpty()) text.replace(from, to, Qt::CaseInsensitive);
    return text;
}

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

// folder/device/orientation, folder/device, folder/orientation and folder: those that exist.
QStringList specificFolders(const QString& folder, const QString& deviceFolder, bool portrait) {
    QStringList out;
    const QString device = subFolder(folder, deviceFolder);
    if (!device.isEmpty()) {
        const QString deviceOrientation = subFolder(device, orientationName(portrait));
        if (!deviceOrientation.isEmpty()) out << deviceOrientation;
        out << device;
    }
    const QString orientation = subFolder(folder, orientationName(portrait));
    if (!orientation.isEmpty()) out << orientation;
    out << folder;
    return out;
}

}  // namespace

// ---- layout ----------------------------------------------------------------------------------

namespace {

// The size of a w x h image on a W x H screen, read step by step from the size directives.
struct LayoutSize {
    int W, H, w, h;
    int width = w, height = h;

    // The length a directive asks for: pixels, or per cent (below 100) of the screen's side
    // that the directive names; 0 or less, and 100 % or more, keep the current length.
    static int proposed(int current, int base, double v, bool percent) {
        if (v <= 0) return current;
        if (!percent) return TruncateToInt(v);
        return v < 100 ? TruncateToInt(base * v / 100.0 + 0.5) : current;
    }
    // A width within the screen, the height in the image's proportions; cut to the screen's
    // height when that comes out taller.
    void setWidth(int proposedWidth) {
        width = std::min(proposedWidth, W);
        height = int(qint64(width) * h / w);
        if (height > H) {
            height = H;
            width = int(qint64(H) * w / h);
        }
    }
    void setHeight(int proposedHeight) {
        height = std::min(proposedHeight, H);
        width = int(qint64(height) * w / h);
        if (width > W) {
            width = W;
            height = int(qint64(W) * h / w);
        }
    }
    // W (WY: per cent of the height) and H (HX: per cent of the width).
    void apply(const QString& d, double v, bool percent) {
        if (d[0] == QLatin1Char('W'))
            setWidth(proposed(width, d == QLatin1String("WY") ? H : W, v, percent));
        else
            setHeight(proposed(height, d == QLatin1String("HX") ? W : H, v, percent));
    }
};

// The top-left corner that puts the image's centre where a position directive says: L and R
// from the left and right edges (LY, RY in per cent of the height), T and B from the top and
// bottom (TX, BX in per cent of the width). Negative values and 100 % or more are ignored.
void applyPosition(const QString& d, double v, bool percent, int W, int H, int width, int height, int& x, int& y) {
    if (v < 0 || (percent && v >= 100)) return;
    const QChar letter = d[0];
    const QChar other = d.size() > 1 ? d[1] : QChar();
    if (letter == QLatin1Char('L') || letter == QLatin1Char('R')) {
        const double at = percent ? (other == QLatin1Char('Y') ? H : W) * v / 100.0 : v;
        x = roundHalf((letter == QLatin1Char('L') ? at : W - at) - width * 0.5 + 0.5);
    } else {
        const double at = percent ? (other == QLatin1Char('X') ? W : H) * v / 100.0 : v;
        y = roundHalf((letter == QLatin1Char('T') ? at : H - at) - height * 0.5 + 0.5);
    }
}

// name_<x>+<y>: the top-left corner in pixels, after the last "_" (y may be left out).
void readCornerSuffix(const QString& fileName, int& x, int& y) {
    const qsizetype underscore = fileName.lastIndexOf(QLatin1Char('_'));
    if (underscore < 0) return;
    const QString tail = fileName.mid(underscore + 1);
    qsizetype pos = 0;
    int v = 0;
    if (!scanInt(tail, pos, v)) return;
    x = v;
    if (pos >= tail.size() || tail[pos] != QLatin1Char('+')) return;
    ++pos;
    if (scanInt(tail, pos, v)) y = v;
}

}  // namespace

LayoutRect ParseLayoutSuffix(const QString& fileName, int W, int H, int w, int h) {
    LayoutSize size{W, H, w, h};
    int x = (W - w) / 2, y = (H - h) / 2;

    const qsizetype brace = fileName.lastIndexOf(QLatin1Char('{'));
    if (brace >= 0) {
        // name_{...}: the size directives first, then the centre placed by the position ones.
        const QString layout = fileName.mid(brace + 1).toUpper();
        if (w > 0 && h > 0)
            readDirectives(layout, "WH", [&](const QString& d, double v, bool percent) { size.apply(d, v, percent); });
        x = (W - size.width) / 2;
        y = (H - size.height) / 2;
        readDirectives(layout, "LRTB", [&](const QString& d, double v, bool percent) {
            applyPosition(d, v, percent, W, H, size.width, size.height, x, y);
        });
    } else {
        readCornerSuffix(fileName, x, y);
    }

    // At least a quarter of the image stays on the screen.
    const int width = size.width, height = size.height;
    x = std::max(std::min(x, W - width / 4), (-3 * width) / 4);
    y = std::max(std::min(y, H - height / 4), (-3 * height) / 4);
    return {x, y, x + width, y + height};
}

// ---- lookup ----------------------------------------------------------------------------------

QStringList ThemeLookupFolders(const QString& themeFolder, const QString& deviceFolder, bool portrait) {
    if (themeFolder.isEmpty() || !QFileInfo(themeFolder).isDir()) return {};
    return specificFolders(themeFolder, deviceFolder, portrait);
}

QString FindFirstMatch(const QStringList& folders, const QString& pattern) {
    for (const QString& folder : folders) {
        const QStringList& names = ThemeCache::filesOf(folder);  // sorted
        for (const QString& name : names)
            if (wildcardMatch(name, pattern)) return joined(folder, name);
    }
    return {};
}

// ---- helpers ---------------------------------------------------------------------------------

void CopyThemeFile(const QString& themeFolder, const QString& source, const QString& dest) {
    // Copies are served to the booths as they are: a link in a theme may bring in only files of
    // the theme itself, wherever its real folder lies (the theme may be a link to a shared
    // drive). A file that leads elsewhere, or nowhere, is left out and the event goes on.
    if (!isInsideRealPath(themeFolder, source)) {
        qWarning().noquote() << QStringLiteral("Theme file left out, it leads outside the theme or to nothing:")
                             << source;
        return;
    }
    if (QFileInfo::exists(dest) || QFileInfo(dest).isSymLink()) QFile::remove(dest);
    if (!QFile::copy(source, dest)) {
        if (QFile file(source); !file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << QStringLiteral("Theme file left out, it cannot be read:") << source;
            return;
        }
        throw QStringLiteral("Unable to copy file:\n") + dest;
    }
    // A theme installed read-only must not make the event's files read-only.
    QFile::setPermissions(dest, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

bool ImportThemeImage(const QString& themeFolder, const QString& baseName, int W, int H, const QString& deviceFolder,
                      LayoutRect& rect, QImage* canvas) {
    const QStringList folders = ThemeLookupFolders(themeFolder, deviceFolder, H > W);
    QString path = FindFirstMatch(folders, baseName + QStringLiteral("_{*}.png"));
    if (path.isEmpty()) path = FindFirstMatch(folders, baseName + QStringLiteral(".png"));
    if (path.isEmpty()) return false;

    const QImage image = ThemeCache::image(path);
    if (image.isNull() || image.width() == 0 || image.height() == 0) return true;
    LayoutRect r = ParseLayoutSuffix(fileNameOf(path), W, H, image.width(), image.height());
    rect = r;
    if (canvas) {
        QPainter painter(canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), image);
    }
    rect.right -= 1;
    rect.bottom -= 1;
    return true;
}

bool ImportThemeGifs(const QString& themeFolder, const QString& baseName, const QString& destFolder, int W, int H,
                     const QString& deviceFolder, const QString& nameBeforeLayout, LayoutRect* rect,
                     const QString& newName) {
    const QStringList folders = ThemeLookupFolders(themeFolder, deviceFolder, H > W);
    const QString path = FindFirstMatch(folders, baseName + QStringLiteral("*.gif"));
    if (path.isEmpty()) return false;
    QString name = replacedNoCase(fileNameOf(path), baseName, nameBeforeLayout);
    if (rect) {
        const QSize size = QImageReader(path).size();
        if (size.width() > 0 && size.height() > 0)
            *rect = ParseLayoutSuffix(name, W, H, size.width(), size.height());
        else
            *rect = {0, 0, W, H};
    }
    name = replacedNoCase(name, baseName, newName);
    CopyThemeFile(themeFolder, path, joined(destFolder, name));
    return true;
}

bool ImportThemeMovies(const QString& themeFolder, const QString& baseName, const QString& destFolder, int W, int H,
                       const QString& deviceFolder, const QString& newName) {
    const QStringList folders = ThemeLookupFolders(themeFolder, deviceFolder, H > W);
    const QString path = FindFirstMatch(folders, baseName + QStringLiteral("*.mov"));
    if (path.isEmpty()) return false;
    CopyThemeFile(themeFolder, path, joined(destFolder, replacedNoCase(fileNameOf(path), baseName, newName)));
    return true;
}

QString FindThemeFile(const QString& themeFolder, const QString& fileName, bool portrait, const QString& deviceFolder) {
    for (const QString& folder : ThemeLookupFolders(themeFolder, deviceFolder, portrait)) {
        const QString path = childNoCase(folder, fileName);
        if (!path.isEmpty()) return path;
    }
    return {};
}

bool ImportThemeKeyboards(const QString& keyboardName, const QString& destFolder, const QString& themeFolder, int W,
                          int H, const QString& deviceFolder) {
    const bool portrait = !(H < W);
    const QString prefix = QStringLiteral("keyboard_") + keyboardName;
    QString keyboardFolder;
    for (const QString& folder : ThemeLookupFolders(themeFolder, deviceFolder, portrait)) {
        if (!childNoCase(folder, prefix + QStringLiteral(".xml")).isEmpty()) {
            keyboardFolder = folder;
            break;
        }
    }
    if (keyboardFolder.isEmpty()) return false;

    const QString pattern = prefix + QStringLiteral("*.*");
    for (const QString& name : ThemeCache::filesOf(keyboardFolder)) {
        if (!wildcardMatch(name, pattern)) continue;
        if (!name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) &&
            !name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            continue;
        CopyThemeFile(themeFolder, joined(keyboardFolder, name), joined(destFolder, name));
    }

    // The background lies beside the keyboard, in its device and orientation folders, or above.
    const QString background = QStringLiteral("keyboard_background.png");
    const QStringList places = specificFolders(keyboardFolder, deviceFolder, portrait)
                               << QFileInfo(keyboardFolder).absolutePath();
    for (const QString& place : places) {
        const QString path = childNoCase(place, background);
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            CopyThemeFile(themeFolder, path, joined(destFolder, prefix + QStringLiteral("_background.png")));
            break;
        }
    }

    QString errorImage;
    if (keyboardName == QLatin1String("email")) errorImage = QStringLiteral("invalid_email_address.png");
    if (keyboardName == QLatin1String("text")) errorImage = QStringLiteral("invalid_phone_number.png");
    if (!errorImage.isEmpty()) {
        const QString path = childNoCase(keyboardFolder, errorImage);
        if (!path.isEmpty() && QFileInfo(path).isFile())
            CopyThemeFile(themeFolder, path, joined(destFolder, errorImage));
    }
    return true;
}

QString DefaultThemesFolder() {
    const QString docs = documentsFolder();
    if (!docs.isEmpty()) {
        const QString themes = QDir(docs).filePath(QStringLiteral("Tamsel Didav for iPad/themes"));
        if (QFileInfo(themes).isDir()) return themes;
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("themes"));
}

}  // namespace tamsel::editor
