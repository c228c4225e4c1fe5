/*
 * Builds the touchscreen editor's context menu and the helpers its commands use: choosing actions,
 * placing and sizing new areas, centring, launching an external image editor and replacing the
 * default background. The menu depends on the screen. The default background screen only offers
 * replacement, keyboard screens offer controls, and other screens offer table actions filtered by
 * offeredOn. ActionChoices and ActionOfChoice use that same filter and the same choiceText form,
 * so a shown choice always maps back to its action name. Geometry is in per cent of the screen, as
 * in TouchscreenCanvas.
 */
#include "editor/touchscreencore/TouchscreenCommands.h"

#include "common/ImageHelpers.h"
#include "editor/model/ImageFitting.h"
#include "editor/touchscreencore/KeyboardActions.h"
#include "editor/touchscreencore/TouchscreenCanvas.h"
#include "editor/touchscreencore/TouchscreenDocument.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QProcess>

#include <cmath>

namespace tamsel::editor {

namespace {

// The text takes the form "description (name)", which ActionNameFromItem takes apart.
QString choiceText(const TouchscreenActionRow& row) {
    return row.description + QStringLiteral(" (") + row.name + QLatin1Char(')');
}

// Special areas are never offered for adding.
bool offeredOn(const TouchscreenDocument& doc, const TouchscreenActionRow& row) {
    return !IsSpecialAreaName(row.name) && doc.IsAllowed(row.name);
}

}  // namespace

QList<MenuEntry> BuildTouchscreenMenu(const TouchscreenDocument& doc, int selected,
                                      const QString& imageEditorCommandLine) {
    using namespace touchcmd;
    QList<MenuEntry> m;
    // selected may be stale, so its range is checked here. Separator entries carry empty text.
    const bool hasSelection = selected >= 0 && selected < doc.areas().size();
    if (doc.current.name == QLatin1String("default_background.jpg")) {
        m.append(MenuEntry{ReplaceBackground, QStringLiteral("Replace default background screen...")});
    } else if (doc.IsKeyboardScreen()) {
        m.append(MenuEntry{AddKey, QStringLiteral("Add key action...")});
        m.append(MenuEntry{AddTextInput, QStringLiteral("Add text input...")});
        m.append(MenuEntry{AddCheckbox, QStringLiteral("Add checkbox input...")});
        m.append(MenuEntry{AddRadioButton, QStringLiteral("Add radio button...")});
        if (hasSelection) {
            const QString& a = doc.areas()[selected].action;
            // Any action that is not a checkbox, radio button or text input is treated as a key.
            const QString kind = IsCheckboxAction(a)    ? QStringLiteral("checkbox")
                                 : IsRadioAction(a)     ? QStringLiteral("radio button")
                                 : IsTextInputAction(a) ? QStringLiteral("text input")
                                                        : QStringLiteral("key");
            m.append(MenuEntry{Separator, {}});
            m.append(MenuEntry{EditAction, QStringLiteral("Edit ") + kind + QStringLiteral("...")});
            m.append(MenuEntry{CenterHorizontally, QStringLiteral("Center horizontally")});
            m.append(MenuEntry{CenterVertically, QStringLiteral("Center vertically")});
            m.append(MenuEntry{Separator, {}});
            m.append(MenuEntry{DeleteAction, QStringLiteral("Delete ") + kind});
            m.append(MenuEntry{Separator, {}});
            m.append(MenuEntry{Unselect, QStringLiteral("Unselect")});
        }
        m.append(MenuEntry{Separator, {}});
        m.append(MenuEntry{EditTimeout, QStringLiteral("Edit timeout...")});
    } else {
        const auto& table = TouchscreenActionTable();
        // "Add action..." appears only if at least one table action is offered on this screen.
        if (std::any_of(table.begin(), table.end(), [&](const TouchscreenActionRow& r) { return offeredOn(doc, r); }))
            m.append(MenuEntry{AddAction, QStringLiteral("Add action...")});
        if (hasSelection) {
            const QString& a = doc.areas()[selected].action;
            m.append(MenuEntry{Separator, {}});
            // Special areas cannot be deleted from this menu, but they get "Fill screen".
            if (IsSpecialAreaName(a)) {
                m.append(MenuEntry{EditAction, QStringLiteral("Edit...")});
                m.append(MenuEntry{CenterHorizontally, QStringLiteral("Center horizontally")});
                m.append(MenuEntry{CenterVertically, QStringLiteral("Center vertically")});
                m.append(MenuEntry{FillScreen, QStringLiteral("Fill screen")});
            } else {
                m.append(MenuEntry{EditAction, QStringLiteral("Edit action...")});
                m.append(MenuEntry{CenterHorizontally, QStringLiteral("Center horizontally")});
                m.append(MenuEntry{CenterVertically, QStringLiteral("Center vertically")});
                m.append(MenuEntry{Separator, {}});
                m.append(MenuEntry{DeleteAction, QStringLiteral("Delete action: ") + a});
            }
            m.append(MenuEntry{Separator, {}});
            m.append(MenuEntry{Unselect, QStringLiteral("Unselect")});
        }
    }
    // Every menu ends with the survey entry; the image editor entry follows only for a non-empty
    // command line.
    m.append(MenuEntry{Separator, {}});
    m.append(MenuEntry{AddSurvey, QStringLiteral("Add survey screen...")});
    if (!imageEditorCommandLine.isEmpty())
        m.append(MenuEntry{EditInImageEditor, ImageEditorMenuText(imageEditorCommandLine)});
    return m;
}

QStringList ActionChoices(const TouchscreenDocument& doc) {
    QStringList out;
    for (const TouchscreenActionRow& row : TouchscreenActionTable())
        if (offeredOn(doc, row)) out << choiceText(row);
    return out;
}

QString ActionOfChoice(const TouchscreenDocument& doc, const QString& choice) {
    for (const TouchscreenActionRow& row : TouchscreenActionTable())
        if (offeredOn(doc, row) && choiceText(row) == choice) return row.name;
    return {};
}

// Keeps the text between the last '(' and the ')' after it: "Zoom in (zoom_in)" gives "zoom_in". A
// '(' at index 0 is ignored, and text without parentheses is returned unchanged.
QString ActionNameFromItem(const QString& item) {
    QString s = item;
    const qsizetype open = s.lastIndexOf(QLatin1Char('('));
    if (open > 0) s = s.mid(open + 1);
    const qsizetype close = s.lastIndexOf(QLatin1Char(')'));
    if (close > 0) s = s.left(close);
    return s;
}

// The point is clamped to 0..90 per cent; with wholePercent it is truncated, so 37.8 becomes 37.
QPointF InitialPlacement(const QPoint& point, const QRect& display, bool wholePercent) {
    const QPointF p = WindowPointPercent(point, display);
    double x = std::clamp(p.x(), 0.0, 90.0), y = std::clamp(p.y(), 0.0, 90.0);
    if (wholePercent) {
        x = std::trunc(x);
        y = std::trunc(y);
    }
    return {x, y};
}

QSizeF DefaultAreaSize(NewAreaKind kind, const QRect& display) {
    switch (kind) {
    case NewAreaKind::Action: return {10, 10};
    // Keys are 6 wide and 8 high on a landscape display and swapped on a portrait one; the
    // trailing return covers values outside the enum.
    case NewAreaKind::Key: return display.width() > display.height() ? QSizeF(6, 8) : QSizeF(8, 6);
    case NewAreaKind::Checkbox:
    case NewAreaKind::RadioButton: return {20, 5};
    case NewAreaKind::TextInput: return {30, 8};
    }
    return {10, 10};
}

// An area as wide as the screen or wider is clipped to full width at 0; otherwise w = 30 gives x =
// 35.
void CenterAreaHorizontally(CGRect& r) {
    if (r.w < 100) {
        r.x = (100 - r.w) * 0.5;
    } else {
        r.w = 100;
        r.x = 0;
    }
}

void CenterAreaVertically(CGRect& r) {
    if (r.h < 100) {
        r.y = (100 - r.h) * 0.5;
    } else {
        r.h = 100;
        r.y = 0;
    }
}

// Gives the smallest size with the image's proportions that covers the screen. For an image
// 3000x2000 on a screen 2048x1536, h = 2000*2048/3000 = 1365 < 1536, so the width becomes
// 3000*1536/2000 = 2304, giving 2304x1536, which the caller crops. An empty image gives the screen
// size.
QSize CoverSize(const QSize& image, const QSize& screen) {
    if (image.width() <= 0 || image.height() <= 0) return screen;
    const qint64 h = qint64(image.height()) * screen.width() / image.width();
    if (h < screen.height())
        return QSize(int(qint64(image.width()) * screen.height() / image.height()), screen.height());
    return QSize(screen.width(), int(h));
}

// splitCommand honours quotes. If "%1" occurs after the first character, it is replaced by path in
// every argument but the program; otherwise path is appended. An empty command gives an empty
// list.
QStringList ImageEditorCommand(const QString& commandLine, const QString& path) {
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty()) return {};
    if (commandLine.indexOf(QLatin1String("%1"), 1) > 0) {
        for (qsizetype i = 1; i < words.size(); ++i) words[i].replace(QLatin1String("%1"), path);
    } else {
        words << path;
    }
    return words;
}

// The substrings are matched case-sensitively from index 1; a command line matching neither gets
// the last text.
QString ImageEditorMenuText(const QString& commandLine) {
    if (commandLine.indexOf(QLatin1String("Affinity"), 1) > 0) return QStringLiteral("Edit in Affinity Photo");
    if (commandLine.indexOf(QLatin1String("Elements"), 1) > 0) return QStringLiteral("Edit in Photoshop Elements");
    return QStringLiteral("Edit in Photoshop");
}

// An unreadable source sets error. A source of exactly screen size is copied byte for byte.
// Otherwise askResize decides, and a refusal returns with replaced false and no error. The image
// is then scaled to cover, cropped centred, and encoded in memory before anything is written.
BackgroundReplacement ReplaceDefaultBackground(const QString& screenFolder, const QSize& screen, const QString& source,
                                               const std::function<bool(const QString&)>& askResize) {
    BackgroundReplacement out;
    QImage image = LoadBitmapUpright(source);
    if (image.width() <= 0 || image.height() <= 0) {
        out.error = QStringLiteral("Error reading image: ") + source;
        return out;
    }
    const QString target = screenFolder + QStringLiteral("default_background.jpg");
    if (image.size() == screen) {
        QFile in(source);
        QByteArray bytes;
        if (in.open(QIODevice::ReadOnly)) bytes = in.readAll();
        // An empty read is reported as a copy error, so an empty target is never written.
        if (bytes.isEmpty() || !writeFileAtomically(target, bytes))
            out.error = QStringLiteral("Error copying ") + source + QStringLiteral("\nto ") + target;
        else
            out.replaced = true;
        return out;
    }
    const QString question = QStringLiteral(
                                 "Image size (%1 x %2) does not match iPad screen size (%3 x %4)\n\n"
                                 "Do you want to resize and crop it to fit?")
                                 .arg(image.width())
                                 .arg(image.height())
                                 .arg(screen.width())
                                 .arg(screen.height());
    if (!askResize(question)) return out;
    const QSize cover = CoverSize(image.size(), screen);
    ResizeBitmap(image, cover.width(), cover.height());
    if (image.width() > screen.width() || image.height() > screen.height())
        CropBitmapCentered(image, screen.width(), screen.height());
    QByteArray format;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A negative result skips encoding and reports the save error; otherwise format names the
    // encoder for QImageWriter.
    bool saved = FindEncoderClsid(&format) >= 0;
    if (saved) {
        QImageWriter writer(&buffer, format);
        writer.setQuality(90);
        saved = writer.write(image) && writeFileAtomically(target, jpeg);
    }
    if (!saved)
        out.error = QStringLiteral("Error saving resized photo as ") + target;
    else
        out.replaced = true;
    return out;
}

}  // namespace tamsel::editor
