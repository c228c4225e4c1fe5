/*
 * Keeps the setup wizard's answers in the editor's store key, and maps device entries to screens.
 * Four static tables, one per answer group plus the sharing settings, each pair a stored value
 * name with a member or with a read and write function pair. Load runs each table's read over its
 * own part. Save merges the four tables' value maps into one map and hands it to setValues in a
 * single call, and WizardValueNames takes its names from that same map. The device half stands
 * apart: a fixed list of entries, a prefix search over it, and an ordered rule table that turns a
 * device text into pixel sizes, a screen type and a theme folder.
 */
#include "editor/create/WizardAnswers.h"

#include "platform/RegSettings.h"
#include "platform/RegStore.h"

#include <cmath>

namespace tamsel::editor {

namespace {

// Texts as REG_SZ or REG_EXPAND_SZ (unexpanded) up to 102,400 characters. The value names are
// the stored ones, misspellings included.
constexpr RegSettingTexts kWizardTexts{.longest = 102400, .expandStrings = true};

// Page 1's remembered values; event name, description and the two paths have no row, so Load and
// Save never touch them.
const RegSettingsTable<FolderPageAnswers>& folderPageTable() {
    using F = FolderPageAnswers;
    // clang-format off
    static const RegSettingsTable<F> table{
        {
            {"wizard.device", &F::device},
            {"wizard.portraitScreen", &F::portrait},
            {"wizard.eventVonuGalleryId", &F::galleryId},
        },
        kWizardTexts};
    // clang-format on
    return table;
}

// The background colour, black unless stored; any DWORD is a colour.
void readBackgroundColour(const RegKey& key, UiPageAnswers& u) {
    // value_or overwrites the member even when the key lacks the value, so Load never keeps a
    // colour that is not stored.
    u.backgroundColor = key.dword(QStringLiteral("wizard.backgroundColor")).value_or(0);
}

void writeBackgroundColour(const UiPageAnswers& u, RegValueMap& values) {
    // Written as a DWORD every time, a black background included.
    values[QStringLiteral("wizard.backgroundColor")] = RegValue::fromDword(u.backgroundColor);
}

// The smoothing amount in thousandths, 0.4 unless stored; kept cut toward zero (0.4567 as 456),
// as 0 when it does not fit a DWORD.
void readSmoothingAmount(const RegKey& key, UiPageAnswers& u) {
    const std::optional<std::uint32_t> d = key.dword(QStringLiteral("wizard.skinSmoothingAmount"));
    // A stored 456 reads back as 0.456; stored values above 1000 read past 1.0, e.g. 1500 as 1.5.
    u.skinSmoothingAmount = d ? double(*d) / 1000.0 : 0.4;
}

void writeSmoothingAmount(const UiPageAnswers& u, RegValueMap& values) {
    // Example: 0.25 gives 250. NaN fails t > 0 and is stored as 0, like negative amounts.
    const double t = std::trunc(u.skinSmoothingAmount * 1000.0);
    const std::uint32_t stored = t > 0 && t < 4294967295.0 ? static_cast<std::uint32_t>(t) : 0;
    values[QStringLiteral("wizard.skinSmoothingAmount")] = RegValue::fromDword(stored);
}

// Only the smoothing flag carries resetFirst; the colour and the amount get their reset from their
// read functions, which set a value even when nothing is stored.
const RegSettingsTable<UiPageAnswers>& uiPageTable() {
    using U = UiPageAnswers;
    // clang-format off
    static const RegSettingsTable<U> table{
        {
            {"wizard.theme", &U::theme},
            {"wizard.mode", &U::mode},
            {"wizard.aspectRatio", &U::aspectRatio},
            {"wizard.addStyles", &U::addStyles},
            {"wizard.addMirroring", &U::addMirroring},
            {"wizard.menuForOptions", &U::menuForOptions},
            {"wizard.previewPhotos", &U::previewPhotos},
            {"wizard.previewConfirmation", &U::acceptReject},
            {"wizard.displayConfirmation", &U::printConfirmation},
            {"wizard.displayGifConfirmation", &U::gifConfirmation},
            {"wizard.displayVideoConfirmation", &U::videoConfirmation},
            {"wizard.boomerangVideo", &U::boomerangVideo},
            {"wizard.printCopies", &U::printCopies},
            {"wizard.inactivityTimeout", &U::inactivityTimeout},
            {"wizard.numPhotos", &U::numPhotos},
            {"wizard.gifCreation", &U::gifCreation},
            {"wizard.slideshow", &U::slideshowGif},
            {"wizard.separateReadyScreens", &U::separateReadyScreens},
            {"wizard.backgroundColor", RegSettingAccessor<U>{readBackgroundColour, writeBackgroundColour}},
            {"wizard.addSlideshow", &U::slideshowWhenInactive},
            {"wizard.useDefaultBackground", &U::useDefaultBackground},
            {"wizard.skinSmoothing", &U::skinSmoothing, {.resetFirst = true}},
            {"wizard.skinSmoothingAmount", RegSettingAccessor<U>{readSmoothingAmount, writeSmoothingAmount}},
        },
        kWizardTexts};
    // clang-format on
    return table;
}

// Page 3's checkboxes only; the sharing settings object in the same struct has its own table
// below.
const RegSettingsTable<SharePageAnswers>& sharePageTable() {
    using S = SharePageAnswers;
    // clang-format off
    static const RegSettingsTable<S> table{
        {
            {"wizard.email", &S::shareByEmail},
            {"wizard.text", &S::shareByText},
            {"wizard.airdrop", &S::airDrop},
            {"wizard.addGallery", &S::addGallery},
            {"wizard.shareMP4", &S::shareMP4},
        },
        kWizardTexts};
    // clang-format on
    return table;
}

// The simple e-mail's insertions, each remembered under a name of its own.
constexpr struct {
    // Stored value name, used by both readInsertions and writeInsertions.
    const char* name;
    // Key passed to SetSimpleEmailTokenValue and GetSimpleEmailTokenValue.
    const char* token;
} kWizardInsertions[] = {
    {"wizard.simpleEmailLogoUrl", "{{logo}}"},         {"wizard.simpleEmailFacebokkUrl", "{{facebook}}"},
    {"wizard.simpleEmailTwitteroUrl", "{{twitter}}"},  {"wizard.simpleEmailInstagramUrl", "{{instagram}}"},
    {"wizard.simpleEmailWebsiteUrl", "{{website}}"},   {"wizard.simpleEmailMailTo", "{{email}}"},
    {"wizard.simpleEmailMsg", "{{main_text}}"},        {"wizard.simpleEmailFooterPrefix", "{{footer_prefix}}"},
    {"wizard.simpleEmailFooterUrl", "{{footer_url}}"}, {"wizard.simpleEmailFooterUrlText", "{{footer_url_text}}"},
};

void readInsertions(const RegKey& key, CPhotoboothSettings& settings) {
    // Each name that yields a text sets its token; a name that yields none leaves that token's
    // current value as it is.
    for (const auto& i : kWizardInsertions)
        if (std::optional<QString> t = readRegSettingText(key, QLatin1String(i.name), kWizardTexts, {}))
            settings.SetSimpleEmailTokenValue(QLatin1String(i.token), *t);
}

// All ten names are written every time as plain strings, whatever each token holds.
void writeInsertions(const CPhotoboothSettings& settings, RegValueMap& values) {
    for (const auto& i : kWizardInsertions)
        values[QLatin1String(i.name)] = RegValue::fromString(settings.GetSimpleEmailTokenValue(QLatin1String(i.token)));
}

// The sharing settings the third page edits.
const RegSettingsTable<CPhotoboothSettings>& shareSettingsTable() {
    using P = CPhotoboothSettings;
    // clang-format off
    static const RegSettingsTable<P> table{
        {
            {"wizard.simpleEmailSubject", &P::simpleEmailSubject},
            {"wizard.simpleEmail* (the insertions)", RegSettingAccessor<P>{readInsertions, writeInsertions}},
            {"wizard.simpleTextMsg", &P::simpleTextMsg},
            {"wizard.simpleTextingMethod", &P::textingMethod},
            {"wizard.textMaxWidth", &P::textMaxWidthPhotos},
            {"wizard.textMaxHeight", &P::textMaxHeightPhotos},
        },
        kWizardTexts};
    // clang-format on
    return table;
}

// Save and WizardValueNames both build the value set here, so the names they see always agree. The
// parts are merged in the order folder, UI, share page, sharing settings.
RegValueMap wizardValues(const WizardAnswers& a) {
    RegValueMap values = folderPageTable().values(a.folder);
    values.merge(uiPageTable().values(a.ui));
    values.merge(sharePageTable().values(a.share));
    values.merge(shareSettingsTable().values(a.share.settings));
    return values;
}

}  // namespace

// share.settings is read by its own table because the share page table binds only the page's
// checkboxes.
void WizardAnswers::Load(const RegKey& key) {
    folderPageTable().read(key, folder);
    uiPageTable().read(key, ui);
    sharePageTable().read(key, share);
    shareSettingsTable().read(key, share.settings);
}

// The result of the single setValues call is the return value.
bool WizardAnswers::Save(RegKey& key) const { return key.setValues(wizardValues(*this)); }

QStringList WizardValueNames() {
    QStringList names;
    // Default answers are enough because only the map's keys are used; the names come out in the
    // map's iteration order.
    for (const auto& [name, value] : wizardValues(WizardAnswers())) names << name;
    return names;
}

// ---- devices -------------------------------------------------------------------------------

const QStringList& WizardDeviceNames() {
    // The indices of this list are what FindWizardDevice returns. LookupDeviceScreen matches these
    // texts by substring, so renaming an entry can change its screen.
    static const QStringList names = {
        QStringLiteral("iPad 9.7\"/iPad Mini"),
        QStringLiteral("iPad 10.2\""),
        QStringLiteral("iPad 10.5\""),
        QStringLiteral("iPad Air 10.9\"/iPad Air 11\""),
        QStringLiteral("iPad Pro 11\" (pre 2024)"),
        QStringLiteral("iPad Pro 11\" 2024"),
        QStringLiteral("iPad Pro 12.9\"/iPad Air 13\""),
        QStringLiteral("iPad Pro 13\""),
        QStringLiteral("iPhone X series"),
        QStringLiteral("Other iPhone (1920x1080 screen)"),
        QStringLiteral("16:10 (MacBook 1280x800 screen)"),
        QStringLiteral("16:10 (MacBook 1440x900 screen)"),
    };
    return names;
}

int FindWizardDevice(const QString& text) {
    const QStringList& names = WizardDeviceNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].startsWith(text, Qt::CaseInsensitive)) return i;
    return -1;
}

DeviceScreen LookupDeviceScreen(const QString& device, bool portrait) {
    struct Row {
        // The captureless lambdas in the table convert to this plain function pointer.
        bool (*test)(const QString&);
        int w, h, type;
        const char* folder;
    };
    // The first test that holds decides; the tests are case-sensitive.
    static const Row rows[] = {
        {[](const QString& d) { return d.contains(QLatin1String("iPad 10.2")); }, 2160, 1620, 0, "iPad 10.2"},
        {[](const QString& d) { return d.contains(QLatin1String("iPad 10.5")); }, 2224, 1668, 0, "iPad 10.5"},
        {[](const QString& d) { return d.contains(QLatin1String("iPad Air 10.9")); }, 1640, 2360, 4, "iPad Air 10.9"},
        {[](const QString& d) { return d == QLatin1String("iPad Pro 11\" 2024"); }, 2420, 1668, 5, "iPad Pro 11"},
        {[](const QString& d) { return d.contains(QLatin1String("iPad Pro 11")); }, 1668, 2388, 1, "iPad Pro 11"},
        {[](const QString& d) { return d.contains(QLatin1String("iPad Pro 13")); }, 2064, 2752, 6, "iPad Pro 12.9"},
        {[](const QString& d) { return d.contains(QLatin1String("iPad Pro 12.9")); }, 2048, 2732, 0, "iPad Pro 12.9"},
        {[](const QString& d) { return d.contains(QLatin1String("Other iPhone")); }, 1080, 1920, 2, "iPhone"},
        {[](const QString& d) { return d.contains(QLatin1String("16:10")) && d.contains(QLatin1String("1440x900")); },
         900, 1440, 7, "iPhone"},
        {[](const QString& d) { return d.contains(QLatin1String("16:10")); }, 800, 1280, 7, "iPhone"},
        {[](const QString& d) { return d == QLatin1String("iPhone X series"); }, 1125, 2436, 3, "iPhone X"},
    };
    // The order of the rows decides the result. The exact 2024 Pro 11 test comes before the
    // general "iPad Pro 11" test, "iPad Pro 13" before "iPad Pro 12.9", and the 1440x900 16:10
    // test before the plain 16:10 one. The "iPad Pro 12.9"/iPad Air 13" entry matches only the
    // 12.9 row, giving 2048 x 2732. Texts that no row matches, such as the 9.7" entry or "Standard
    // iPad", keep the DeviceScreen defaults.
    DeviceScreen s;
    for (const Row& r : rows) {
        // The break keeps the first row that matches.
        if (r.test(device)) {
            s.width = r.w;
            s.height = r.h;
            s.screenAspectRatio = r.type;
            s.deviceFolder = QString::fromLatin1(r.folder);
            break;
        }
    }
    // Example: iPad 10.2 gives 2160 x 1620. Portrait swaps it to 1620 x 2160, and landscape keeps
    // it. Equal sides are never swapped.
    if ((portrait && s.width > s.height) || (!portrait && s.width < s.height)) std::swap(s.width, s.height);
    return s;
}

}  // namespace tamsel::editor
