/*
 * Reads and writes event descriptions. LoadFile resolves event_info.xml through GetEventFolder and
 * GetFullPath and parses it. ReadDocument checks the nested elements and clears the arrays, and
 * ReadXml fills the fields. WriteXml serves both the full event_info.xml form and the reference
 * form of events.xml; SaveFile and BuildEventsXml drive it, and both stamp programVersion on the
 * root. isOldBetaStyle marks a description read without a folder name: it selects the full form in
 * events.xml and is cleared by MakeProfilePathsRelative or a successful SaveFile.
 */
#include "editor/model/EventInfo.h"

#include "common/Cipher.h"

#include "editor/model/ProgramVersion.h"
#include "editor/model/XmlHelpers.h"
#include "platform/Codepage.h"
#include "platform/Paths.h"

#include <QFileInfo>

#include <bitset>

namespace tamsel::editor {

// Written as the `version` attribute of every root element built in this file.
QString programVersion;

namespace {

QString loadError(const QString& path) { return QStringLiteral("Error loading XML file:\n") + path; }

// Used for the user-entered texts, which pass through SanitizeXmlText before they are stored.
void appendSanitized(pugi::xml_node parent, const char* tag, const QString& text) {
    AppendChild(parent, tag, SanitizeXmlText(text));
}

}  // namespace

// The QList members compare element by element, so the same profiles or prizes in another order
// count as different.
bool CEventInfo::IsEqual(const CEventInfo& o) const {
    return folderName == o.folderName && eventsRoot == o.eventsRoot && isOldBetaStyle == o.isOldBetaStyle &&
           title == o.title && description == o.description && eventVonuGalleryId == o.eventVonuGalleryId &&
           password == o.password && passwordHint == o.passwordHint && defaultProfile == o.defaultProfile &&
           initialProfile == o.initialProfile && profiles == o.profiles && prizeMode == o.prizeMode &&
           prizes == o.prizes;
}

// Callers treat an empty optional as "no folder"; GetFullPath turns it into an empty path.
std::optional<QString> CEventInfo::GetEventFolder() const {
    if (eventsRoot.isEmpty()) {
        if (folderName.isEmpty()) return std::nullopt;
        // No root: the folder name alone, relative to the working folder, still checked.
        if (!joinInside(QStringLiteral("r"), folderName)) return std::nullopt;
        QString f = toLocalPath(folderName);
        while (f.endsWith(QLatin1Char('/'))) f.chop(1);
        return f;
    }
    return joinInside(toLocalPath(eventsRoot), folderName);
}

QString CEventInfo::GetFullPath(const QString& relative) const {
    // An empty relative path returns early, before any folder is resolved. Every failure gives an
    // empty string, which LoadFile and SaveFile test for.
    if (relative.isEmpty()) return {};
    const std::optional<QString> folder = GetEventFolder();
    if (!folder) return {};
    const std::optional<QString> full = joinInside(*folder, relative);
    return full ? *full : QString();
}

// Worked example: "C:\ev\p1\settings.xml" becomes "\ev\p1\settings.xml", is cut after the last
// backslash and gives "/ev/p1/manifest.xml". A path without a separator gives just "manifest.xml",
// because left(0) is empty.
QString CEventInfo::GetManifestPath(const QString& settingsPath) {
    if (settingsPath.isEmpty()) return {};
    QString p = settingsPath;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // The drive is removed only when the second character is a colon.
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':')) p.remove(0, 2);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('\\'));
    QString result = p.left(slash + 1) + QStringLiteral("manifest.xml");
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

// The two texts are joined with no separator, so title "ab" with description "c" gives the same id
// as "a" with "bc". Editing either text changes the id.
QString CEventInfo::GetEventId() const { return tamsel::Md5HexOfBuffer(toWindows1252(title + description)).toLower(); }

bool CEventInfo::LoadFile(const QString& root) {
    // Must come first, because GetEventInfoPath resolves the folder from eventsRoot. The function
    // returns true or throws; it never returns false.
    eventsRoot = root;
    QString path = GetEventInfoPath();
    if (path.isEmpty()) {
        // A folder name that would leave the events root is never opened.
        throw loadError(toLocalPath(root) + folderName + QStringLiteral("/event_info.xml"));
    }
    pugi::xml_document doc;
    if (!LoadXmlDocument(path, doc)) throw loadError(path);
    ReadDocument(doc.document_element(), root, path);
    return true;
}

void CEventInfo::ReadDocument(const pugi::xml_node& given, const QString& root, const QString& path) {
    const pugi::xml_node top = RootElement(given);
    eventsRoot = root;
    if (!top || qstrcmp(top.name(), "tamsel_didav") != 0)
        throw QStringLiteral("XML file is not a Tamsel Didav XML file:\n") + path;
    pugi::xml_node info = top.child("event_info");
    if (!info) throw QStringLiteral("XML file is not an event info file:\n") + path;
    pugi::xml_node event = info.child("event");
    if (!event) throw QStringLiteral("event info doesn't contain any event information:\n") + path;
    // The arrays are cleared only after all three checks, and ReadXml appends to them.
    profiles.clear();
    prizes.clear();
    ReadXml(event, root);
}

void CEventInfo::ReadXml(const pugi::xml_node& event, const QString& root) {
    // A description read with no folder name (a full entry of events.xml) is old beta style.
    isOldBetaStyle = folderName.isEmpty();
    eventsRoot = root;

    struct TextMember {
        const char* tag;
        QString CEventInfo::*member;
    };
    // Each text is replaced only when its element exists, but it is trimmed either way, so kept
    // values are trimmed too.
    static const TextMember texts[] = {
        {"title", &CEventInfo::title},
        {"description", &CEventInfo::description},
        {"eventVonuGalleryId", &CEventInfo::eventVonuGalleryId},
        {"password", &CEventInfo::password},
        {"passwordHint", &CEventInfo::passwordHint},
    };
    for (const TextMember& t : texts) {
        QString& m = this->*t.member;
        if (pugi::xml_node c = event.child(t.tag)) m = ElementText(c);
        m = m.trimmed();
    }

    if (pugi::xml_node p = event.child("profiles")) {
        QString v;
        // Attributes that are absent keep the earlier values.
        if (AttrText(p, "default", &v)) defaultProfile = ParseAtoi(v);
        if (AttrText(p, "initial", &v)) initialProfile = ParseAtoi(v);
        ReadProfiles(p);
    }

    ReadXmlChildBool(event, "prizeMode", prizeMode);

    // Only `prize` elements count. weighting and maxActivations keep the CPrize defaults (100 and
    // 0) when absent.
    if (pugi::xml_node ps = event.child("prizes")) {
        for (pugi::xml_node c = ps.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || qstrcmp(c.name(), "prize") != 0) continue;
            CPrize prize;
            prize.description = ElementText(c);
            prize.value = AttrTextOr(c, "value");
            QString v;
            if (AttrText(c, "weighting", &v)) prize.weighting = ParseAtoi(v);
            if (AttrText(c, "maxActivations", &v)) prize.maxActivations = ParseAtoi(v);
            prizes.append(prize);
        }
    }
    // There is always at least one prize after reading; WriteXml keeps the same rule.
    if (prizes.isEmpty()) prizes.append(CPrize());
}

void CEventInfo::ReadProfiles(const pugi::xml_node& element) {
    // Indexed directly by id 1..30, with bit 0 unused. It is seeded from the profiles already
    // held, so an appended profile never repeats one of their ids.
    std::bitset<31> seen;
    for (const CProfile& p : profiles)
        if (p.id >= 1 && p.id <= 30) seen.set(static_cast<size_t>(p.id));
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || qstrcmp(c.name(), "profile") != 0) continue;
        CProfile profile;
        QString v;
        if (AttrText(c, "id", &v)) profile.id = ParseAtoi(v);
        if (pugi::xml_node n = c.child("portrait")) profile.portrait = NormalizeProfilePath(ElementText(n), false);
        if (pugi::xml_node n = c.child("landscape")) profile.landscape = NormalizeProfilePath(ElementText(n), false);
        // A missing id attribute leaves 0, which fails this check. For two profiles with id 3,
        // only the first is kept.
        if (profile.id < 1 || profile.id > 30) continue;
        if (profile.portrait.isEmpty() && profile.landscape.isEmpty()) continue;
        if (seen.test(static_cast<size_t>(profile.id))) continue;
        seen.set(static_cast<size_t>(profile.id));
        profiles.append(profile);
    }
}

QString CEventInfo::NormalizeProfilePath(const QString& path, bool strip) {
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Worked example with strip: "party\portrait\settings.xml" becomes
    // "party/portrait/settings.xml" and returns "portrait/settings.xml", and folderName becomes
    // "party" if it was empty. A leading "/" (index 0) or no slash leaves the path whole.
    if (strip && !p.isEmpty()) {
        const qsizetype slash = p.indexOf(QLatin1Char('/'));
        if (slash >= 1) {
            if (folderName.isEmpty()) folderName = p.left(slash);
            p = p.mid(slash + 1);
        }
    }
    return p;
}

void CEventInfo::MakeProfilePathsRelative() {
    // Runs once: the flag is cleared at the end, so a second call changes nothing.
    if (!isOldBetaStyle) return;
    for (CProfile& p : profiles) {
        // Landscape is stripped before portrait, so when folderName is empty the landscape path's
        // first folder names the event.
        p.landscape = NormalizeProfilePath(p.landscape, true);
        p.portrait = NormalizeProfilePath(p.portrait, true);
    }
    isOldBetaStyle = false;
}

void CEventInfo::WriteXml(pugi::xml_node parent, bool full) {
    // The id attribute is derived from the current title and description and is not stored.
    pugi::xml_node event = parent.append_child("event");
    AppendAttr(event, "id", GetEventId());
    appendSanitized(event, "title", title);
    appendSanitized(event, "description", description);
    appendSanitized(event, "eventVonuGalleryId", eventVonuGalleryId);
    if (!full) {
        // Reference form: for example folderName "party" gives "party/event_info.xml". The
        // password, profiles and prizes are left out.
        QString ref = folderName + QStringLiteral("/event_info.xml");
        ref.replace(QLatin1Char('\\'), QLatin1Char('/'));
        AppendChild(event, "event_info", ref);
        return;
    }
    appendSanitized(event, "password", password);
    appendSanitized(event, "passwordHint", passwordHint);
    // Appended before `profiles` but filled inside the profile loop, so it comes first in the
    // output. Two paths in the same folder give repeated manifest entries.
    pugi::xml_node manifests = event.append_child("manifests");
    pugi::xml_node ps = event.append_child("profiles");
    AppendAttrD(ps, "default", defaultProfile);
    AppendAttrD(ps, "initial", initialProfile);
    for (const CProfile& p : profiles) {
        pugi::xml_node pe = ps.append_child("profile");
        AppendAttrD(pe, "id", p.id);
        AppendChild(pe, "landscape", p.landscape);
        AppendChild(pe, "portrait", p.portrait);
        if (!p.landscape.isEmpty()) AppendChild(manifests, "manifest", GetManifestPath(p.landscape));
        if (!p.portrait.isEmpty()) AppendChild(manifests, "manifest", GetManifestPath(p.portrait));
    }
    AppendChild(event, "prizeMode", prizeMode ? QStringLiteral("true") : QStringLiteral("false"));
    pugi::xml_node prizesEl = event.append_child("prizes");
    // This adds to the object itself, which is why the method is not const.
    if (prizes.isEmpty()) prizes.append(CPrize());
    for (const CPrize& prize : prizes) {
        pugi::xml_node pe = AppendChild(prizesEl, "prize", prize.description);
        AppendAttr(pe, "value", prize.value);
        AppendAttrD(pe, "weighting", prize.weighting);
        AppendAttrD(pe, "maxActivations", prize.maxActivations);
    }
}

bool CEventInfo::SaveFile(QString* error) {
    // Both empty means no folder at all; a folder that is only rejected by the join is reported
    // separately below.
    if ((eventsRoot + folderName).isEmpty()) {
        if (error) *error = QStringLiteral("no event folder");
        return false;
    }
    const QString path = GetEventInfoPath();
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("event folder lies outside the events folder");
        return false;
    }
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("tamsel_didav");
    AppendAttr(root, "version", programVersion);
    WriteXml(root.append_child("event_info"), true);
    if (!SaveXmlDocument(path, doc, error)) return false;
    // Cleared only after a successful write, so the next events.xml lists this event in reference
    // form.
    isOldBetaStyle = false;
    return true;
}

// ---- events.xml --------------------------------------------------------------------------

CEventInfo ReadEventsXmlEntry(const pugi::xml_node& entry, const QString& root) {
    // Reference form: folderName is the text before the last "/", so "party/event_info.xml" gives
    // "party". A slash at index 0, or none, leaves it empty. Only title and description are read.
    CEventInfo info;
    pugi::xml_node ref = entry.child("event_info");
    const QString refText = ref ? ElementText(ref).trimmed() : QString();
    if (!refText.isEmpty()) {
        const qsizetype slash = refText.lastIndexOf(QLatin1Char('/'));
        if (slash >= 1) info.folderName = refText.left(slash);
        info.eventsRoot = root;
        if (pugi::xml_node t = entry.child("title")) info.title = ElementText(t).trimmed();
        if (pugi::xml_node d = entry.child("description")) info.description = ElementText(d).trimmed();
        return info;
    }
    // Full entry: folderName stays empty, so ReadXml marks it old beta style.
    info.ReadXml(entry, root);
    return info;
}

QList<CEventInfo> ParseEventsXmlEntries(const pugi::xml_node& given, const QString& eventsRoot) {
    const pugi::xml_node root = RootElement(given);
    // For a null root, pugixml's empty name ends the message.
    if (!root || qstrcmp(root.name(), "tamsel_didav") != 0)
        throw QStringLiteral("Error: <tamsel_didav> tag not found\nRoot tag: ") + toQ(root.name());
    QList<CEventInfo> out;
    pugi::xml_node events = root.child("events");
    // A file without `events` gives an empty list rather than an error.
    if (!events) return out;
    for (pugi::xml_node c = events.first_child(); c; c = c.next_sibling()) {
        // Every element child becomes an entry, whatever its tag.
        if (c.type() != pugi::node_element) continue;
        out.append(ReadEventsXmlEntry(c, eventsRoot));
    }
    return out;
}

void BuildEventsXml(pugi::xml_document& doc, QList<CEventInfo>& events) {
    // reset() discards any earlier content, so the document is rebuilt from scratch each time.
    doc.reset();
    pugi::xml_node root = doc.append_child("tamsel_didav");
    AppendAttr(root, "version", programVersion);
    pugi::xml_node list = root.append_child("events");
    // The list is non-const because WriteXml may add the default prize to an event.
    for (CEventInfo& e : events) e.WriteXml(list, e.isOldBetaStyle);
}

bool SaveEventsXml(const QString& path, QList<CEventInfo>& events, QString* error) {
    pugi::xml_document doc;
    BuildEventsXml(doc, events);
    return SaveXmlDocument(path, doc, error);
}

QString EventsRootOf(const QString& eventsXmlPath) {
    QString p = toLocalPath(eventsXmlPath);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    // Keeps everything up to and including the last "/" after toLocalPath. A path with no "/"
    // gives an empty root.
    return slash < 0 ? QString() : p.left(slash + 1);
}

}  // namespace tamsel::editor
