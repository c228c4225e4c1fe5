// The files the settings dialogs import and export, without a window: the name a chosen path
// gets, the one reader of a settings file for an import, and the sharing settings file (the
// dialogs' side: PageFiles.h in editor/pages).
#pragma once

#include <QString>

#include <functional>

#include <pugixml.hpp>

namespace tamsel::editor {

class CPhotoboothSettings;

// The chosen path with the extension (".xml") added, unless its name already ends in it in any
// case.
QString PathWithExtension(const QString& chosen, const QString& extension);

// What became of reading a settings file for an import.
struct SettingsFileRead {
    enum class Outcome {
        Read,     // taken
        NotXml,   // no XML document at the path (missing, unreadable or broken)
        Refused,  // an XML document, but not one the reader takes
    };
    Outcome outcome = Outcome::Read;
    QString message;  // what the user is shown; empty when read

    bool read() const { return outcome == Outcome::Read; }
};

// Reads a settings file for an import: parses it ("ERROR: settings file is not a valid XML
// file" when that fails, NotXml), then hands the document's root element to read, which takes
// what it wants and returns an empty text, or refuses the file by returning the reason or
// throwing it as a text (as CPhotoboothSettings::LoadXml does): what + ": " + the reason
// (Refused); anything else read throws refuses it with what alone.
SettingsFileRead ReadSettingsFile(const QString& path, const QString& what,
                                  const std::function<QString(const pugi::xml_node& root)>& read);

// ReadSettingsFile for one part of a settings file: the root must be `tamsel_didav` ("XML file
// is not a photo booth settings file") and have a child named section (missing), which is
// handed to read.
SettingsFileRead ReadSettingsPart(const QString& path, const char* section, const QString& what, const QString& missing,
                                  const std::function<void(const pugi::xml_node& part)>& read);

// The sharing settings file: the sharing keys of the settings and the simple e-mail.
// The name a chosen path is saved under: ".xml" added unless it ends in ".xml" in any case.
QString SharingSettingsFileName(const QString& chosen);
// Writes settings in the sharing form to path (completed by SharingSettingsFileName; the
// completed path goes to *written). False, with nothing replaced, on failure.
bool SaveSharingSettingsFile(const CPhotoboothSettings& settings, const QString& path, QString* written = nullptr);
// Reads a sharing settings file into a fresh settings object and copies its sharing members into
// settings: the sender only when the file names one; the sharing-screen QR code, closing after
// sending, payment mode and encryption stay as they are. A file refused leaves settings
// unchanged; the messages are ReadSettingsFile's with what "Error reading sharing settings".
SettingsFileRead LoadSharingSettingsFile(const QString& path, CPhotoboothSettings& settings);

}  // namespace tamsel::editor
