// The frame of a new event (folders, settings from the answers, print and GIF layouts,
// canvases, background) and its saving. The screens are drawn in EventScreens.cpp.
#include "editor/create/EventCreator.h"

#include "common/Helpers.h"
#include "editor/create/CanvasMemory.h"
#include "editor/create/ImageSaver.h"
#include "editor/create/ThemeCache.h"
#include "editor/model/ImageFitting.h"
#include "editor/model/PhotoShapes.h"
#include "editor/sync/FolderManifest.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace tamsel::editor {

namespace {

std::function<bool(const QString&)>& saveFaultHook() {
    static std::function<bool(const QString&)> hook;
    return hook;
}

QString withSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// Moves the finished event into place; never replaces anything there.
bool moveIntoPlace(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that flag: the check and the rename are then two steps.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) return false;
    return ::rename(a.constData(), b.constData()) == 0;
}

// The cover size of an image of w x h on the screen: the screen's width and the height
// that keeps the proportions, or, when that is too low, the screen's height.
QSize coverSize(int w, int h, int W, int H) {
    int cw = W, ch = int(qint64(W) * h / w);
    if (ch < H) {
        ch = H;
        cw = int(qint64(H) * w / h);
    }
    return {cw, ch};
}

QImage readPicture(const QString& path) {
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read();
}

}  // namespace

QString UnableToCreateFolderMessage(const QString& folder) {
    return QStringLiteral("Unable to create folder:\n") + folder;
}

void CEventCreator::SetSaveFaultHook(std::function<bool(const QString&)> hook) { saveFaultHook() = std::move(hook); }

CEventCreator::CEventCreator(const WizardAnswers& answers) : a_(answers) {
    eventFolder_ = withSlash(toLocalPath(a_.folder.eventsRoot)) + a_.folder.eventName;
    orientation_ = a_.folder.portrait ? QStringLiteral("portrait") : QStringLiteral("landscape");
    themeFolder_ = withSlash(toLocalPath(a_.ui.themesFolder)) + a_.ui.theme;
    const DeviceScreen screen = LookupDeviceScreen(a_.folder.device, a_.folder.portrait);
    W_ = screen.width;
    H_ = screen.height;
    deviceFolder_ = screen.deviceFolder;
}

CEventCreator::~CEventCreator() = default;

QString CEventCreator::profileFolder() const { return eventFolder_ + QLatin1Char('/') + orientation_; }
QString CEventCreator::settingsPath() const { return profileFolder() + QStringLiteral("/settings.xml"); }

QString CEventCreator::WorkPath(const QString& name) const { return workProfile_ + QLatin1Char('/') + name; }

bool CEventCreator::SaveAllowed(const QString& finalPath) const {
    return !saveFaultHook() || saveFaultHook()(finalPath);
}

QString CEventCreator::UnableToSaveImageMessage(const QString& name) const {
    return QStringLiteral("Unable to save image file:\n") + profileFolder() + QLatin1Char('/') + name;
}

void CEventCreator::Create() {
    ThemeCache cache;
    saver_ = std::make_unique<ImageSaver>(threads_);
    try {
        PrepareSettings();
        MakeFolders();
        DrawBackground();
        MakeStandbyScreens();
        if (photosOn_) {
            MakePhotoReadyScreens();
            MakePhotoScreens();
        }
        if (gifsOn_) MakeGifScreens();
        if (videoOn_) MakeVideoScreens();
        // The canvases are done with.
        background_ = QImage();
        overlay_ = QImage();
        second_ = QImage();
        buffers_.clear();
        SaveEvent();
    } catch (...) {
        saver_->Finish();
        if (!workFolder_.isEmpty()) QDir(workFolder_).removeRecursively();
        workFolder_.clear();
        throw;
    }
}

// ---- frame ---------------------------------------------------------------------------------

void CEventCreator::PrepareSettings() {
    const FolderPageAnswers& f = a_.folder;
    event_ = CEventInfo();
    event_.folderName = f.eventName;
    event_.eventsRoot = f.eventsRoot;
    event_.title = f.eventName;
    event_.description = f.description;
    CProfile profile;
    profile.id = 1;
    (f.portrait ? profile.portrait : profile.landscape) = orientation_ + QStringLiteral("/settings.xml");
    event_.profiles.append(profile);
    event_.eventVonuGalleryId = f.galleryId;
    settings_ = a_.share.settings;
    settings_.landscape = !f.portrait;
    photosOn_ = a_.ui.photosOn();
    gifsOn_ = a_.ui.gifsOn();
    videoOn_ = a_.ui.videoOn();
    PrepareFlow();
    PreparePrintLayout();
}

void CEventCreator::MakeFolders() {
    // The event is built in a hidden folder beside its place and moved there at the end.
    const QString root = withSlash(toLocalPath(a_.folder.eventsRoot));
    QByteArray pattern = QFile::encodeName(root + QStringLiteral(".tamsel-new-event-XXXXXX"));
    const QString& name = a_.folder.eventName;
    const bool nameIsFolder = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
                              !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
    if (!nameIsFolder || !CreateFolderPath(root) || !::mkdtemp(pattern.data()))
        throw UnableToCreateFolderMessage(profileFolder());
    workFolder_ = QFile::decodeName(pattern);
    ::chmod(pattern.constData(), 0755);
    workProfile_ = workFolder_ + QLatin1Char('/') + orientation_;
    if (!QDir().mkdir(workProfile_)) throw UnableToCreateFolderMessage(profileFolder());
}

// ---- the booth's flow ------------------------------------------------------------------------

namespace {

// The live view box (per cent of the screen) of photos p:q wide, as large as the screen holds.
CGRect aspectBox(int p, int q, bool portrait, int W, int H) {
    if (portrait) {
        const int b = (p * W) / q;
        if (b <= H) return CGRect(0, 0, 100, b * 100.0 / H);
        const int across = (q * H) / p;
        return CGRect((W - across) * 50.0 / W, 0, across * 100.0 / W, 100);
    }
    const int b = (p * H) / q;
    if (b <= W) return CGRect((W - b) * 50.0 / W, 0, b * 100.0 / W, 100);
    const int down = (q * W) / p;
    return CGRect(0, 0, 100, down * 100.0 / H);
}

// The live view box for the photo aspect: the whole screen for 4:3 photos, which an iPad's
// screen has itself (on an iPhone a 4:3 box), a square, or the box of any other shape.
CGRect liveViewRect(const PhotoShape& aspect, bool iPhone, bool portrait, int W, int H) {
    const int p = aspect.longSide, q = aspect.shortSide;
    if (p * 3 == q * 4) {
        if (!iPhone) return CGRect(0, 0, 100, 100);
        if (portrait) return CGRect(0, 0, 100, ((p * W) / q) * 100.0 / H);
        const int b = (p * H) / q;
        return CGRect((W - b) * 50.0 / W, 0, b * 100.0 / W, 100);
    }
    if (aspect.square())
        return portrait ? CGRect(0, 0, 100, W * 100.0 / H) : CGRect((W - H) * 50.0 / W, 0, H * 100.0 / W, 100);
    return aspectBox(p, q, portrait, W, H);
}

// A video of 5 s at normal speed, or a boomerang of 3 s: speeding up, then back.
void setVideoClips(CPhotoboothSettings& s, bool boomerang) {
    s.videoFrameRate = 30;
    s.videoEditList.clear();
    CVideoEditListItem clip;
    if (boomerang) {
        s.customVideoEditList = true;
        s.videoDuration = 3;
        clip.startTime = 0;
        clip.endTime = 3;
        clip.startSpeed = 1.0;
        clip.endSpeed = 2.0;
        s.videoEditList.append(clip);
        clip.startTime = 3;
        clip.endTime = 0;
        clip.startSpeed = 2.0;
        clip.endSpeed = 1.0;
        s.videoEditList.append(clip);
        return;
    }
    s.customVideoEditList = false;
    s.videoDuration = 5;
    s.videoBoomerang = false;
    s.videoCaptureAudio = true;
    s.videoPlaybackSpeed = 1.0;
    clip.startTime = 0;
    clip.endTime = 5;
    clip.startSpeed = clip.endSpeed = 1.0;
    s.videoEditList.append(clip);
}

// The preview boxes of the playback and sharing screens (an iPhone X in landscape shares beside
// its notch), and the previews the answers ask for.
void setPreviews(CPhotoboothSettings& s, const UiPageAnswers& u, const QString& device, int W, int H) {
    s.gifPlaybackRect = s.videoPlaybackRect = s.previewRect = CGRect(5, 5, 90, 75);
    const CGRect sharePreview =
        device == QLatin1String("iPhone X series") && W > H ? CGRect(2, 2, 80, 96) : CGRect(2, 2, 96, 83);
    for (CGRect* r :
         {&s.sharePreviewRect, &s.gifSharePreviewRect, &s.videoSharePreviewRect, &s.gallerySharePreviewRect,
          &s.gallerySlideshowSharePreviewRect, &s.galleryGifSharePreviewRect, &s.galleryVideoSharePreviewRect})
        *r = sharePreview;
    s.previewInSecs = u.previewPhotos ? (u.acceptReject ? 6 : 4) : 0;
    s.printPreviewRect = CGRect(5, 5, 90, 75);
    s.printPreview = u.printConfirmation;
    s.gifDisplayConfirmation = u.gifConfirmation;
    s.videoDisplayConfirmation = u.videoConfirmation;
}

// ---- the print page and the GIF frame a new event starts with -----------------------------

// Pages of 4 x 6 inches at 300 dpi.
const CGSize kPortraitPage(1200, 1800), kLandscapePage(1800, 1200);

// Photo slots in rows: `columns` to a row, as many rows as the photos take; the gaps between
// the slots and beside them share the page's width out evenly, and each row lies 50 pixels
// below the last (the first 50 below the page's top edge).
struct SlotRows {
    bool portraitPage;
    int columns, w, h;
};
constexpr int kRowGap = 50;

// Square photos, whatever the orientation, by photo count (1 to 4; other counts get no slots).
const SlotRows kSquareRows[] = {
    {true, 1, 1100, 1100},
    {false, 2, 825, 825},
    {false, 3, 533, 533},
    {true, 2, 525, 525},
};

// Two or more photos of another shape: two to a row, each 525 pixels on its short side and the
// photo's shape (truncated) on its long one, which runs down the page in portrait.
constexpr int kGridShortSide = 525;

// One photo of another shape, by aspect in kPhotoShapes' order (the square has its rows): the
// slot's centre and size on the portrait and on the landscape page.
struct SlotPlace {
    int x, y, w, h;
};
struct SinglePhotoSlot {
    SlotPlace portrait, landscape;
};
const SinglePhotoSlot kSinglePhotoSlots[] = {
    {{600, 791, 1150, 1533}, {900, 600, 1533, 1150}},  // 4:3
    {},                                                // 1:1, in kSquareRows
    {{600, 900, 1200, 1800}, {900, 600, 1800, 1200}},  // 3:2
    {{600, 900, 1008, 1792}, {900, 600, 1792, 1008}},  // 16:9
};
static_assert(std::size(kSinglePhotoSlots) == std::size(kPhotoShapes));

// The GIF frame by aspect in kPhotoShapes' order: its short and its long side, the long one
// down in portrait.
struct GifFrameSides {
    int shortSide, longSide;
};
const GifFrameSides kGifFrames[] = {{600, 800}, {600, 600}, {600, 900}, {504, 896}};
static_assert(std::size(kGifFrames) == std::size(kPhotoShapes));

// The place of an entry of kPhotoShapes in it.
int aspectIndex(const PhotoShape& aspect) { return int(&aspect - kPhotoShapes); }

void addSlot(CPhotoboothSettings& s, int number, int x, int y, int w, int h) {
    CPhoto p;
    p.x = x;
    p.y = y;
    p.w = w;
    p.h = h;
    p.number = number;
    s.print_layout.append(p);
}

void placeRows(CPhotoboothSettings& s, const SlotRows& rows, int count) {
    s.printSize = rows.portraitPage ? kPortraitPage : kLandscapePage;
    const int gap = (int(s.printSize.w) - rows.columns * rows.w) / (rows.columns + 1);
    for (int i = 0; i < count; ++i) {
        const int column = i % rows.columns, row = i / rows.columns;
        addSlot(s, i, gap + rows.w / 2 + column * (rows.w + gap), kRowGap + rows.h / 2 + row * (rows.h + kRowGap),
                rows.w, rows.h);
    }
}

// The print page and its photo slots for the profile's number of photos.
void layPrintPage(CPhotoboothSettings& s, const PhotoShape& aspect, bool portrait) {
    const int count = s.numberOfPhotos;
    if (aspect.square()) {
        if (count >= 1 && count <= int(std::size(kSquareRows))) placeRows(s, kSquareRows[count - 1], count);
        return;
    }
    if (count == 1) {
        const SinglePhotoSlot& single = kSinglePhotoSlots[aspectIndex(aspect)];
        const SlotPlace& at = portrait ? single.portrait : single.landscape;
        s.printSize = portrait ? kPortraitPage : kLandscapePage;
        addSlot(s, 0, at.x, at.y, at.w, at.h);
    } else if (count > 1) {
        const int longSide = kGridShortSide * aspect.longSide / aspect.shortSide;
        placeRows(s,
                  portrait ? SlotRows{true, 2, kGridShortSide, longSide} : SlotRows{false, 2, longSide, kGridShortSide},
                  count);
    }
}

// The burst GIF's frame, its photo filling it.
void setGifFrame(CPhotoboothSettings& s, const PhotoShape& aspect, bool portrait) {
    const GifFrameSides& sides = kGifFrames[aspectIndex(aspect)];
    const int w = portrait ? sides.shortSide : sides.longSide, h = portrait ? sides.longSide : sides.shortSide;
    s.gifPhotoRect = CGRect(0, 0, w, h);
    s.gifFrameSize = CGSize(w, h);
}

}  // namespace

void CEventCreator::PrepareFlow() {
    const UiPageAnswers& u = a_.ui;
    CPhotoboothSettings& s = settings_;

    if (a_.share.anySharing()) {
        s.sharePhotos = photosOn_;
        s.showSlideshowFirstInSharingScreen = photosOn_ && u.slideshowGif;
        s.shareGifs = gifsOn_;
        s.shareVideos = videoOn_;
    } else {
        s.sharePhotos = s.shareGifs = s.shareVideos = false;
    }
    s.skinSmoothing = u.skinSmoothing;
    s.skinSmoothingAmount = u.skinSmoothingAmount;
    s.screenAspectRatio = LookupDeviceScreen(a_.folder.device, a_.folder.portrait).screenAspectRatio;

    // An answer outside the table takes the first shape (4:3).
    const PhotoShape* chosen = PhotoShapeAt(u.aspectRatio);
    const PhotoShape& aspect = chosen ? *chosen : kPhotoShapes[0];
    s.aspectRatio = QString::fromLatin1(aspect.name);
    s.evfRect = liveViewRect(aspect, a_.folder.device.contains(QLatin1String("iPhone")), a_.folder.portrait, W_, H_);

    // The flow of the booth: what it starts with, and what each session makes.
    s.inactivityTimeout = u.inactivityTimeout;
    s.numberOfPhotos = photosOn_ ? u.numPhotos : 1;
    s.maxPrints = u.printCopies;
    s.startupMode = QString::fromLatin1(photosOn_ ? "photos" : gifsOn_ ? "burstGIFs" : "videos");
    const bool makeGif = u.gifCreation == 1 || u.gifCreation == 2;
    const bool makeMp4 = u.gifCreation != 2;
    if (photosOn_) {
        s.slideshowCreateGif = u.slideshowGif && makeGif;
        s.slideshowCreateMp4 = u.slideshowGif && makeMp4;
    }
    if (videoOn_) setVideoClips(s, u.boomerangVideo);
    s.gifCreateGif = gifsOn_ && makeGif;
    s.gifCreateMp4 = gifsOn_ && makeMp4;
    if (videoOn_) s.videoEnable = true;
    setPreviews(s, u, a_.folder.device, W_, H_);
}

void CEventCreator::PreparePrintLayout() {
    // The wizard's answer indexes kPhotoShapes; one outside it leaves the page and the GIF
    // frame as they are.
    const PhotoShape* aspect = PhotoShapeAt(a_.ui.aspectRatio);
    if (aspect) {
        layPrintPage(settings_, *aspect, a_.folder.portrait);
        setGifFrame(settings_, *aspect, a_.folder.portrait);
    }
    settings_.slideshowPhotoRect = settings_.gifPhotoRect;
    settings_.slideshowFrameSize = settings_.gifFrameSize;
}

void CEventCreator::DrawBackground() {
    background_ = NewCanvasImage(W_, H_, QImage::Format_RGB32);
    background_.fill(0xff000000);
    Clear(Overlay);
    Clear(Second);
    const std::uint32_t c = a_.ui.backgroundColor;
    backgroundColour_ = qRgb(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));

    if (!a_.ui.useDefaultBackground) {
        background_.fill(backgroundColour_);
        return;
    }
    try {
        QPainter p(&background_);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const bool portrait = H_ > W_;
        auto themeImage = [&](const char* name) -> std::optional<QImage> {
            const QString path = FindThemeFile(themeFolder_, QString::fromLatin1(name), portrait, deviceFolder_);
            if (path.isEmpty()) return std::nullopt;
            return readPicture(path);
        };

        // The operator's own picture, turned upright and fitted to cover the screen.
        if (!a_.ui.backgroundImage.isEmpty()) {
            QImage chosen = LoadBitmapUpright(a_.ui.backgroundImage);
            if (!chosen.isNull() && chosen.width() > 0) {
                if (chosen.size() != QSize(W_, H_)) {
                    const QSize cover = coverSize(chosen.width(), chosen.height(), W_, H_);
                    ResizeBitmap(chosen, cover.width(), cover.height());
                    if (cover.width() > W_ || cover.height() > H_) CropBitmapCentered(chosen, W_, H_);
                }
                p.drawImage(0, 0, chosen);
                return;
            }
        }
        if (const auto tiled = themeImage("background_tiled.jpg"); tiled && !tiled->isNull() && tiled->width() > 0) {
            for (int y = 0; y < H_; y += tiled->height())
                for (int x = 0; x < W_; x += tiled->width()) p.drawImage(x, y, *tiled);
            return;
        }
        if (const auto cropped = themeImage("background_cropped.jpg");
            cropped && !cropped->isNull() && cropped->width() > 0) {
            p.drawImage(QRect(QPoint(0, 0), coverSize(cropped->width(), cropped->height(), W_, H_)), *cropped);
            return;
        }
        std::optional<QImage> stretched = themeImage("background_stretched.jpg");
        if (!stretched) stretched = themeImage("background.jpg");
        if (stretched && !stretched->isNull() && stretched->width() > 0) {
            p.drawImage(QRect(0, 0, W_, H_), *stretched);
            return;
        }
        p.fillRect(0, 0, W_, H_, QColor(backgroundColour_));
    } catch (...) {
        // The background keeps what was drawn so far.
    }
}

// ---- saving --------------------------------------------------------------------------------

void CEventCreator::SaveEvent() {
    const QString failed = saver_->Finish();
    if (!failed.isEmpty()) throw UnableToSaveImageMessage(QFileInfo(failed).fileName());

    const QString workSettings = WorkPath(QStringLiteral("settings.xml"));
    if (!SaveAllowed(settingsPath()) || !settings_.SaveFile(workSettings, SettingsXmlFull))
        throw QStringLiteral("Unable to save event settings file:\n") + settingsPath();

    const QString manifest = profileFolder() + QStringLiteral("/manifest.xml");
    if (!SaveAllowed(manifest) || !WriteFolderManifest(workSettings))
        throw QStringLiteral("Unable to save manifest file:\n") + manifest;

    CEventInfo staged = event_;
    staged.eventsRoot = QFileInfo(workFolder_).absolutePath() + QLatin1Char('/');
    staged.folderName = QFileInfo(workFolder_).fileName();
    if (!SaveAllowed(eventFolder_ + QStringLiteral("/event_info.xml")) || !staged.SaveFile())
        throw QStringLiteral("Unable to save event info in folder:\n") + eventFolder_;
    event_.prizes = staged.prizes;

    if (!SaveAllowed(eventFolder_) || !moveIntoPlace(workFolder_, eventFolder_))
        throw UnableToCreateFolderMessage(eventFolder_);
    workFolder_.clear();
}

}  // namespace tamsel::editor
