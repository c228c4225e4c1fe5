// The one table of the booth settings: every member of CPhotoboothSettings that settings.xml
// holds, with its section, type, flags and default, in the order the writer emits them.
// Declaration, defaults, reading, writing, copying and comparing are all generated from it.
//
// X(section, type, key, flags, {default})
#pragma once

#include "editor/model/AnimationLayers.h"
#include "editor/model/Captions.h"
#include "editor/model/PrintLayoutObjects.h"
#include "editor/model/SettingsItems.h"
#include "editor/model/XmlHelpers.h"

#include <QList>
#include <QString>

namespace tamsel::editor {

using CPhotoArray = QList<CPhoto>;
using CCaptionArray = QList<CCaption>;
using CQRCodeArray = QList<CQRCode>;
using CGifCaptionArray = QList<CGifCaption>;
using CTouchscreenActionArray = QList<CTouchscreenAction>;
using CVideoEditList = QList<CVideoEditListItem>;
using CSimpleEmailTokenArray = QList<CSimpleEmailToken>;
using CAnimationLayerArray = QList<CAnimationLayer>;

// The custom slideshow layout (MP4 only).
struct CSlideshowCustomLayout {
    // Reset to false on every read of photo_settings. It is read as true only when the attribute
    // equals 1, and written through AppendAttrFlag.
    bool enable = false;
    // These are doubles in memory but are written truncated to int. On reading, a width or height
    // of zero or less replaces both with 1280×720.
    double w = 1280, h = 720;  // pixels
    // A read value of zero or less becomes 5. It is written unchanged.
    int duration = 5;          // seconds
    // Kept as it was when the layout element is missing. Otherwise it is read from the "suffix"
    // attribute.
    QString suffix;
    // Cleared before every read. Each layer writes itself as a child of the layout element, and
    // reading keeps only children with CAnimationLayer's tag, in document order.
    CAnimationLayerArray layers;  // index 0 at the bottom of the stack
    // Needed because the settings object's defaulted == compares every member. The doubles are
    // compared exactly, and the layers element by element in order.
    bool operator==(const CSlideshowCustomLayout& o) const {
        return enable == o.enable && w == o.w && h == o.h && duration == o.duration && suffix == o.suffix &&
               layers == o.layers;
    }
};

// Where a member is written: inside a section element, or directly under the root.
enum class SettingsSection { Photo, RootLists, General, Simple, Gif, Video, Gallery, RootTail };

namespace sf {
// These are single bits, combined with | in the table's flags column and tested with & by
// writeField, readField, writeSection and CopySharingSettingsFrom. Type-specific flags are checked
// only inside the matching type branch, so a flag on a member of another type has no effect.
enum : unsigned {
    // Checked only for QString members when writing. Raw and non-raw strings are read the same
    // way.
    Raw = 1u << 0,           // string written without SanitizeXmlText
    // writeSection still counts such a member as a range boundary. Since saves omit it, the value
    // is present only in files that already held it; printAsDoubleStrip is marked this way.
    ReadOnly = 1u << 1,      // read when present, never written
    // readField assigns the table default before the lookup. This happens whenever the member's
    // section is read: General, RootLists and RootTail on every load, the other sections only when
    // their element exists. For example, slideshowLoops at 5 in a file whose photo_settings lacks
    // the key loads as 1.
    Reset = 1u << 2,         // set to its default before lookup when its section is present
    // For bool members only. sharpenProcessedPhotos defaults to true in a new object but loads as
    // false when a present photo_settings lacks the key.
    ResetFalse = 1u << 3,    // set to false before lookup
    ResetVersion = 1u << 4,  // set to "file older than 1.4.4.4" before lookup
    // For int members only. Writing maps 1 and 2 and turns any other value into "none". Reading is
    // case-insensitive and gives 0 for missing or unknown text, so the member never keeps its
    // previous value.
    Duplex = 1u << 5,        // "Vertical" / "Horizontal" / "none"
    // Checked after the lookup, so it also replaces an empty value kept in memory when the key is
    // missing. It is used on the three overlay blend modes.
    BlendMode = 1u << 6,     // empty after reading becomes "normal"
    // Works like BlendMode. mirrorStyle pairs it with Reset, whose default is already "off".
    EmptyOff = 1u << 7,      // empty after reading becomes "off"
    // For int members; applied when writing, which clamps the member in place. LoadXml also clamps
    // videoLoops directly after reading. Examples: 0 → 1, 12 → 10.
    ClampLoops = 1u << 8,    // 1..10
    // For double members; applied when writing, which clamps in place. LoadXml clamps
    // videoPlaybackSpeed directly, independent of this flag.
    ClampSpeed = 1u << 9,    // 0.1..10 (NaN gives 10)
    // Within General, both mode 1 and CopySharingSettingsFrom start at the first member carrying
    // this flag (advancedSharingSettings). Members before it in table order are excluded, so
    // reordering the table changes the export.
    ShareFirst = 1u << 10,   // first key of the sharing export (mode 1)
    // The end is inclusive, and the run stops here, so touch_screen_settings after textingMethod
    // is neither exported nor copied. Without any member carrying this flag, the run would extend
    // to the end of General.
    ShareLast = 1u << 11,    // last key of the sharing export
    // Marks videoDuration, so videoEnable, which comes before it, is left out of the mode 3
    // export.
    VideoFirst = 1u << 12,   // first key of the video edit list export (mode 3)
    // Marks videoEditList, so the mode 3 run covers videoDuration through videoEditList inclusive
    // and stops before customVideoEditList's successors.
    VideoLast = 1u << 13,    // last key of the video edit list export
};
}  // namespace sf

// clang-format off
#define TAMSEL_SETTINGS_FIELDS(X) \
    /* ---- photo_settings ---- */ \
    X(Photo, int, numberOfPhotos, 0, {4}) \
    X(Photo, int, numberOfPrints, 0, {1}) \
    X(Photo, int, maxPrints, 0, {4}) \
    X(Photo, int, removeBg, 0, {0}) \
    X(Photo, bool, hideEvfInReadyScreen, 0, {false}) \
    X(Photo, bool, photosSpinnerAutoStart, 0, {false}) \
    X(Photo, int, countdownInSecsFirstPhoto, 0, {5}) \
    X(Photo, int, countdownInSecsRemainingPhotos, 0, {3}) \
    X(Photo, QString, stillsCountdownText, 0, {"{photoboothImage} of {photoboothNumImages} in {secsToNextPhoto} secs"}) \
    X(Photo, QString, printsFolder, 0, {"prints"}) \
    X(Photo, QString, printerId, 0, {}) \
    X(Photo, QString, printSuffix, 0, {}) \
    X(Photo, int, previewInSecs, 0, {3}) \
    X(Photo, bool, printPreview, 0, {true}) \
    X(Photo, bool, printPaymentMode, 0, {false}) \
    X(Photo, bool, printAfterPreviewTimeout, 0, {false}) \
    X(Photo, int, printPreviewTimeoutInSecs, 0, {30}) \
    X(Photo, CGRect, previewRect, 0, {5, 5, 90, 90}) \
    X(Photo, CGRect, printPreviewRect, 0, {5, 5, 90, 90}) \
    X(Photo, CGSize, printSize, 0, {1800, 1200}) \
    X(Photo, bool, printAsDoubleStrip, sf::ReadOnly, {false}) \
    X(Photo, CGColor, printBackgroundColor, 0, {1, 1, 1, 1}) \
    X(Photo, int, duplexPrinting, sf::Duplex, {0}) \
    X(Photo, bool, printCropWhenSharing, 0, {false}) \
    X(Photo, CGRect, printCropWhenSharingRect, 0, {50, 50, 1700, 1100}) \
    X(Photo, CGColor, printCountStatusLabelColor, 0, {1, 1, 1, 1}) \
    X(Photo, CGRect, sharePreviewRect, 0, {5, 5, 80, 80}) \
    X(Photo, CGRect, shareQRCodeRect, 0, {5, 86, 10, 10}) \
    X(Photo, bool, saveIndividualPhotos, 0, {true}) \
    X(Photo, bool, saveProcessedPhotos, 0, {false}) \
    X(Photo, bool, resizeProcessedPhotos, 0, {false}) \
    X(Photo, int, processedPhotosMaxWidth, 0, {600}) \
    X(Photo, int, processedPhotosMaxHeight, 0, {600}) \
    X(Photo, CGSize, processedPhotosCanvas, 0, {0, 0}) \
    X(Photo, CGPoint, processedPhotosOffset, 0, {0, 0}) \
    X(Photo, bool, sharpenPhotos, 0, {true}) \
    X(Photo, bool, sharpenProcessedPhotos, sf::ResetFalse, {true}) \
    X(Photo, double, sharpenPhotosUnsharpMaskRadius, 0, {2.5}) \
    X(Photo, double, sharpenPhotosUnsharpMaskIntensity, 0, {0.5}) \
    X(Photo, QString, photoOverlayBlendMode, sf::Raw | sf::BlendMode, {"normal"}) \
    X(Photo, bool, photoPostprocessing, sf::Reset, {false}) \
    X(Photo, QString, photoPostprocessingURL, sf::Raw, {}) \
    X(Photo, QString, photoPostprocessingPassword, sf::Raw, {}) \
    X(Photo, int, photoPostprocessingTimeout, 0, {60}) \
    X(Photo, int, photoPostprocessingMaxSize, 0, {0}) \
    X(Photo, CSlideshowCustomLayout, slideshowCustomLayout, 0, {}) \
    X(Photo, int, slideshowLoops, sf::Reset, {1}) \
    X(Photo, int, slideshowOverlaysPerPhoto, 0, {1}) \
    X(Photo, CGSize, slideshowFrameSize, 0, {820, 620}) \
    X(Photo, CGRect, slideshowPhotoRect, 0, {10, 10, 800, 600}) \
    X(Photo, bool, slideshowPhotoCropToFit, 0, {false}) \
    X(Photo, double, slideshowPlaybackInterval, 0, {1.0}) \
    X(Photo, double, slideshowMp4MinDuration, 0, {3.0}) \
    X(Photo, bool, slideshowCreateGif, 0, {false}) \
    X(Photo, bool, slideshowCreateMp4, 0, {false}) \
    X(Photo, bool, slideshowBoomerang, 0, {true}) \
    X(Photo, QString, slideshowGifOutputFolder, 0, {"GIF"}) \
    X(Photo, QString, slideshowMp4OutputFolder, 0, {"MP4"}) \
    X(Photo, bool, slideshowSharpenPhotos, 0, {true}) \
    X(Photo, double, slideshowSharpenUnsharpMaskRadius, 0, {2.5}) \
    X(Photo, double, slideshowSharpenUnsharpMaskIntensity, 0, {0.5}) \
    X(Photo, QString, slideshowOverlayBlendMode, sf::Raw | sf::BlendMode, {"normal"}) \
    X(Photo, CGifCaptionArray, slideshowCaptions, sf::Reset, {}) \
    /* ---- lists under the root ---- */ \
    X(RootLists, CPhotoArray, print_layout, 0, {}) \
    X(RootLists, CCaptionArray, print_captions, 0, {}) \
    X(RootLists, CQRCodeArray, print_QR_codes, 0, {}) \
    /* ---- general_settings ---- */ \
    X(General, bool, powerSaving, 0, {false}) \
    X(General, bool, powerSavingEnabled, 0, {false}) \
    X(General, bool, powerSavingWhenInLowerPowerMode, 0, {true}) \
    X(General, bool, powerSavingWhenUnplugged, 0, {false}) \
    X(General, int, powerSavingBatteryLevel, 0, {10}) \
    X(General, bool, powerSavingBatteryLevelIgnoreWhenCharging, 0, {true}) \
    X(General, bool, powerSavingAdjustScreenBrightness, 0, {false}) \
    X(General, int, powerSavingScreenBrightness, 0, {50}) \
    X(General, int, powerSavingReadyScreenBrightness, 0, {100}) \
    X(General, bool, readyDisplayQRCode, 0, {false}) \
    X(General, QString, readyQRCodeText, sf::Raw, {}) \
    X(General, CGRect, readyQRCodeRect, 0, {5, 86, 10, 10}) \
    X(General, int, extCameraAFFailRetries, sf::Reset, {3}) \
    X(General, int, extCameraAFFailScreenTimeout, sf::Reset, {10}) \
    X(General, bool, frontCameraMirrorLiveView, 0, {true}) \
    X(General, QString, startupMode, sf::Reset, {"photos"}) \
    X(General, QString, evfStyle, 0, {"normal"}) \
    X(General, CGRect, evfRect, 0, {0, 0, 100, 100}) \
    X(General, CGRect, evfShareRect, 0, {35, 0, 30, 20}) \
    X(General, bool, showLiveViewInSharingScreen, 0, {false}) \
    X(General, QString, aspectRatio, 0, {"normal"}) \
    X(General, int, screenAspectRatio, sf::Reset, {0}) \
    X(General, QString, mirrorStyle, sf::Reset | sf::EmptyOff, {"off"}) \
    X(General, bool, skinSmoothing, sf::Reset, {false}) \
    X(General, double, skinSmoothingAmount, 0, {0.4}) \
    X(General, bool, virtualProps, 0, {false}) \
    X(General, bool, virtualPropsBeforeStyles, 0, {false}) \
    X(General, bool, qrStrings, 0, {false}) \
    X(General, bool, qrCommands, 0, {false}) \
    X(General, QString, qrProcessing, sf::Raw, {}) \
    X(General, QString, screenFolder, 0, {"."}) \
    X(General, QString, downloadFolder, 0, {"{dateLess8h}"}) \
    X(General, QString, downloadFilename, 0, {"{time}"}) \
    X(General, double, jpegQuality, 0, {0.95}) \
    X(General, CGColor, statusLabelColor, 0, {1, 1, 0, 1}) \
    X(General, bool, removeBgBuiltIn, 0, {false}) \
    X(General, bool, removeBgApplyToEvf, 0, {false}) \
    X(General, bool, removeBgBackgroundTransparent, 0, {true}) \
    X(General, bool, removeBgBackgroundColorWash, 0, {false}) \
    X(General, CGColor, removeBgBackgroundColor, 0, {1, 1, 1, 0.2}) \
    X(General, double, removeBgBackgroundSaturation, 0, {1.0}) \
    X(General, double, removeBgBackgroundContrast, 0, {1.0}) \
    X(General, bool, removeBgBackgroundBlur, 0, {true}) \
    X(General, double, removeBgBackgroundBlurRadius, 0, {10.0}) \
    X(General, bool, removeBgAddHalo, 0, {false}) \
    X(General, double, removeBgHaloPercentage, 0, {1.0}) \
    X(General, CGColor, removeBgHaloColor, 0, {1, 1, 1, 1}) \
    X(General, double, removeBgHaloXOffset, 0, {0.0}) \
    X(General, double, removeBgHaloYOffset, 0, {0.0}) \
    X(General, int, menuTimeout, 0, {30}) \
    X(General, int, inactivityTimeout, 0, {0}) \
    X(General, QString, inactivityAction, 0, {"standby"}) \
    X(General, bool, autoStandby, 0, {false}) \
    X(General, bool, standbyScreenDimming, 0, {false}) \
    X(General, double, standbyScreenBrightness, 0, {0.2}) \
    X(General, bool, standbySlideshow, 0, {false}) \
    X(General, int, standbySlideshowInterval, 0, {5}) \
    X(General, int, slideshowOldestCreationDateInHours, 0, {12}) \
    X(General, CGRect, standbySlideshowRect, 0, {5, 5, 90, 90}) \
    X(General, QString, standbySlideshowInTransition, 0, {"right"}) \
    X(General, QString, standbySlideshowOutTransition, 0, {"right"}) \
    X(General, QString, standbySlideshowSortMethod, 0, {"newestFirst"}) \
    X(General, int, paymentTimeout, 0, {60}) \
    X(General, int, paymentAcceptedTimeout, 0, {2}) \
    X(General, int, paymentCancelledTimeout, 0, {2}) \
    X(General, double, overlayFadeTime, 0, {0.0}) \
    X(General, bool, advancedSharingSettings, sf::ResetVersion | sf::ShareFirst, {false}) \
    X(General, bool, sharePhotos, 0, {true}) \
    X(General, bool, showSlideshowFirstInSharingScreen, 0, {false}) \
    X(General, bool, shareSlideshowPreferGif, 0, {true}) \
    X(General, bool, shareGifPreferGif, 0, {true}) \
    X(General, bool, shareGifs, 0, {true}) \
    X(General, bool, shareVideos, 0, {true}) \
    X(General, int, shareTimeoutInSecs, 0, {30}) \
    X(General, int, shareSendingScreenDuration, 0, {2}) \
    X(General, bool, sharingDisplayQRCode, 0, {false}) \
    X(General, QString, sharingQRCodeText, sf::Raw, {"https://www.tamselsystems.example/didav"}) \
    X(General, bool, shareCloseAfterSending, 0, {false}) \
    X(General, bool, sharePaymentMode, 0, {false}) \
    X(General, bool, encryptEmailAddressesAndPhoneNumbers, 0, {false}) \
    X(General, QString, emailSubjectPhotos, 0, {"Your photos taken with Tamsel Didav"}) \
    X(General, QString, emailMsgHtmlPhotos, 0, {"<p>Your photos taken with Tamsel Didav</p>"}) \
    X(General, bool, emailLayoutAttachPhotos, 0, {true}) \
    X(General, int, emailMaxWidthPhotos, 0, {800}) \
    X(General, int, emailMaxHeightPhotos, 0, {800}) \
    X(General, bool, emailPhotosAttachPhotos, 0, {false}) \
    X(General, int, emailPhotosMaxWidthPhotos, 0, {800}) \
    X(General, int, emailPhotosMaxHeightPhotos, 0, {800}) \
    X(General, bool, emailSlideshowAttachPhotos, 0, {false}) \
    X(General, int, emailMp4AttachmentTypePhotos, 0, {0}) \
    X(General, int, emailMp4PreviewPosPhotos, 0, {0}) \
    X(General, int, emailMp4PreviewMaxWidthPhotos, 0, {500}) \
    X(General, int, emailMp4PreviewMaxHeightPhotos, 0, {500}) \
    X(General, QString, emailSubjectSlideshow, 0, {"Your photos taken with Tamsel Didav"}) \
    X(General, QString, emailMsgHtmlSlideshow, 0, {"<p>Your photos taken with Tamsel Didav</p>"}) \
    X(General, bool, emailLayoutAttachSlideshow, 0, {false}) \
    X(General, int, emailMaxWidthSlideshow, 0, {500}) \
    X(General, int, emailMaxHeightSlideshow, 0, {500}) \
    X(General, bool, emailPhotosAttachSlideshow, 0, {false}) \
    X(General, int, emailPhotosMaxWidthSlideshow, 0, {500}) \
    X(General, int, emailPhotosMaxHeightSlideshow, 0, {500}) \
    X(General, bool, emailSlideshowAttachSlideshow, 0, {true}) \
    X(General, int, emailMp4AttachmentTypeSlideshow, 0, {0}) \
    X(General, int, emailMp4PreviewPosSlideshow, 0, {0}) \
    X(General, int, emailMp4PreviewMaxWidthSlideshow, 0, {500}) \
    X(General, int, emailMp4PreviewMaxHeightSlideshow, 0, {500}) \
    X(General, QString, emailSubjectGif, 0, {"Your animated GIF captured with Tamsel Didav"}) \
    X(General, QString, emailMsgHtmlGif, 0, {"<p>Your animated GIF taken with Tamsel Didav</p>"}) \
    X(General, bool, emailGifAttach, 0, {true}) \
    X(General, QString, emailSubjectMp4, 0, {"Your movie created by Tamsel Didav"}) \
    X(General, QString, emailMsgHtmlMp4, 0, {"<p>Your movie created by Tamsel Didav</p>"}) \
    X(General, bool, emailMp4Attach, 0, {true}) \
    X(General, int, emailMp4AttachmentType, 0, {0}) \
    X(General, int, emailMp4PreviewPos, 0, {0}) \
    X(General, int, emailMp4PreviewMaxWidth, 0, {500}) \
    X(General, int, emailMp4PreviewMaxHeight, 0, {500}) \
    X(General, QString, emailSubjectVideo, 0, {"Your movie created by Tamsel Didav"}) \
    X(General, QString, emailMsgHtmlVideo, 0, {"<p>Your movie created by Tamsel Didav</p>"}) \
    X(General, bool, emailVideoAttach, 0, {true}) \
    X(General, int, emailVideoAttachmentType, 0, {0}) \
    X(General, int, emailVideoPreviewPos, 0, {0}) \
    X(General, int, emailVideoPreviewMaxWidth, 0, {500}) \
    X(General, int, emailVideoPreviewMaxHeight, 0, {500}) \
    X(General, QString, textMsgPhotos, 0, {"Your photos taken with Tamsel Didav"}) \
    X(General, QString, textMsgSlideshow, 0, {"Your photos taken with Tamsel Didav"}) \
    X(General, QString, textMsgMp4, 0, {"Your movie created by Tamsel Didav"}) \
    X(General, QString, textMsgGif, 0, {"Your animated GIF captured with Tamsel Didav"}) \
    X(General, QString, textMsgVideo, 0, {"Your movie created by Tamsel Didav"}) \
    X(General, QString, emailFromAddress, 0, {}) \
    X(General, int, textMaxWidthPhotos, 0, {800}) \
    X(General, int, textMaxHeightPhotos, 0, {800}) \
    X(General, int, textingMethod, sf::ShareLast, {1}) \
    X(General, CTouchscreenActionArray, touch_screen_settings, 0, {}) \
    /* ---- simple_sharing ---- */ \
    X(Simple, QString, simpleEmailSubject, 0, {"Your photos taken with Tamsel Didav"}) \
    X(Simple, QString, simpleEmailMsg, 0, {}) \
    X(Simple, CSimpleEmailTokenArray, simple_email_insertions, 0, {}) \
    X(Simple, QString, simpleTextMsg, 0, {"Your photos taken with Tamsel Didav"}) \
    /* ---- gif_settings ---- */ \
    X(Gif, bool, hideEvfInGifReadyScreen, 0, {false}) \
    X(Gif, QString, gifCountdownText, 0, {"Boomerang GIF in {gifCountdown} secs"}) \
    X(Gif, int, gifCountdownInSecs, 0, {4}) \
    X(Gif, int, gifOverlaysPerPhoto, 0, {1}) \
    X(Gif, CGSize, gifFrameSize, 0, {820, 620}) \
    X(Gif, CGRect, gifPhotoRect, 0, {10, 10, 800, 600}) \
    X(Gif, bool, gifPhotoCropToFit, 0, {false}) \
    X(Gif, int, gifFramesToCapture, 0, {15}) \
    X(Gif, double, gifCaptureInterval, 0, {0.2}) \
    X(Gif, double, gifPlaybackInterval, 0, {0.1}) \
    X(Gif, double, gifMp4MinDuration, 0, {3.0}) \
    X(Gif, bool, gifCreateGif, 0, {true}) \
    X(Gif, bool, gifCreateMp4, 0, {false}) \
    X(Gif, bool, gifBoomerang, 0, {true}) \
    X(Gif, bool, gifDisplayConfirmation, 0, {true}) \
    X(Gif, int, gifPlaybackTimeoutInSecs, 0, {30}) \
    X(Gif, QString, gifGifOutputFolder, 0, {"GIF"}) \
    X(Gif, QString, gifMp4OutputFolder, 0, {"MP4"}) \
    X(Gif, bool, gifAcceptAfterConfirmationTimeout, 0, {false}) \
    X(Gif, CGRect, gifPlaybackRect, 0, {10, 10, 80, 80}) \
    X(Gif, CGRect, gifSharePreviewRect, 0, {10, 10, 80, 70}) \
    X(Gif, CGRect, gifShareQRCodeRect, 0, {10, 82, 10, 10}) \
    X(Gif, bool, gifSharpenPhotos, 0, {true}) \
    X(Gif, double, gifSharpenUnsharpMaskRadius, 0, {2.5}) \
    X(Gif, double, gifSharpenUnsharpMaskIntensity, 0, {0.5}) \
    X(Gif, QString, gifOverlaySuffix, 0, {}) \
    X(Gif, QString, gifOverlayBlendMode, sf::Raw | sf::BlendMode, {"normal"}) \
    X(Gif, CGifCaptionArray, gifCaptions, sf::Reset, {}) \
    /* ---- video_settings ---- */ \
    X(Video, bool, videoEnable, 0, {false}) \
    X(Video, int, videoDuration, sf::VideoFirst, {3}) \
    X(Video, int, videoFrameRate, sf::Reset, {30}) \
    X(Video, QString, videoPresetEffect, sf::Raw | sf::Reset, {"none"}) \
    X(Video, int, videoPresetEffectBorder, sf::Reset, {1}) \
    X(Video, double, videoPresetEffectStart, sf::Reset, {2.0 / 3.0}) \
    X(Video, double, videoPresetEffectStartInSecs, sf::Reset, {-1.0}) \
    X(Video, double, videoPresetEffectDuration, sf::Reset, {4.0}) \
    X(Video, bool, customVideoEditList, 0, {false}) \
    X(Video, CVideoEditList, videoEditList, sf::VideoLast, {}) \
    X(Video, bool, spinnerAutoStart, 0, {false}) \
    X(Video, bool, videoCaptureAudio, 0, {true}) \
    X(Video, bool, hideEvfInVideoReadyScreen, 0, {false}) \
    X(Video, bool, saveOriginalVideo, 0, {false}) \
    X(Video, bool, hideEvfDuringVideoCountdownAndCapture, 0, {false}) \
    X(Video, QString, videoCountdownText, 0, {"Video capture in {videoCountdown} secs"}) \
    X(Video, int, videoCountdownInSecs, 0, {4}) \
    X(Video, bool, videoDisplayConfirmation, 0, {true}) \
    X(Video, bool, videoImageStabilization, sf::Reset, {false}) \
    X(Video, bool, videoAudioGuestbook, sf::Reset, {false}) \
    X(Video, double, videoAudioGuestbookMinDuration, 0, {2.0}) \
    X(Video, bool, videoSkipProcessing, sf::Reset, {false}) \
    X(Video, int, videoPlaybackTimeoutInSecs, 0, {60}) \
    X(Video, bool, videoAcceptAfterConfirmationTimeout, 0, {false}) \
    X(Video, CGSize, videoSize, 0, {800, 800}) \
    X(Video, bool, videoResizeToFit, sf::Reset, {true}) \
    X(Video, QString, videoOutputFolder, 0, {"videos"}) \
    X(Video, QString, videoOverlaySuffix, 0, {}) \
    X(Video, bool, videoBoomerang, 0, {true}) \
    X(Video, int, videoLoops, sf::ClampLoops, {1}) \
    X(Video, double, videoPlaybackSpeed, sf::ClampSpeed, {2.0}) \
    X(Video, CGRect, videoPlaybackRect, 0, {10, 10, 80, 80}) \
    X(Video, CGRect, videoSharePreviewRect, 0, {10, 10, 80, 70}) \
    X(Video, CGRect, videoShareQRCodeRect, 0, {10, 82, 10, 10}) \
    /* ---- gallery_settings ---- */ \
    X(Gallery, CGRect, galleryThumbnailRect, 0, {5, 7, 90, 88}) \
    X(Gallery, CGRect, gallerySharePreviewRect, 0, {10, 10, 80, 80}) \
    X(Gallery, CGRect, gallerySlideshowSharePreviewRect, 0, {10, 10, 80, 80}) \
    X(Gallery, CGRect, galleryGifSharePreviewRect, 0, {10, 10, 80, 80}) \
    X(Gallery, CGRect, galleryShareQRCodeRect, 0, {10, 82, 10, 10}) \
    X(Gallery, CGRect, galleryGifShareQRCodeRect, 0, {10, 82, 10, 10}) \
    X(Gallery, CGRect, galleryVideoSharePreviewRect, 0, {10, 10, 80, 80}) \
    X(Gallery, CGRect, galleryVideoShareQRCodeRect, 0, {10, 82, 10, 10}) \
    X(Gallery, int, galleryOldestCreationDateInHours, 0, {12}) \
    X(Gallery, int, galleryItemsPerRow, 0, {5}) \
    X(Gallery, int, galleryCellSpacing, 0, {20}) \
    X(Gallery, int, galleryCellRadius, 0, {8}) \
    X(Gallery, int, galleryHighlightBorderWidth, 0, {6}) \
    X(Gallery, CGColor, galleryHighlightColor, 0, {1, 0, 0, 1}) \
    X(Gallery, int, galleryTimeout, 0, {30}) \
    X(Gallery, int, galleryShareTimeout, 0, {30}) \
    X(Gallery, int, gallerySendingPrintingDuration, 0, {2}) \
    /* ---- bluetooth_commands (emptied on every read) ---- */ \
    X(RootTail, CStringMap, bluetooth_commands, sf::Reset, {})
// clang-format on

}  // namespace tamsel::editor
