// One event's description (event_info.xml) with its profiles and prizes, and the two forms
// an event takes inside events.xml (a reference to the event's folder, or an old beta style
// entry carrying the whole description).
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <pugixml.hpp>

namespace tamsel::editor {

class CProfile {
public:
    CProfile() = default;
    CProfile(const CProfile&) = default;
    CProfile& operator=(const CProfile&) = default;
    virtual ~CProfile() = default;
    bool operator==(const CProfile&) const = default;

    int id = 0;        // 1..30 in a valid description
    QString portrait;  // settings.xml path relative to the event folder, "/" separated
    QString landscape;
};

class CPrize {
public:
    CPrize() = default;
    CPrize(const CPrize&) = default;
    CPrize& operator=(const CPrize&) = default;
    virtual ~CPrize() = default;
    bool operator==(const CPrize&) const = default;

    QString description = QStringLiteral("default prize");
    QString value;
    int weighting = 100;
    int maxActivations = 0;  // 0 = no limit
};

class CEventInfo {
public:
    CEventInfo() = default;
    CEventInfo(const CEventInfo&) = default;
    CEventInfo& operator=(const CEventInfo&) = default;
    virtual ~CEventInfo() = default;

    // All members equal, arrays in the same order.
    bool IsEqual(const CEventInfo& other) const;
    bool operator==(const CEventInfo& other) const { return IsEqual(other); }

    // Reads event_info.xml of folderName under eventsRoot (eventsRoot is set first). Throws
    // the message text (QString) on failure:
    //   "Error loading XML file:\n" + path, "XML file is not a Tamsel Didav XML file:\n" + path,
    //   "XML file is not an event info file:\n" + path,
    //   "event info doesn't contain any event information:\n" + path.
    // Nothing else of the object changes in that case.
    bool LoadFile(const QString& eventsRoot);
    // The checks and reading of LoadFile on a parsed document; path only names the file in
    // the messages. Throws as LoadFile does (except the load error).
    void ReadDocument(const pugi::xml_node& root, const QString& eventsRoot, const QString& path);
    // Fills the description from an `event` element (appends to the arrays). Never fails.
    void ReadXml(const pugi::xml_node& event, const QString& eventsRoot);
    // Appends the valid profiles of a `profiles` element (ids 1..30, first of each id, at
    // least one path).
    void ReadProfiles(const pugi::xml_node& profiles);
    // Trims, turns "\" into "/" and, with strip, removes the first folder (which names the
    // event folder when folderName is still empty).
    QString NormalizeProfilePath(const QString& path, bool strip);
    // Turns an old beta style event into a folder event.
    void MakeProfilePathsRelative();
    // Appends one `event` element: full = the whole description, otherwise the reference form
    // of events.xml. An empty prize list first gets the default prize (also in the object).
    void WriteXml(pugi::xml_node parent, bool full);
    // Writes event_info.xml into the event folder (atomically). False when the folder is
    // not known, lies outside the events root, or the file cannot be written.
    bool SaveFile(QString* error = nullptr);

    // eventsRoot + folderName: the event folder, without a trailing separator; nothing when
    // folderName would leave the events root.
    std::optional<QString> GetEventFolder() const;
    // A path relative to the event folder joined to it. Empty for an empty path and for a
    // path that would leave the event folder ("..", absolute, drive prefix).
    QString GetFullPath(const QString& relative) const;
    QString GetEventInfoPath() const { return GetFullPath(QStringLiteral("event_info.xml")); }
    // The manifest path that belongs to a profile settings path: its folder + "manifest.xml",
    // "/" separated, without drive. Empty for an empty path.
    static QString GetManifestPath(const QString& settingsPath);
    // Lower-case hex MD5 of title + description (Windows-1252 bytes).
    QString GetEventId() const;

    QString folderName;
    QString eventsRoot;
    bool isOldBetaStyle = false;
    QString title;
    QString description;
    QString eventVonuGalleryId;
    QString password;  // hex cipher text, stored unchanged
    QString passwordHint;
    int defaultProfile = 0;
    int initialProfile = 0;
    QList<CProfile> profiles;
    bool prizeMode = false;
    QList<CPrize> prizes;
};

// ---- events.xml --------------------------------------------------------------------------

// Reads one child of `events`: a reference entry (it has an `event_info` child with a
// non-empty text) or an old beta style entry read in full.
CEventInfo ReadEventsXmlEntry(const pugi::xml_node& entry, const QString& eventsRoot);
// Checks the root tag and returns the entries of an events.xml document. Throws
// "Error: <tamsel_didav> tag not found\nRoot tag: " + tag on a wrong root.
QList<CEventInfo> ParseEventsXmlEntries(const pugi::xml_node& root, const QString& eventsRoot);
// Builds an events.xml document (root with version, `events` with one entry per event:
// full form for old beta style entries, reference form otherwise).
void BuildEventsXml(pugi::xml_document& doc, QList<CEventInfo>& events);
// Writes events.xml atomically.
bool SaveEventsXml(const QString& path, QList<CEventInfo>& events, QString* error = nullptr);
// The events root of an events.xml path: its folder with a trailing "/".
QString EventsRootOf(const QString& eventsXmlPath);

}  // namespace tamsel::editor
