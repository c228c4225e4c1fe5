/*
 * Holds the touchscreen editor's working data: a copy of the profile settings whose touch area
 * list carries every area being edited, the sorted screen files of the screen folder, the screen
 * currently shown and a timeout per keyboard screen. Open calls LoadScreens, which lists the
 * folder and merges the controls and timeouts read from each keyboard screen's XML file, then
 * appends the special areas copied out of the settings fields. SelectScreen loads a screen and
 * chooses its background by naming rules, recording file sizes and times for ScreenFilesChanged.
 * Save writes the areas back: special areas into their fields, controls into the keyboard files,
 * after which only plain actions stay in the list.
 */
#include "editor/touchscreencore/TouchscreenDocument.h"

#include "editor/model/ImageFitting.h"
#include "editor/touchscreencore/KeyboardActions.h"
#include "editor/touchscreencore/KeyboardScreenFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace tamsel::editor {

namespace {

// Used for every extension test, so "Ready.PNG" counts as a PNG just like "ready.png".
bool endsWithNoCase(const QString& s, const char* tail) { return s.endsWith(QLatin1String(tail), Qt::CaseInsensitive); }

// Controls live in the keyboard screen files, never in settings.xml.
bool isControlText(const QString& action) {
    // Lower-cased first, so "Keyboard_Email:..." matches too; Save uses this to drop controls
    // after their files are written. For example "survey3_keyboard:..." is a control, while
    // "survey3" alone is not.
    const QString lower = action.toLower();
    return lower.startsWith(QLatin1String("keyboard_")) ||
           (lower.startsWith(QLatin1String("survey")) && lower.indexOf(QLatin1String("_keyboard"), 1) > 0);
}

// A file of the folder, found without regard to case; the name itself when there is none.
QString existingName(const QString& folder, const QString& name) {
    // With no folder or no case-insensitive match the wanted name comes back unchanged, so callers
    // can still build a path to a file that is not there yet.
    const QString found = folder.isEmpty() ? QString() : findNoCase(folder, name);
    return found.isEmpty() ? name : found;
}

QImage loadImage(const QString& path, bool upright) {
    QImage image = upright ? LoadBitmapUpright(path) : LoadBitmap(path);
    // A failed load and a zero-sized image both end as a null QImage, so callers only need
    // isNull().
    if (image.width() <= 0 || image.height() <= 0) return QImage();
    return image;
}

}  // namespace

QSize DeviceScreenSize(int screenAspectRatio) {
    // The sizes are landscape; 0 and every value outside 1..7 fall to the default branch.
    switch (screenAspectRatio) {
    case 1: return {2388, 1668};
    case 2: return {1920, 1080};
    case 3: return {2436, 1125};
    case 4: return {2360, 1640};
    case 5: return {2420, 1668};
    case 6: return {2752, 2064};
    case 7: return {1440, 900};
    default: return {2048, 1536};
    }
}

QSize ProfileScreenSize(const CPhotoboothSettings& settings) {
    const QSize s = DeviceScreenSize(settings.screenAspectRatio);
    // Portrait swaps the sides, e.g. ratio 2 gives 1080x1920.
    return settings.landscape ? s : s.transposed();
}

QString TouchscreenScreenFolder(const CPhotoboothSettings& settings) {
    // An empty folder means LoadScreens lists nothing and Save writes no keyboard files.
    if (settings.settingsPath.isEmpty()) return {};
    QString folder = settings.ScreenFolderPath();
    if (folder.isEmpty()) return {};
    // The trailing slash lets every caller join paths by plain concatenation, as in screenFolder +
    // name.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

bool IsKeyboardScreenEntry(const QString& name) {
    // Case-sensitive, on the file name: "keyboard_email.png" and "survey2_keyboard_a.png" match,
    // "survey2.png" does not.
    return name.contains(QLatin1String("keyboard_")) ||
           (name.startsWith(QLatin1String("survey")) && name.contains(QLatin1String("_keyboard")));
}

bool IsListedScreenFile(const QString& name) {
    const bool png = endsWithNoCase(name, ".png");
    if (!png && !endsWithNoCase(name, ".jpg")) return false;
    if (name.startsWith(QLatin1Char('.'))) return false;
    // Only the PNG is excluded; default_background.jpg stays in the list.
    if (name.compare(QLatin1String("default_background.png"), Qt::CaseInsensitive) == 0) return false;
    static const char* const assets[] = {"gif_overlay",
                                         "gif_background",
                                         "video_overlay",
                                         "video_background",
                                         "filter",
                                         "logo",
                                         "prop",
                                         "background",
                                         "overlay",
                                         "slideshow_gif",
                                         "processed_photo",
                                         "gallery_play",
                                         "live_view_overlay"};
    // Case-sensitive prefix tests; "default_background.jpg" passes because it does not begin with
    // "background".
    for (const char* a : assets)
        if (name.startsWith(QLatin1String(a))) return false;
    // Keyboard images are kept only as PNGs: "keyboard_email_background.png" stays (it holds
    // "keyboard_email"), "keyboard_email.jpg" and "keyboard_foo.png" are dropped.
    if (name.contains(QLatin1String("keyboard"))) {
        return png &&
               (name.contains(QLatin1String("keyboard_email")) || name.contains(QLatin1String("keyboard_text")) ||
                name.contains(QLatin1String("keyboard_sync")) || name.startsWith(QLatin1String("survey")));
    }
    return true;
}

FileState FileState::of(const QString& path) {
    FileState s;
    const QFileInfo info(path);
    // An empty path, a missing file or a folder gives exists false with default fields, so two
    // missing files compare equal.
    if (path.isEmpty() || !info.isFile()) return s;
    s.exists = true;
    s.size = info.size();
    s.modified = info.lastModified();
    s.created = info.birthTime();
    return s;
}

TouchscreenDocument::TouchscreenDocument(const CPhotoboothSettings& s)
    : settings(s), screenFolder(TouchscreenScreenFolder(s)), screenSize(ProfileScreenSize(s)) {}

void TouchscreenDocument::Open() {
    // Listing first puts the keyboard controls into the area list before the special areas are
    // appended.
    LoadScreens();
    // Each shown special area becomes an area whose action text is its name and whose rectangle is
    // its settings field, which is how Save finds the field again through SpecialAreaField.
    for (const SpecialArea& a : SpecialAreasInEditorOrder())
        if (a.shown(settings)) areas().append(CTouchscreenAction(settings.*a.field, a.name));
}

void TouchscreenDocument::LoadScreens() {
    QStringList kept;
    if (!screenFolder.isEmpty()) {
        const QDir dir(screenFolder);
        // Hidden and system files are read too; dot-names are dropped afterwards by
        // IsListedScreenFile.
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            if (IsListedScreenFile(info.fileName())) kept << info.fileName();
    }
    // Case-insensitive order with a case-sensitive tie-break keeps the order total: "Ready.png"
    // and "ready.png" tie ignoring case, then "Ready.png" comes first because 'R' < 'r'.
    std::sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    // Only the file list is replaced; areas already in the list stay, and readKeyboardFiles needs
    // the new list.
    screens = kept;
    readKeyboardFiles();
}

QStringList TouchscreenDocument::keyboardScreenNames() const {
    QStringList names;
    // Several images of one keyboard can map to the same name; each name is kept once, in list
    // order.
    for (const QString& entry : screens) {
        if (!IsKeyboardScreenEntry(entry)) continue;
        const QString name = KeyboardScreenName(entry);
        if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    return names;
}

void TouchscreenDocument::readKeyboardFiles() {
    for (const QString& name : keyboardScreenNames()) {
        // The XML file is found without regard to case, e.g. "Keyboard_Email.XML" for the name
        // "keyboard_email".
        const QString file = existingName(screenFolder, name + QStringLiteral(".xml"));
        const auto contents = ReadKeyboardScreenFile(screenFolder + file);
        if (!contents) {
            // Only a file that exists yet cannot be read is marked; an absent file is not, so Save
            // will create it.
            if (QFileInfo(screenFolder + file).isFile()) unreadableKeyboardFiles_.insert(name);
            continue;
        }
        // A later successful read lifts the mark, letting Save write that file again.
        unreadableKeyboardFiles_.remove(name);
        // Skipping duplicates means reloading the folder does not double the controls already
        // held.
        for (const CTouchscreenAction& a : contents->areas) AddActionIfAbsent(a);
        // overwrite is false, so a timeout already held, for example one changed in the editor,
        // survives a reload.
        SetScreenTimeout(name, contents->timeout, false);
    }
}

void TouchscreenDocument::SelectScreen(const QString& name, bool showBackground) {
    // Images are cleared first so a failed load leaves them null rather than showing the previous
    // screen.
    current.screenImage = QImage();
    current.defaultBackground = QImage();
    current.name = name;
    if (name.isEmpty()) {
        current.cls = ScreenClass();
        current.screenState = current.backgroundState = FileState();
        return;
    }
    // Looks for the wanted background and falls back to default_background.jpg when it is absent;
    // if neither loads, the name is cleared so the label and the change check ignore it.
    auto loadBackground = [&](const QString& wanted) {
        QString bg = existingName(screenFolder, wanted);
        if (!QFileInfo::exists(screenFolder + bg))
            bg = existingName(screenFolder, QStringLiteral("default_background.jpg"));
        current.backgroundName = bg;
        current.defaultBackground = loadImage(screenFolder + bg, false);
        if (current.defaultBackground.isNull()) current.backgroundName.clear();
    };
    if (endsWithNoCase(name, ".png")) {
        current.screenImage = loadImage(screenFolder + name, true);
        // AI background overlays are shown without a background.
        if (name.contains(QLatin1String("aibg_overlay"))) {
            current.backgroundName.clear();
        } else if (!showBackground) {
            // the screen alone, over the checkerboard
        } else if (name.startsWith(QLatin1String("keyboard")) || name.startsWith(QLatin1String("survey"))) {
            // A keyboard background image is itself shown without a layer underneath.
            if (!name.contains(QLatin1String("background"))) {
                QString wanted;
                if (name.startsWith(QLatin1String("keyboard_email")))
                    wanted = QStringLiteral("keyboard_email_background.png");
                else if (name.startsWith(QLatin1String("keyboard_text")))
                    wanted = QStringLiteral("keyboard_text_background.png");
                else if (name.startsWith(QLatin1String("keyboard_sync")))
                    wanted = QStringLiteral("keyboard_sync_background.png");
                else if (name.startsWith(QLatin1String("survey")) && name.indexOf(QLatin1String("_keyboard_"), 1) > 0)
                    wanted = name.left(name.indexOf(QLatin1String("_keyboard_"), 1)) +
                             QStringLiteral("_keyboard_background.png");
                else
                    wanted = KeyboardScreenName(name) + QStringLiteral("_background.png");
                loadBackground(wanted);
            }
        } else {
            // Example: "share_overlay.png" wants "share.jpg", and "ready.png" wants "ready.jpg".
            QString wanted = name;
            wanted.remove(QLatin1String("_overlay"));
            wanted.replace(QLatin1String(".png"), QLatin1String(".jpg"), Qt::CaseInsensitive);
            loadBackground(wanted);
        }
    } else if (endsWithNoCase(name, ".jpg")) {
        // A JPEG screen is drawn as the background layer, with no screen image above it.
        current.defaultBackground = loadImage(screenFolder + name, true);
    }
    // Classification uses only the name, so it happens even when the image failed to load.
    current.cls = ClassifyScreen(name);
    // The background state is recorded only when a background is named, and the screen state
    // always; ScreenFilesChanged compares against both.
    current.backgroundState =
        FileState::of(current.backgroundName.isEmpty() ? QString() : screenFolder + current.backgroundName);
    current.screenState = FileState::of(screenFolder + name);
}

QString TouchscreenDocument::ScreenLabel() const {
    if (current.name.isEmpty()) return {};
    // Example: "default_background.jpg + ready.png: default ready screen displayed in photo mode";
    // the background name appears only when both images loaded.
    QString label = !current.defaultBackground.isNull() && !current.screenImage.isNull()
                        ? current.backgroundName + QStringLiteral(" + ") + current.name
                        : current.name;
    label += QStringLiteral(": ") + current.cls.description;
    // Keyboard and survey screens also show the timeout GetScreenTimeout finds for their name.
    if (current.name.startsWith(QLatin1String("keyboard")) || current.name.startsWith(QLatin1String("survey")))
        label += QStringLiteral(". Timeout: %1 secs").arg(GetScreenTimeout(current.name));
    return label;
}

bool TouchscreenDocument::ScreenFilesChanged() const {
    if (current.name.isEmpty()) return false;
    const FileState screen = FileState::of(screenFolder + current.name);
    // A deleted file does not count as changed; only an existing file with a different size or
    // time does.
    if (screen.exists && screen != current.screenState) return true;
    if (current.backgroundName.isEmpty()) return false;
    const FileState background = FileState::of(screenFolder + current.backgroundName);
    return background.exists && background != current.backgroundState;
}

QString TouchscreenDocument::DefaultScreen() const {
    if (screens.isEmpty()) return {};
    // Info screens are excluded, e.g. "ready_info.png" is not ready but "ready.png" and
    // "gif_ready.png" are.
    auto isReady = [](const QString& n) {
        return (n.startsWith(QLatin1String("ready")) && !n.startsWith(QLatin1String("ready_info"))) ||
               (n.startsWith(QLatin1String("gif_ready")) && !n.startsWith(QLatin1String("gif_ready_info"))) ||
               (n.startsWith(QLatin1String("video_ready")) && !n.startsWith(QLatin1String("video_ready_info")));
    };
    // PNGs are searched before JPEGs in sorted order, so ["gif_ready.jpg", "ready.png"] gives
    // "ready.png", and ["gif_ready.png", "ready.png"] gives "gif_ready.png".
    for (const char* ext : {".png", ".jpg"})
        for (const QString& n : screens)
            if (endsWithNoCase(n, ext) && isReady(n)) return n;
    return screens.first();
}

int TouchscreenDocument::GetScreenTimeout(const QString& name) const {
    const QString lower = name.toLower();
    int best = -1, value = kDefaultKeyboardTimeout;
    // The longest stored key that begins the lower-cased name wins, so
    // "keyboard_email_background.png" takes the value of "keyboard_email". Two keys of equal
    // length that both begin the same name would be the same key, so hash order cannot decide a
    // tie.
    for (auto it = timeouts_.cbegin(); it != timeouts_.cend(); ++it) {
        if (!lower.startsWith(it.key()) || it.key().size() <= best) continue;
        best = int(it.key().size());
        value = it.value();
    }
    // No match, or a negative stored value, gives kDefaultKeyboardTimeout.
    return value < 0 ? kDefaultKeyboardTimeout : value;
}

void TouchscreenDocument::SetScreenTimeout(const QString& name, int seconds, bool overwrite) {
    // The key drops folder and last extension and is lower-cased: "Keyboard_Email.xml" and
    // "keyboard_email" share one key.
    const QString key = QFileInfo(name).completeBaseName().toLower();
    if (!overwrite && timeouts_.contains(key)) return;
    timeouts_[key] = seconds < 0 ? kDefaultKeyboardTimeout : seconds;
}

bool TouchscreenDocument::AddActionIfAbsent(const CTouchscreenAction& area) {
    // A duplicate is the same action text with the same rectangle; the same text at another place
    // is added.
    for (const CTouchscreenAction& a : areas())
        if (a.action == area.action && a.rect == area.rect) return false;
    areas().append(area);
    return true;
}

QList<TouchscreenDocument::MissingInput> TouchscreenDocument::MissingKeyboardInputs() const {
    QList<MissingInput> missing;
    QStringList checked;
    for (const QString& entry : screens) {
        // Only "keyboard_" entries are checked, each keyboard name once; survey keyboards are not.
        if (!entry.startsWith(QLatin1String("keyboard_"))) continue;
        const QString s = KeyboardScreenName(entry);
        if (checked.contains(s)) continue;
        checked << s;
        const bool email = s.indexOf(QLatin1String("_email"), 1) > 0;
        const bool text = s.indexOf(QLatin1String("_text"), 1) > 0;
        // Email takes precedence when a name holds both "_email" and "_text"; keyboards with
        // neither, such as keyboard_sync, need no input.
        if (!email && !text) continue;
        bool passes = false;
        for (const CTouchscreenAction& a : areas()) {
            // With the keyboard bit and no flags, IsActionAllowedOnScreen matches the control's
            // text before ":" against this entry's name.
            if (!IsActionAllowedOnScreen(entry, a.action, screen::Keyboard, 0)) continue;
            TextInputControl t;
            if (!IsTextInputAction(a.action) || !ParseTextInputAction(a.action, &t)) continue;
            // An email keyboard needs an input with id "email", a text keyboard one with id
            // "phone"; one such area is enough.
            if ((email && t.id == QLatin1String("email")) || (text && t.id == QLatin1String("phone"))) {
                passes = true;
                break;
            }
        }
        if (passes) continue;
        const QString kind = email ? QStringLiteral("email") : QStringLiteral("phone");
        missing.append({s, QStringLiteral("WARNING: ") + s + QStringLiteral(" does not have an '") + kind +
                               QStringLiteral("' text input\n\nDo you want edit it?")});
    }
    return missing;
}

bool TouchscreenDocument::hasControlsOf(const QString& keyboardFile) const {
    return std::any_of(areas().begin(), areas().end(), [&](const CTouchscreenAction& a) {
        // The XML path works like an image name here because only its base name is compared, e.g.
        // ".../keyboard_email.xml" accepts "keyboard_email:..." controls.
        return IsActionAllowedOnScreen(keyboardFile, a.action, screen::Keyboard, 0);
    });
}

QString TouchscreenDocument::FirstScreenOf(const QString& keyboardName) const {
    for (const QString& entry : screens)
        if (entry.startsWith(keyboardName)) return entry;
    return {};
}

QStringList TouchscreenDocument::Save() {
    QList<CTouchscreenAction>& list = areas();
    // The index only advances when nothing was removed, so the entry that slides into place i is
    // examined next.
    for (qsizetype i = 0; i < list.size();) {
        // A non-null field marks a special area; when two areas share a name, the later one's
        // rectangle ends up in the field.
        if (CGRect CPhotoboothSettings::*field = SpecialAreaField(list[i].action)) {
            settings.*field = list[i].rect;
            list.removeAt(i);
        } else {
            ++i;
        }
    }
    QStringList failed;
    if (!screenFolder.isEmpty()) {
        // Every file is written from the same full list, after the special areas were taken out of
        // it.
        for (const QString& name : keyboardScreenNames()) {
            const QString path = screenFolder + existingName(screenFolder, name + QStringLiteral(".xml"));
            // A file the editor could not read is left as it is, unless controls were added
            // to its screen: writing the empty control list would wipe it.
            if (unreadableKeyboardFiles_.contains(name) && !hasControlsOf(path)) continue;
            // A failed write is recorded and the remaining files are still written.
            if (!WriteKeyboardScreenFile(path, GetScreenTimeout(name), list)) failed << path;
        }
    }
    // Controls are dropped only after their files were written; the list then holds plain actions
    // only, so opening again is needed to edit controls.
    list.removeIf([](const CTouchscreenAction& a) { return isControlText(a.action); });
    return failed;
}

}  // namespace tamsel::editor
