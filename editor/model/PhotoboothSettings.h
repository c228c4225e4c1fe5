// All settings of one booth profile in one orientation (one settings.xml), with their
// defaults, copy, comparison and the settings.xml reader and writer.
#pragma once

#include "editor/model/PhotoboothSettingsFields.h"

#include <QString>
#include <QStringList>
#include <pugixml.hpp>

namespace tamsel::editor {

// The 45 booth state names offered as keys of the Bluetooth command map, in menu order.
extern const QStringList DidavStateNames;

// Modes of CPhotoboothSettings::SaveXml.
enum SettingsXmlMode {
    SettingsXmlFull = 0,       // the complete settings.xml
    SettingsXmlSharing = 1,    // sharing export: sharing keys of general_settings + simple_sharing
    SettingsXmlBluetooth = 2,  // Bluetooth commands export
    SettingsXmlVideoEdit = 3,  // video edit list export
};

// -1, 0 or 1 as version compares (as text, UTF-16 code units) below, equal to or above
// "1.4.4.4".
int CompareSettingsVersion(const QString& version);

class CPhotoboothSettings {
public:
    // Every default, then the simple e-mail message and its ten insertions from
    // theEmailTemplate (or the built-in page when the template has no message).
    CPhotoboothSettings();
    CPhotoboothSettings(const CPhotoboothSettings&) = default;
    CPhotoboothSettings& operator=(const CPhotoboothSettings&) = default;
    CPhotoboothSettings(CPhotoboothSettings&&) = default;
    CPhotoboothSettings& operator=(CPhotoboothSettings&&) = default;
    virtual ~CPhotoboothSettings() = default;

    // Every member equal (doubles by value, strings exactly, arrays element by element in
    // order, the Bluetooth map by its entries), settingsPath and landscape included.
    bool IsEqual(const CPhotoboothSettings& other) const { return *this == other; }
    bool operator==(const CPhotoboothSettings&) const = default;

    // Reads a parsed settings document into this object; keys the document lacks keep their
    // values. Throws "XML file is not a photo booth settings file" (QString), changing
    // nothing, when the root is not `tamsel_didav` or has no `general_settings`.
    void LoadXml(const pugi::xml_node& root);
    // Fills root (an element the caller created) in the given mode. Mode 0 clamps videoLoops,
    // videoPlaybackSpeed, the colours and the print QR code sizes in this object.
    void SaveXml(pugi::xml_node root, int mode);
    // Convenience: a fresh document with one root, filled by SaveXml.
    void SaveXml(pugi::xml_document& doc, int mode);

    // Loads path into this object. Throws (QString) "settings file is not a valid XML file" or
    // the reader's text. Does not set settingsPath.
    void LoadFile(const QString& path);
    // Writes the object in the given mode to path (temporary file renamed into place).
    bool SaveFile(const QString& path, int mode = SettingsXmlFull, QString* error = nullptr);

    // Copies the members of the sharing export (the sharing keys of general_settings and all
    // of simple_sharing) from other; used by the sharing import.
    void CopySharingSettingsFrom(const CPhotoboothSettings& other);

    // Simple e-mail insertions, matched by exact token.
    int FindSimpleEmailToken(const QString& token) const;
    QString GetSimpleEmailTokenValue(const QString& token) const;
    void SetSimpleEmailTokenValue(const QString& token, const QString& value);

    // The built-in simple e-mail page and the fragments of its ten insertions.
    static QString BuiltInSimpleEmailHtml();

    // The folder of settingsPath, ending in "/" (empty without a path).
    QString ProfileFolder() const;
    // The screen images' folder: the profile folder when screenFolder is "."; otherwise the
    // profile folder joined with screenFolder (no trailing "/"), or empty when screenFolder
    // would leave the profile folder.
    QString ScreenFolderPath() const;
    // A file named in the settings (fixed image, overlay) joined to the profile folder; empty
    // when the name would leave it ("..", absolute, drive prefix) or no settingsPath is set.
    QString GetProfileFilePath(const QString& relative) const;

#define TAMSEL_DECLARE_SETTING(section, type, name, flags, ...) type name = type __VA_ARGS__;
    TAMSEL_SETTINGS_FIELDS(TAMSEL_DECLARE_SETTING)
#undef TAMSEL_DECLARE_SETTING

    // Not stored in the file: set by the code that opens it.
    QString settingsPath;    // full path of the settings.xml read
    bool landscape = false;  // landscape settings of the profile (else portrait)
};

// One row of the settings table as the visitors see it.
struct SettingsFieldInfo {
    const char* key;
    SettingsSection section;
    unsigned flags;  // sf::...
};

// Calls f(info, member, defaultValue) for every member of the settings table, in the order
// the writer emits them; defaultValue() returns the member's default.
template <class S, class F>
void ForEachSettingsField(S& s, F&& f) {
#define TAMSEL_VISIT_SETTING(sec, type, name, flags, ...) \
    f(SettingsFieldInfo{#name, SettingsSection::sec, (flags)}, s.name, [] { return type __VA_ARGS__; });
    TAMSEL_SETTINGS_FIELDS(TAMSEL_VISIT_SETTING)
#undef TAMSEL_VISIT_SETTING
}

// Calls f(info, a.member, b.member) for every member of the settings table, in write order.
template <class A, class B, class F>
void ForEachSettingsFieldPair(A& a, B& b, F&& f) {
#define TAMSEL_VISIT_SETTING_PAIR(sec, type, name, flags, ...) \
    f(SettingsFieldInfo{#name, SettingsSection::sec, (flags)}, a.name, b.name);
    TAMSEL_SETTINGS_FIELDS(TAMSEL_VISIT_SETTING_PAIR)
#undef TAMSEL_VISIT_SETTING_PAIR
}

// The default insertions of the simple e-mail, in order: token, value, built-in fragment.
struct SimpleEmailDefault {
    const char* token;
    const char* value;
    const char* builtInText;
};
extern const SimpleEmailDefault kSimpleEmailDefaults[10];

}  // namespace tamsel::editor
