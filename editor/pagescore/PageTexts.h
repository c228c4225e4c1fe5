// Texts and item lists the settings pages and their dialogs share.
#pragma once

#include <QString>
#include <QStringList>

namespace tamsel::editor {

// Help articles of the pages (paths below the help site, see editorHelpUrl).
inline const char* const kGeneralSettingsArticle = "/article/51-general-settings";
inline const char* const kPhotoSettingsArticle = "/article/55-photo-settings";
inline const char* const kBurstGifSettingsArticle = "/article/60-burst-gif-settings";
inline const char* const kSharingSettingsArticle = "/article/63-sharing-settings";
inline const char* const kSlideshowSettingsArticle = "/article/59-slideshow-gif-settings";
inline const char* const kVideoSettingsArticle = "/article/62-video-settings";
inline const char* const kRemoveBgArticle = "/article/80-ai-background-removal";
inline const char* const kVirtualPropsArticle = "/article/53-virtual-prop-editor";

// "GIF", "MP4", "prints": the output folders of burst and slideshow GIFs and movies.
QStringList OutputFolderItems();

// "normal", "lighten", ... "luminosity": the overlay blend modes.
QStringList BlendModeItems();

// The items of the texting method list (index = `textingMethod`): SMS, SMS with a link to the
// image on the media upload server, MMS.
QStringList TextingMethodItems();
// The host of the media upload server named in the SMS + image item.
QString MediaUploadHost();

}  // namespace tamsel::editor
