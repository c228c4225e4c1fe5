/*
 * Reads and writes the settings files that imports and exports use. ReadSettingsFile parses the
 * file and turns the caller's reader result into a SettingsFileRead: an empty text means taken,
 * while a returned or thrown reason means refused. ReadSettingsPart wraps that reader with a check
 * of the root element and the named section. The sharing loader reads into a scratch settings
 * object and merges into the caller's settings only after a successful read.
 */
#include "editor/pagescore/SettingsFiles.h"

#include "editor/model/PhotoboothSettings.h"
#include "editor/model/XmlHelpers.h"

namespace tamsel::editor {

QString PathWithExtension(const QString& chosen, const QString& extension) {
    // The tail is compared without regard to case, so "a.XML" is kept as is and "a.txt" becomes
    // "a.txt.xml". A name shorter than the extension always gets the extension added.
    if (chosen.right(extension.size()).compare(extension, Qt::CaseInsensitive) == 0) return chosen;
    return chosen + extension;
}

SettingsFileRead ReadSettingsFile(const QString& path, const QString& what,
                                  const std::function<QString(const pugi::xml_node& root)>& read) {
    using Outcome = SettingsFileRead::Outcome;
    pugi::xml_document doc;
    if (!LoadXmlDocument(path, doc))
        return {Outcome::NotXml, QStringLiteral("ERROR: settings file is not a valid XML file")};
    QString reason;
    // A thrown QString counts as a refusal reason, just like a returned one. Any other exception
    // loses its details and yields `what` alone.
    try {
        reason = read(doc.document_element());
    } catch (const QString& text) {
        reason = text;
    } catch (...) {
        return {Outcome::Refused, what};
    }
    if (!reason.isEmpty()) return {Outcome::Refused, what + QStringLiteral(": ") + reason};
    return {};
}

SettingsFileRead ReadSettingsPart(const QString& path, const char* section, const QString& what, const QString& missing,
                                  const std::function<void(const pugi::xml_node& part)>& read) {
    return ReadSettingsFile(path, what, [&](const pugi::xml_node& root) -> QString {
        if (qstrcmp(root.name(), "tamsel_didav") != 0)
            return QStringLiteral("XML file is not a photo booth settings file");
        const pugi::xml_node part = root.child(section);
        if (!part) return missing;
        read(part);
        return {};
    });
}

QString SharingSettingsFileName(const QString& chosen) { return PathWithExtension(chosen, QStringLiteral(".xml")); }

bool SaveSharingSettingsFile(const CPhotoboothSettings& settings, const QString& path, QString* written) {
    const QString target = SharingSettingsFileName(path);
    if (written) *written = target;
    // SaveFile runs on a copy, so the caller's const settings stay untouched whatever SaveFile
    // does to its object.
    CPhotoboothSettings copy(settings);
    return copy.SaveFile(target, SettingsXmlSharing);
}

SettingsFileRead LoadSharingSettingsFile(const QString& path, CPhotoboothSettings& settings) {
    // Loading into a fresh object means a refused file never touches settings, since merging
    // starts only after a successful read.
    CPhotoboothSettings loaded;
    const SettingsFileRead result =
        ReadSettingsFile(path, QStringLiteral("Error reading sharing settings"), [&loaded](const pugi::xml_node& root) {
            loaded.LoadXml(root);
            return QString();
        });
    if (!result.read()) return result;
    CPhotoboothSettings merged(settings);
    merged.CopySharingSettingsFrom(loaded);
    // Kept from the profile: the sharing screen's QR code, closing, payment and privacy.
    merged.sharingDisplayQRCode = settings.sharingDisplayQRCode;
    merged.sharingQRCodeText = settings.sharingQRCodeText;
    merged.shareCloseAfterSending = settings.shareCloseAfterSending;
    merged.sharePaymentMode = settings.sharePaymentMode;
    merged.encryptEmailAddressesAndPhoneNumbers = settings.encryptEmailAddressesAndPhoneNumbers;
    // Without this, a file with an empty sender would blank the profile's own sender address.
    if (loaded.emailFromAddress.isEmpty()) merged.emailFromAddress = settings.emailFromAddress;
    // The result is assigned last and in one step, so settings only ever takes the fully merged
    // result.
    settings = merged;
    return result;
}

}  // namespace tamsel::editor
