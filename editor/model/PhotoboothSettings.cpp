/*
 * Implements the booth settings object: its construction with the simple e-mail defaults, the
 * settings.xml writer and reader, the sharing copy, the e-mail token lookups and the profile path
 * helpers. Reading and writing are driven by one field table. ForEachSettingsField hands each
 * member to a generic visitor in table order, together with its key, section, flags and default.
 * writeSection and readSection filter the members by section, and writeField and readField pick
 * the XML form from the member's type at compile time. SaveXml calls writeSection once per section
 * in a mode-specific order, and LoadXml requires general_settings before reading anything. Partial
 * exports and the sharing copy select runs of the table with first/last flag pairs, so moving a
 * member in the table changes what they include.
 */
#include "editor/model/PhotoboothSettings.h"

#include "editor/model/EmailTemplate.h"
#include "editor/model/ProgramVersion.h"
#include "editor/model/XmlHelpers.h"
#include "platform/Paths.h"

#include <cmath>
#include <type_traits>

namespace tamsel::editor {

// There are 45 names in menu order. The first five are capitalised and contain spaces, unlike the
// camelCase rest, and they are kept exactly as written.
const QStringList DidavStateNames = {
    QStringLiteral("Startup"),
    QStringLiteral("App settings"),
    QStringLiteral("Camera settings"),
    QStringLiteral("Events"),
    QStringLiteral("Updating"),
    QStringLiteral("stillsReady"),
    QStringLiteral("stillsInfo"),
    QStringLiteral("stillsCountdown"),
    QStringLiteral("stillsTakingPhoto"),
    QStringLiteral("stillsPreview"),
    QStringLiteral("stillsProcessingPrint"),
    QStringLiteral("stillsConfirmPrinting"),
    QStringLiteral("stillsSharePrintLayout"),
    QStringLiteral("stillsShareSlideshow"),
    QStringLiteral("stillsShareInfo"),
    QStringLiteral("gifReady"),
    QStringLiteral("gifInfo"),
    QStringLiteral("gifCountdown"),
    QStringLiteral("gifCapture"),
    QStringLiteral("gifProcessing"),
    QStringLiteral("gifPlayback"),
    QStringLiteral("gifShare"),
    QStringLiteral("gifShareInfo"),
    QStringLiteral("videoReady"),
    QStringLiteral("videoInfo"),
    QStringLiteral("videoCountdown"),
    QStringLiteral("videoCapture"),
    QStringLiteral("videoProcessing"),
    QStringLiteral("videoPlayback"),
    QStringLiteral("videoShare"),
    QStringLiteral("videoShareInfo"),
    QStringLiteral("gallery"),
    QStringLiteral("galleryShare"),
    QStringLiteral("gallerySlideshowShare"),
    QStringLiteral("galleryGifShare"),
    QStringLiteral("galleryVideoShare"),
    QStringLiteral("sending"),
    QStringLiteral("standby"),
    QStringLiteral("beforeSession"),
    QStringLiteral("afterSession"),
    QStringLiteral("payment"),
    QStringLiteral("menu1"),
    QStringLiteral("menu2"),
    QStringLiteral("menu3"),
    QStringLiteral("menu4"),
};

// Each row holds a token, its default value and the HTML fragment the built-in page uses for it.
// Fragments contain their own token as a placeholder, and some chain to others: the footer_prefix
// fragment refers to {{footer_url}}, whose fragment refers to {{footer_url_text}}. The constructor
// appends these rows in this order.
const SimpleEmailDefault kSimpleEmailDefaults[10] = {
    {"{{logo}}", "https://www.tamselsystems.example/images/logo.png",
     "<div class=\"text-center\"><img src=\"{{logo}}\" width=\"20%\"></div>"},
    {"{{facebook}}", "https://www.facebook.com", "<a href=\"{{facebook}}\">Facebook</a>"},
    {"{{instagram}}", "https://www.instagram.com", "<a href=\"{{instagram}}\">Instagram</a>"},
    {"{{twitter}}", "https://twitter.com", "<a href=\"{{twitter}}\">Twitter</a>"},
    {"{{website}}", "https://www.tamselsystems.example", "<a href=\"{{website}}\">Website</a>"},
    {"{{email}}", "info@tamselsystems.example", "<a href=\"mailto:{{email}}\">email</a>"},
    {"{{footer_prefix}}", "Powered by",
     "<hr class=\"featurette-divider\"><footer><p>{{footer_prefix}} {{footer_url}}</p></footer>"},
    {"{{footer_url}}", "https://www.tamselsystems.example/didav", "<a href=\"{{footer_url}}\">{{footer_url_text}}</a>"},
    {"{{footer_url_text}}", "Your Photo Didav Company", "{{footer_url_text}}"},
    {"{{main_text}}", "Your photos taken with Tamsel Didav", "<div class=\"text-center\">{{main_text}}</div>"},
};

// This page is used only when theEmailTemplate has no message. It places eight of the tokens
// directly. {{footer_url}} and {{footer_url_text}} appear only inside the footer_prefix fragment.
// {image} uses single braces and is a different placeholder from the {{...}} tokens.
QString CPhotoboothSettings::BuiltInSimpleEmailHtml() {
    return QStringLiteral(
        "\n<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<link rel=\"stylesheet\" href=\"https://cdn.jsdelivr.net/npm/bootstrap@4.4.1/dist/css/bootstrap.min.css\">\n"
        "<script src=\"https://code.jquery.com/jquery-3.4.1.slim.min.js\"></script>\n"
        "<script src=\"https://cdn.jsdelivr.net/npm/popper.js@1.16.0/dist/umd/popper.min.js\"></script>\n"
        "<script src=\"https://cdn.jsdelivr.net/npm/bootstrap@4.4.1/dist/js/bootstrap.min.js\"></script>\n"
        "<style>.logo_image img { margin:0 auto; }</style>\n"
        "</head>\n"
        "<body>\n"
        "<div class=\"container\">\n"
        "\t{{logo}}\n"
        "\t<div class=\"text-center\"><img src=\"{image}\" width=\"80%\"></div>\n"
        "\t<div class=\"text-center\">\n"
        "\t\t{{main_text}}\n"
        "\t\t{{facebook}}\n"
        "\t\t{{instagram}}\n"
        "\t\t{{twitter}}\n"
        "\t\t{{website}}\n"
        "\t\t{{email}}\n"
        "\t</div>\n"
        "\t{{footer_prefix}}\n"
        "</div>\n"
        "</body>\n"
        "</html>\n");
}

int CompareSettingsVersion(const QString& version) {
    // QString::compare may return any negative or positive number, so the next line reduces it to
    // -1, 0 or 1.
    const int c = QString::compare(version, QLatin1String("1.4.4.4"), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Table defaults are already in place from the in-class initialisers. This constructor only fills
// the simple e-mail members, and simple_email_insertions starts empty before the loop appends ten
// entries.
CPhotoboothSettings::CPhotoboothSettings() {
    simpleEmailSubject = QStringLiteral("Your photos taken with Tamsel Didav");
    simpleTextMsg = QStringLiteral("Your photos taken with Tamsel Didav");
    // One decision covers both the page and the fragments. The built-in page always gets the
    // built-in fragments; otherwise the template's message gets the template's insertion texts.
    const bool builtIn = theEmailTemplate.msgHTML.isEmpty();
    simpleEmailMsg = builtIn ? BuiltInSimpleEmailHtml() : theEmailTemplate.msgHTML;
    simple_email_insertions.reserve(10);
    for (const SimpleEmailDefault& d : kSimpleEmailDefaults) {
        const QString token = QString::fromUtf8(d.token);
        // In template mode each token's text comes from the template's insertions, looked up by
        // the token string exactly as written in kSimpleEmailDefaults.
        const QString text = builtIn ? QString::fromUtf8(d.builtInText) : theEmailTemplate.insertions.value(token);
        // The constructor argument order is token, value, fragment text.
        simple_email_insertions.append(CSimpleEmailToken(token, QString::fromUtf8(d.value), text));
    }
}

// ---- Table-driven reading and writing ------------------------------------------------------

namespace {

using FieldInfo = SettingsFieldInfo;

// nullptr tells writeSection to write the members straight into the root element instead of
// creating a section element.
const char* sectionTag(SettingsSection s) {
    switch (s) {
    case SettingsSection::Photo: return "photo_settings";
    case SettingsSection::General: return "general_settings";
    case SettingsSection::Simple: return "simple_sharing";
    case SettingsSection::Gif: return "gif_settings";
    case SettingsSection::Video: return "video_settings";
    case SettingsSection::Gallery: return "gallery_settings";
    case SettingsSection::RootLists:
    case SettingsSection::RootTail: return nullptr;  // written directly under the root
    }
    // This is reached only for a value outside the enumerators.
    return nullptr;
}

// Examples: 0 → 1, 7 → 7, 15 → 10.
int clampLoops(int v) { return v < 1 ? 1 : (v > 10 ? 10 : v); }

// NaN fails every comparison and would pass through the range check unchanged, so it is mapped to
// 10 first. For example, 0.05 → 0.1 and 25 → 10.
double clampSpeed(double v) {
    if (std::isnan(v)) return 10.0;
    return v < 0.1 ? 0.1 : (v > 10.0 ? 10.0 : v);
}

// When the list element is missing, the list keeps its current contents. When it is present, the
// list is cleared and rebuilt only from element children whose tag matches itemTag, skipping other
// tags, comments and text, so an empty element gives an empty list.
template <class Item, class Reader>
void readList(const pugi::xml_node& parent, const char* key, const char* itemTag, QList<Item>& list, Reader read) {
    pugi::xml_node e = parent.child(key);
    if (!e) return;
    list.clear();
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && qstrcmp(c.name(), itemTag) == 0) list.append(read(c));
}

// ---- writing one member ----

template <class T>
void writeField(pugi::xml_node parent, const FieldInfo& info, T& value) {
    const char* key = info.key;
    // This buffer receives the text that FormatD and FormatG produce for numbers.
    char buf[32];
    if constexpr (std::is_same_v<T, bool>) {
        AppendChildUtf8(parent, key, value ? "true" : "false");
    } else if constexpr (std::is_same_v<T, int>) {
        // 1 is written as "Vertical", 2 as "Horizontal", and every other value as "none". The
        // reader maps "none" to 0, so a stored 3 comes back as 0.
        if (info.flags & sf::Duplex) {
            AppendChildUtf8(parent, key, value == 1 ? "Vertical" : value == 2 ? "Horizontal" : "none");
            return;
        }
        // value is a non-const reference, so clamping changes the member itself; saving therefore
        // modifies this object.
        if (info.flags & sf::ClampLoops) value = clampLoops(value);
        FormatD(value, buf);
        AppendChildUtf8(parent, key, buf);
    } else if constexpr (std::is_same_v<T, double>) {
        if (info.flags & sf::ClampSpeed) value = clampSpeed(value);
        FormatG(value, buf);
        AppendChildUtf8(parent, key, buf);
    } else if constexpr (std::is_same_v<T, QString>) {
        // Only members flagged Raw bypass SanitizeXmlText. Reading treats both kinds alike.
        AppendChild(parent, key, (info.flags & sf::Raw) ? value : SanitizeXmlText(value));
    } else if constexpr (std::is_same_v<T, CGRect>) {
        WriteXmlRect(parent, key, value);
    } else if constexpr (std::is_same_v<T, CGSize>) {
        WriteXmlSize(parent, key, value);
    } else if constexpr (std::is_same_v<T, CGPoint>) {
        WriteXmlPoint(parent, key, value);
    } else if constexpr (std::is_same_v<T, CGColor>) {
        WriteXmlColor(parent, key, value);
    } else if constexpr (std::is_same_v<T, CSlideshowCustomLayout>) {
        // The layout is written as attributes, with w and h truncated to int (1280.7 is written as
        // 1280), followed by one child per layer in list order.
        pugi::xml_node e = parent.append_child(key);
        AppendAttrFlag(e, "enable", value.enable);
        AppendAttr(e, "suffix", value.suffix);
        AppendAttrD(e, "w", TruncateToInt(value.w));
        AppendAttrD(e, "h", TruncateToInt(value.h));
        AppendAttrD(e, "duration", value.duration);
        for (CAnimationLayer& l : value.layers) l.WriteXml(e);
    } else if constexpr (std::is_same_v<T, CStringMap>) {
        // Entries are skipped when the trimmed command is empty or when XmlElementName gives an
        // empty name for the key. The command is written trimmed.
        pugi::xml_node e = parent.append_child(key);
        for (auto it = value.cbegin(); it != value.cend(); ++it) {
            const QString command = it.value().trimmed();
            const QByteArray name = XmlElementName(it.key());
            if (command.isEmpty() || name.isEmpty()) continue;
            AppendChild(e, name.constData(), SanitizeXmlText(command));
        }
    } else {
        // The lists: each element writes itself.
        pugi::xml_node e = parent.append_child(key);
        // Every list type reaches this branch, so a type with a WriteXml method writes without
        // further changes here. Reading still needs its own branch in readField.
        for (auto& item : value) item.WriteXml(e);
    }
}

// ---- reading one member ----

struct ReadContext {
    bool oldVersion = false;
};

// defaultValue is a callable built from the table's default and is called only when the flag asks
// for it.
template <class T, class D>
void readField(const pugi::xml_node& parent, const FieldInfo& info, T& value, D defaultValue, const ReadContext& ctx) {
    const char* key = info.key;
    // Resetting before the lookup means that a key missing from a present section yields the
    // default instead of the value already in memory.
    if (info.flags & sf::Reset) value = defaultValue();
    if constexpr (std::is_same_v<T, bool>) {
        // ResetFalse and ResetVersion run after Reset, so they take effect even when the member
        // also has Reset.
        if (info.flags & sf::ResetFalse) value = false;
        if (info.flags & sf::ResetVersion) value = ctx.oldVersion;
        ReadXmlChildBool(parent, key, value);
    } else if constexpr (std::is_same_v<T, int>) {
        // A missing element gives empty text, and empty or unknown text gives 0. Duplex therefore
        // never keeps its previous value. The match is case-insensitive, so "VERTICAL" gives 1.
        if (info.flags & sf::Duplex) {
            pugi::xml_node e = parent.child(key);
            const QString text = e ? ElementText(e) : QString();
            if (text.compare(QLatin1String("vertical"), Qt::CaseInsensitive) == 0)
                value = 1;
            else if (text.compare(QLatin1String("horizontal"), Qt::CaseInsensitive) == 0)
                value = 2;
            else
                value = 0;
            // The return is needed so the text is not read again as a number.
            return;
        }
        ReadXmlChildInt(parent, key, value);
    } else if constexpr (std::is_same_v<T, double>) {
        ReadXmlChildDouble(parent, key, value);
    } else if constexpr (std::is_same_v<T, QString>) {
        ReadXmlChildString(parent, key, value);
        // These checks run after the lookup, so they also catch an empty value kept in memory when
        // the key is missing.
        if ((info.flags & sf::BlendMode) && value.isEmpty()) value = QStringLiteral("normal");
        if ((info.flags & sf::EmptyOff) && value.isEmpty()) value = QStringLiteral("off");
    } else if constexpr (std::is_same_v<T, CGRect>) {
        ReadXmlRect(parent, key, value);
    } else if constexpr (std::is_same_v<T, CGSize>) {
        ReadXmlSize(parent, key, value);
    } else if constexpr (std::is_same_v<T, CGPoint>) {
        ReadXmlPoint(parent, key, value);
    } else if constexpr (std::is_same_v<T, CGColor>) {
        ReadXmlColor(parent, key, value);
    } else if constexpr (std::is_same_v<T, CSlideshowCustomLayout>) {
        // These two fields are reset even when the element is missing. w, h, duration and suffix
        // keep their old values in that case.
        value.enable = false;
        value.layers.clear();
        pugi::xml_node e = parent.child(key);
        if (!e) return;
        int enable = 0, duration = 0, w = 0, h = 0;
        ReadXmlAttrInt(e, "enable", enable);
        ReadXmlAttrInt(e, "duration", duration);
        ReadXmlAttrInt(e, "w", w);
        ReadXmlAttrInt(e, "h", h);
        // Only the value 1 enables the layout; 2 or a negative value leaves it off.
        value.enable = enable == 1;
        value.suffix = AttrTextOr(e, "suffix");
        // A duration of zero or less, including one left at 0 by a missing attribute, becomes 5.
        value.duration = duration > 0 ? duration : 5;
        // Both sides are replaced together. For example, w=1920 with h=0 becomes 1280×720.
        if (w <= 0 || h <= 0) {
            w = 1280;
            h = 720;
        }
        value.w = w;
        value.h = h;
        // Only element children whose tag equals CAnimationLayer::GetTagName() become layers,
        // appended in document order. Other children are ignored.
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && qstrcmp(c.name(), CAnimationLayer::GetTagName()) == 0)
                value.layers.append(ReadXmlAnimationLayer(c));
    } else if constexpr (std::is_same_v<T, CStringMap>) {
        // When the element is missing, the map stays as it was after the optional Reset.
        if (pugi::xml_node e = parent.child(key)) ReadXmlStringMap(e, value);
    } else if constexpr (std::is_same_v<T, CPhotoArray>) {
        readList(parent, key, "photo", value, ReadXmlPhoto);
    } else if constexpr (std::is_same_v<T, CCaptionArray>) {
        readList(parent, key, "caption", value, ReadXmlCaption);
    } else if constexpr (std::is_same_v<T, CQRCodeArray>) {
        readList(parent, key, "QR_code", value, ReadXmlQRCode);
    } else if constexpr (std::is_same_v<T, CGifCaptionArray>) {
        // Gif captions and print captions share the tag "caption"; the list element's key keeps
        // them apart.
        readList(parent, key, "caption", value, ReadXmlGifCaption);
    } else if constexpr (std::is_same_v<T, CTouchscreenActionArray>) {
        readList(parent, key, "action", value, ReadXmlTouchscreenAction);
    } else if constexpr (std::is_same_v<T, CSimpleEmailTokenArray>) {
        readList(parent, key, "text", value, ReadXmlSimpleEmailToken);
    } else if constexpr (std::is_same_v<T, CVideoEditList>) {
        readList(parent, key, "clip", value, ReadXmlVideoClip);
    } else {
        // The condition depends on T, so this fires only for a member type that has no branch.
        // Adding a new type to the table needs a branch here.
        static_assert(!sizeof(T*), "no reader for this settings type");
    }
}

// firstFlag and lastFlag select an inclusive run of the section. Writing starts at the first
// member carrying firstFlag (or at the start when firstFlag is 0) and stops after the first member
// carrying lastFlag. For example, mode 1 writes General from advancedSharingSettings through
// textingMethod, which leaves out touch_screen_settings.
void writeSection(CPhotoboothSettings& s, pugi::xml_node root, SettingsSection section, unsigned firstFlag = 0,
                  unsigned lastFlag = 0) {
    const char* tag = sectionTag(section);
    // The section element is created even when the selected run turns out to be empty.
    pugi::xml_node parent = tag ? root.append_child(tag) : root;
    bool inRange = firstFlag == 0;
    bool done = false;
    ForEachSettingsField(s, [&](const FieldInfo& info, auto& value, auto) {
        if (info.section != section || done) return;
        if (!inRange && (info.flags & firstFlag)) inRange = true;
        if (!inRange) return;
        // ReadOnly members are skipped for output but still count as range boundaries.
        if (!(info.flags & sf::ReadOnly)) writeField(parent, info, value);
        if (lastFlag && (info.flags & lastFlag)) done = true;
    });
}

// Unlike writeSection, reading has no range: every member of the section is looked up.
void readSection(CPhotoboothSettings& s, const pugi::xml_node& parent, SettingsSection section,
                 const ReadContext& ctx) {
    ForEachSettingsField(s, [&](const FieldInfo& info, auto& value, auto defaultValue) {
        if (info.section == section) readField(parent, info, value, defaultValue, ctx);
    });
}

}  // namespace

// The root is renamed in every mode, and an existing version attribute is overwritten rather than
// duplicated. The full mode writes the sections in table order.
void CPhotoboothSettings::SaveXml(pugi::xml_node root, int mode) {
    root.set_name("tamsel_didav");
    if (pugi::xml_attribute a = root.attribute("version"))
        a.set_value(programVersion.toUtf8().constData());
    else
        AppendAttr(root, "version", programVersion);
    switch (mode) {
    case SettingsXmlFull:
        writeSection(*this, root, SettingsSection::Photo);
        writeSection(*this, root, SettingsSection::RootLists);
        writeSection(*this, root, SettingsSection::General);
        writeSection(*this, root, SettingsSection::Simple);
        writeSection(*this, root, SettingsSection::Gif);
        writeSection(*this, root, SettingsSection::Video);
        writeSection(*this, root, SettingsSection::Gallery);
        writeSection(*this, root, SettingsSection::RootTail);
        break;
    // The partial modes write only the selected runs under the root, with each section's own
    // element wrapping it.
    case SettingsXmlSharing:
        writeSection(*this, root, SettingsSection::General, sf::ShareFirst, sf::ShareLast);
        writeSection(*this, root, SettingsSection::Simple);
        break;
    case SettingsXmlBluetooth: writeSection(*this, root, SettingsSection::RootTail); break;
    case SettingsXmlVideoEdit: writeSection(*this, root, SettingsSection::Video, sf::VideoFirst, sf::VideoLast); break;
    // An unknown mode leaves a root that has only its name and version.
    default: break;
    }
}

// reset discards any previous content, so the document ends up with exactly one root.
void CPhotoboothSettings::SaveXml(pugi::xml_document& doc, int mode) {
    doc.reset();
    SaveXml(doc.append_child("tamsel_didav"), mode);
}

// Both checks that can throw run before any member is touched. After that, reads are partial, and
// missing keys keep their values unless a flag resets them.
void CPhotoboothSettings::LoadXml(const pugi::xml_node& given) {
    const pugi::xml_node root = RootElement(given);
    const QString notSettings = QStringLiteral("XML file is not a photo booth settings file");
    // The thrown value is a QString, not a std::exception.
    if (!root || root.type() != pugi::node_element || qstrcmp(root.name(), "tamsel_didav") != 0) throw notSettings;
    ReadContext ctx;
    ctx.oldVersion = CompareSettingsVersion(AttrTextOr(root, "version")) < 0;
    pugi::xml_node general = root.child("general_settings");
    if (!general) throw notSettings;

    // General is read first. Other sections are read only when their element exists, but RootLists
    // and RootTail read the root on every load, so the Reset on bluetooth_commands empties it even
    // for files without that element.
    readSection(*this, general, SettingsSection::General, ctx);
    if (pugi::xml_node e = root.child("simple_sharing")) readSection(*this, e, SettingsSection::Simple, ctx);
    if (pugi::xml_node e = root.child("photo_settings")) readSection(*this, e, SettingsSection::Photo, ctx);
    readSection(*this, root, SettingsSection::RootLists, ctx);
    if (pugi::xml_node e = root.child("gif_settings")) readSection(*this, e, SettingsSection::Gif, ctx);
    if (pugi::xml_node e = root.child("video_settings")) readSection(*this, e, SettingsSection::Video, ctx);
    if (pugi::xml_node e = root.child("gallery_settings")) readSection(*this, e, SettingsSection::Gallery, ctx);
    readSection(*this, root, SettingsSection::RootTail, ctx);

    // Kept whatever the file held.
    videoLoops = clampLoops(videoLoops);
    videoPlaybackSpeed = clampSpeed(videoPlaybackSpeed);
}

void CPhotoboothSettings::LoadFile(const QString& path) {
    pugi::xml_document doc;
    // Throws before LoadXml when parsing fails. Otherwise LoadXml's exceptions pass through
    // unchanged.
    if (!LoadXmlDocument(path, doc)) throw QStringLiteral("settings file is not a valid XML file");
    LoadXml(doc.document_element());
}

// The whole document is built in memory first, so the clamps in SaveXml change this object even
// when writing the file fails. The result is SaveXmlDocument's result.
bool CPhotoboothSettings::SaveFile(const QString& path, int mode, QString* error) {
    pugi::xml_document doc;
    SaveXml(doc, mode);
    return SaveXmlDocument(path, doc, error);
}

// The selection matches SaveXml mode 1: all of Simple, plus General from the ShareFirst member
// through the ShareLast member inclusive. Every other member is left untouched. Simple copies
// include the whole simple_email_insertions list.
void CPhotoboothSettings::CopySharingSettingsFrom(const CPhotoboothSettings& other) {
    bool inRange = false, done = false;
    ForEachSettingsFieldPair(*this, other, [&](const SettingsFieldInfo& info, auto& mine, const auto& theirs) {
        if (info.section == SettingsSection::Simple) {
            mine = theirs;
            return;
        }
        if (info.section != SettingsSection::General || done) return;
        if (info.flags & sf::ShareFirst) inRange = true;
        if (!inRange) return;
        mine = theirs;
        if (info.flags & sf::ShareLast) done = true;
    });
}

// This is a linear search returning the first exact match, or -1 when there is none.
int CPhotoboothSettings::FindSimpleEmailToken(const QString& token) const {
    for (qsizetype i = 0; i < simple_email_insertions.size(); ++i)
        if (simple_email_insertions[i].token == token) return static_cast<int>(i);
    return -1;
}

QString CPhotoboothSettings::GetSimpleEmailTokenValue(const QString& token) const {
    const int i = FindSimpleEmailToken(token);
    // A missing token and a token with an empty value both give an empty string.
    return i < 0 ? QString() : simple_email_insertions[i].value;
}

// An unknown token is appended with the token itself as its fragment text, so later lookups find
// it.
void CPhotoboothSettings::SetSimpleEmailTokenValue(const QString& token, const QString& value) {
    const int i = FindSimpleEmailToken(token);
    if (i >= 0)
        simple_email_insertions[i].value = value;
    else
        simple_email_insertions.append(CSimpleEmailToken(token, value, token));
}

// Keeps everything up to and including the last '/'. For example, "/a/b/settings.xml" gives
// "/a/b/", and a path with no '/' gives empty.
QString CPhotoboothSettings::ProfileFolder() const {
    const QString p = toLocalPath(settingsPath);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : p.left(slash + 1);
}

QString CPhotoboothSettings::ScreenFolderPath() const {
    const QString folder = ProfileFolder();
    // For "." the result is the folder as returned, with its trailing "/", or empty when there is
    // no settingsPath.
    if (screenFolder == QLatin1String(".")) return folder;
    // With no profile folder, "." is used as the base. joinInside yields nothing when the result
    // would leave the base, which gives an empty string.
    const std::optional<QString> inside = joinInside(folder.isEmpty() ? QStringLiteral(".") : folder, screenFolder);
    return inside ? *inside : QString();
}

QString CPhotoboothSettings::GetProfileFilePath(const QString& relative) const {
    const QString folder = ProfileFolder();
    // Unlike ScreenFolderPath there is no "." fallback: no settingsPath, or an empty name, gives
    // an empty path.
    if (folder.isEmpty() || relative.isEmpty()) return {};
    const std::optional<QString> inside = joinInside(folder, relative);
    return inside ? *inside : QString();
}

}  // namespace tamsel::editor
