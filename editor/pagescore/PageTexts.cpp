/*
 * Builds the fixed item lists and texts that the settings pages share, returning a new list on
 * each call.
 */
#include "editor/pagescore/PageTexts.h"

namespace tamsel::editor {

QStringList OutputFolderItems() { return {QStringLiteral("GIF"), QStringLiteral("MP4"), QStringLiteral("prints")}; }

QStringList BlendModeItems() {
    return {QStringLiteral("normal"),     QStringLiteral("lighten"),  QStringLiteral("darken"),
            QStringLiteral("overlay"),    QStringLiteral("screen"),   QStringLiteral("hard light"),
            QStringLiteral("dark light"), QStringLiteral("multiply"), QStringLiteral("difference"),
            QStringLiteral("exclusion"),  QStringLiteral("color"),    QStringLiteral("color dodge"),
            QStringLiteral("color burn"), QStringLiteral("hue"),      QStringLiteral("saturation"),
            QStringLiteral("luminosity")};
}

QString MediaUploadHost() { return QStringLiteral("media.tamselsystems.com"); }

QStringList TextingMethodItems() {
    // The SMS + image item takes its host from MediaUploadHost, so changing that function changes
    // this text. The item order is the stored texting method index, so reordering items changes
    // what saved indexes mean.
    return {QStringLiteral("SMS text message"),
            QStringLiteral("SMS + image (image hosted on ") + MediaUploadHost() + QStringLiteral(" for 7 days)"),
            QStringLiteral("MMS message (USA & Canada only)")};
}

}  // namespace tamsel::editor
