#include "editor/create/WizardAnswers.h"

#include "platform/RegStore.h"

#include <cmath>
#include <type_traits>

namespace tamsel::editor {

namespace {

constexpr qsizetype kMaxStoredText = 102400;

// Calls the visitor once per remembered value, in the order they are written. Answers may
// be const (writing) or not (reading); the visitor has one method per kind of value.
template <class Answers, class Visitor>
void visitWizardValues(Answers& a, Visitor& v) {
    auto& f = a.folder;
    auto& u = a.ui;
    auto& s = a.share;
    v.text("wizard.device", f.device);
    v.flag("wizard.portraitScreen", f.portrait);
    v.text("wizard.eventVonuGalleryId", f.galleryId);
    v.text("wizard.theme", u.theme);
    v.number("wizard.mode", u.mode);
    v.number("wizard.aspectRatio", u.aspectRatio);
    v.flag("wizard.addStyles", u.addStyles);
    v.flag("wizard.addMirroring", u.addMirroring);
    v.flag("wizard.menuForOptions", u.menuForOptions);
    v.flag("wizard.previewPhotos", u.previewPhotos);
    v.flag("wizard.previewConfirmation", u.acceptReject);
    v.flag("wizard.displayConfirmation", u.printConfirmation);
    v.flag("wizard.displayGifConfirmation", u.gifConfirmation);
    v.flag("wizard.displayVideoConfirmation", u.videoConfirmation);
    v.flag("wizard.boomerangVideo", u.boomerangVideo);
    v.number("wizard.printCopies", u.printCopies);
    v.number("wizard.inactivityTimeout", u.inactivityTimeout);
    v.number("wizard.numPhotos", u.numPhotos);
    v.number("wizard.gifCreation", u.gifCreation);
    v.flag("wizard.slideshow", u.slideshowGif);
    v.flag("wizard.separateReadyScreens", u.separateReadyScreens);
    v.colour("wizard.backgroundColor", u.backgroundColor);
    v.flag("wizard.addSlideshow", u.slideshowWhenInactive);
    v.flag("wizard.useDefaultBackground", u.useDefaultBackground);
    v.flag("wizard.skinSmoothing", u.skinSmoothing);
    v.thousandths("wizard.skinSmoothingAmount", u.skinSmoothingAmount);
    v.flag("wizard.email", s.shareByEmail);
    v.text("wizard.simpleEmailSubject", s.settings.simpleEmailSubject);
    // The value names are the stored ones, misspellings included.
    v.token("wizard.simpleEmailLogoUrl", s.settings, "{{logo}}");
    v.token("wizard.simpleEmailFacebokkUrl", s.settings, "{{facebook}}");
    v.token("wizard.simpleEmailTwitteroUrl", s.settings, "{{twitter}}");
    v.token("wizard.simpleEmailInstagramUrl", s.settings, "{{instagram}}");
    v.token("wizard.simpleEmailWebsiteUrl", s.settings, "{{website}}");
    v.token("wizard.simpleEmailMailTo", s.settings, "{{email}}");
    v.token("wizard.simpleEmailMsg", s.settings, "{{main_text}}");
    v.token("wizard.simpleEmailFooterPrefix", s.settings, "{{footer_prefix}}");
    v.token("wizard.simpleEmailFooterUrl", s.settings, "{{footer_url}}");
    v.token("wizard.simpleEmailFooterUrlText", s.settings, "{{footer_url_text}}");
    v.flag("wizard.text", s.shareByText);
    v.text("wizard.simpleTextMsg", s.settings.simpleTextMsg);
    v.number("wizard.simpleTextingMethod", s.settings.textingMethod);
    v.number("wizard.textMaxWidth", s.settings.textMaxWidthPhotos);
    v.number("wizard.textMaxHeight", s.settings.textMaxHeightPhotos);
    v.flag("wizard.airdrop", s.airDrop);
    v.flag("wizard.addGallery", s.addGallery);
    v.flag("wizard.shareMP4", s.shareMP4);
}

struct Reader {
    const RegKey& key;
    std::optional<std::uint32_t> dword(const char* name) const { return key.dword(QLatin1String(name)); }
    std::optional<QString> string(const char* name) const {
        std::optional<QString> t = key.string(QLatin1String(name));
        if (t && t->size() > kMaxStoredText) return std::nullopt;
        return t;
    }
    void text(const char* name, QString& value) const {
        if (auto t = string(name)) value = *t;
    }
    void number(const char* name, int& value) const {
        if (auto d = dword(name)) value = static_cast<int>(*d);
    }
    void flag(const char* name, bool& value) const {
        if (auto d = dword(name)) value = *d != 0;
    }
    void colour(const char* name, std::uint32_t& value) const {
        if (auto d = dword(name)) value = *d;
    }
    void thousandths(const char* name, double& value) const {
        if (auto d = dword(name)) value = double(*d) / 1000.0;
    }
    void token(const char* name, CPhotoboothSettings& settings, const char* token) const {
        if (auto t = string(name)) settings.SetSimpleEmailTokenValue(QLatin1String(token), *t);
    }
};

struct Writer {
    RegValueMap values;
    QStringList order;
    void put(const char* name, const RegValue& v) {
        values[QLatin1String(name)] = v;
        order << QLatin1String(name);
    }
    void text(const char* name, const QString& value) { put(name, RegValue::fromString(value)); }
    void number(const char* name, int value) { put(name, RegValue::fromDword(static_cast<std::uint32_t>(value))); }
    void flag(const char* name, bool value) { put(name, RegValue::fromDword(value ? 1 : 0)); }
    void colour(const char* name, std::uint32_t value) { put(name, RegValue::fromDword(value)); }
    void thousandths(const char* name, double value) {
        // Thousandths cut toward zero: 0.4567 is kept as 456.
        const double t = std::trunc(value * 1000.0);
        const std::uint32_t stored = t > 0 && t < 4294967295.0 ? static_cast<std::uint32_t>(t) : 0;
        put(name, RegValue::fromDword(stored));
    }
    void token(const char* name, const CPhotoboothSettings& settings, const char* token) {
        text(name, settings.GetSimpleEmailTokenValue(QLatin1String(token)));
    }
};

}  // namespace

void WizardAnswers::Load(const RegKey& key) {
    ui.backgroundColor = 0;
    ui.skinSmoothing = false;
    ui.skinSmoothingAmount = 0.4;
    Reader r{key};
    visitWizardValues(*this, r);
}

bool WizardAnswers::Save(RegKey& key) const {
    Writer w;
    visitWizardValues(*this, w);
    return key.setValues(w.values);
}

QStringList WizardValueNames() {
    WizardAnswers a;
    Writer w;
    visitWizardValues(a, w);
    return w.order;
}

// ---- devices -------------------------------------------------------------------------------

const QStringList& WizardDeviceNames() {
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
    DeviceScreen s;
    for (const Row& r : rows) {
        if (r.test(device)) {
            s.width = r.w;
            s.height = r.h;
            s.screenAspectRatio = r.type;
            s.deviceFolder = QString::fromLatin1(r.folder);
            break;
        }
    }
    if ((portrait && s.width > s.height) || (!portrait && s.width < s.height)) std::swap(s.width, s.height);
    return s;
}

}  // namespace tamsel::editor
