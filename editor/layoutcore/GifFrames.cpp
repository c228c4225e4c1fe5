/*
 * Builds the list of a burst or slideshow GIF's frames from the image files in the screen folder
 * and draws each frame on demand. GifParamsFromSettings picks one mode's fields into a
 * GifFrameParams, and GifFrameList::Build turns that into title, body and credit entries plus one
 * printable line per frame. Frame serves images from a most-recent-first cache and calls Render on
 * a miss. Render reads the per-frame files again when it draws, but reuses the shared default and
 * logo images that Build loaded. GifPhotoSteps and GifPhotoNumberOf decide which photo each body
 * frame shows.
 */
#include "editor/layoutcore/GifFrames.h"

#include "editor/layoutcore/LayoutCommon.h"
#include "editor/model/PhotoShapes.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/model/XmlHelpers.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

namespace tamsel::editor {

// Every field comes from the burst or the slideshow set of settings, except aspect ratio,
// orientation, background removal and folder, which both modes share.
GifFrameParams GifParamsFromSettings(const CPhotoboothSettings& s, GifLayoutMode mode, const QString& programFolder) {
    const bool burst = mode == GifLayoutMode::Burst;
    GifFrameParams p;
    const CGSize& size = burst ? s.gifFrameSize : s.slideshowFrameSize;
    const CGRect& box = burst ? s.gifPhotoRect : s.slideshowPhotoRect;
    p.width = TruncateToInt(size.w);
    p.height = TruncateToInt(size.h);
    p.photoBox = QRect(TruncateToInt(box.x), TruncateToInt(box.y), TruncateToInt(box.w), TruncateToInt(box.h));
    p.cropToFit = burst ? s.gifPhotoCropToFit : s.slideshowPhotoCropToFit;
    p.aspectRatio = s.aspectRatio;
    p.landscape = s.landscape;
    p.fillPhotoBox = s.removeBg == 0;
    p.useSilhouette = s.removeBg > 0 || (s.removeBgBuiltIn && s.removeBgBackgroundTransparent);
    p.photos = burst ? s.gifFramesToCapture : s.numberOfPhotos;
    p.boomerang = burst ? s.gifBoomerang : s.slideshowBoomerang;
    // Only the params are clamped here; the settings keep whatever values they hold.
    p.overlaysPerPhoto = std::clamp(burst ? s.gifOverlaysPerPhoto : s.slideshowOverlaysPerPhoto, 1, burst ? 50 : 200);
    p.loops = burst ? 1 : std::clamp(s.slideshowLoops, 1, 20);
    p.folder = ScreenFolder(s);
    // Slideshow files carry the prefix, so the slideshow reads slideshow_gif_background.jpg where
    // the burst GIF reads gif_background.jpg.
    p.prefix = burst ? QString() : QStringLiteral("slideshow_");
    p.silhouettePath = QDir(programFolder).filePath(QStringLiteral("silhouette.png"));
    return p;
}

// Fits the photo's shape inside the box and centres it. Example: a 400x600 box, landscape,
// shortSide 2 and longSide 3 give h = 400 * 2/3 = 266.7, which fits. The result is 400x266 at y
// offset (600 - 266.7) / 2 = 166.
QRect GifPhotoArea(const GifFrameParams& p) {
    const QRect& box = p.photoBox;
    if (p.cropToFit) return box;
    // The short side over the long one (1 for an unknown shape).
    const PhotoShape* aspect = FindPhotoShape(p.aspectRatio);
    const double r = aspect ? double(aspect->shortSide) / aspect->longSide : 1;
    double w = box.width(), h;
    if (p.landscape) {
        h = w * r;
        if (h > box.height()) h = box.height(), w = h / r;
    } else {
        h = w / r;
        if (h > box.height()) h = box.height(), w = h * r;
    }
    return QRect(int(box.x() + (box.width() - w) * 0.5), int(box.y() + (box.height() - h) * 0.5), int(w), int(h));
}

// With boomerang the sequence runs back without repeating either end. Four photos give
// 1,2,3,4,3,2, which is 6 steps; two photos stay at 2.
int GifPhotoSteps(int photos, bool boomerang) { return boomerang && photos > 2 ? 2 * photos - 2 : photos; }

// Example: 4 photos, boomerang, 2 overlays per photo gives F = 12. For j = 8, (8 % 12) / 2 + 1 =
// 5, which folds to 2*4 - 5 = 3. Frames past F wrap around for the next loop.
int GifPhotoNumberOf(int j, int photos, bool boomerang, int overlaysPerPhoto) {
    const int F = GifPhotoSteps(photos, boomerang) * overlaysPerPhoto;
    // Guards the modulo and division below against zero photos or a zero-length sequence.
    if (F <= 0) return 0;
    const int p = (j % F) / overlaysPerPhoto + 1;
    return p > photos ? 2 * photos - p : p;
}

QString GifFrameList::File(const QString& name) const {
    return params_.folder.isEmpty() ? QString() : QDir(params_.folder).filePath(name);
}

// The cached directory listing is checked first, so names that are not in the folder never touch
// the disk. A listed file that reports no size or cannot be read counts as absent.
bool GifFrameList::Readable(const QString& name) const {
    if (!folderFiles_.contains(name)) return false;
    QImageReader reader(File(name));
    const QSize size = reader.size();
    return reader.canRead() && size.width() > 0 && size.height() > 0;
}

// Every earlier result, including the cache, is cleared before the new params are read. With no
// positive frame size the list stays empty.
void GifFrameList::Build(const GifFrameParams& params) {
    params_ = params;
    frames_.clear();
    lines_.clear();
    cache_.clear();
    titleCount_ = bodyCount_ = creditCount_ = 0;
    defaultBackground_ = defaultOverlay_ = logoOverlay_ = silhouette_ = QImage();
    folderFiles_.clear();
    if (params_.width <= 0 || params_.height <= 0) return;
    if (!params_.folder.isEmpty()) {
        const QStringList names = QDir(params_.folder).entryList(QDir::Files);
        folderFiles_ = QSet<QString>(names.begin(), names.end());
    }
    const QString& px = params_.prefix;
    // Shared images load only when the listing has them; a missing one stays a null image and is
    // simply not drawn.
    auto load = [&](const QString& name) { return folderFiles_.contains(name) ? LoadImageFile(File(name)) : QImage(); };
    defaultBackground_ = load(px + QStringLiteral("gif_background.jpg"));
    defaultOverlay_ = load(px + QStringLiteral("gif_overlay.png"));
    logoOverlay_ = load(px + QStringLiteral("gif_logo_overlay.png"));
    if (params_.useSilhouette) silhouette_ = LoadImageFile(params_.silhouettePath);

    // Numbering stops at the first gap: with title_1, title_2 and title_4 present, only two title
    // frames exist.
    for (int k = 1;; ++k) {
        const QString name = px + QStringLiteral("gif_title_%1.jpg").arg(k);
        if (!Readable(name)) break;
        frames_.push_back(GifFrameInfo{GifSection::Title, File(name), {}, {}, 0});
        lines_ << QStringLiteral("%1) ").arg(k) + name;
        ++titleCount_;
    }
    QStringList credits;
    // Credits are collected here but appended after the body, so their count is known before the
    // reserve.
    for (int k = 1;; ++k) {
        const QString name = px + QStringLiteral("gif_credits_%1.jpg").arg(k);
        if (!Readable(name)) break;
        credits << name;
    }
    creditCount_ = int(credits.size());

    const int N = params_.photos;
    const int perLoop = GifPhotoSteps(N, params_.boomerang) * params_.overlaysPerPhoto;
    // Example: 4 photos with boomerang, 2 overlays per photo and 3 loops give 6 * 2 * 3 = 36 body
    // frames.
    bodyCount_ = std::max(0, perLoop * params_.loops);
    frames_.reserve(size_t(titleCount_ + bodyCount_ + creditCount_));
    for (int j = 0; j < bodyCount_; ++j) {
        GifFrameInfo info;
        info.section = GifSection::Body;
        info.photoNumber = GifPhotoNumberOf(j, N, params_.boomerang, params_.overlaysPerPhoto);
        QString label, bgName, ovName;
        // File numbers follow j + 1 across all loops, so loop two looks for background_13 when
        // there are 12 frames per loop.
        const QString bg = px + QStringLiteral("gif_background_%1.jpg").arg(j + 1);
        if (Readable(bg)) {
            info.background = File(bg);
            label += QStringLiteral(" background %1").arg(j + 1);
            bgName = bg;
        } else if (!defaultBackground_.isNull()) {
            label += QStringLiteral(" default background");
            bgName = px + QStringLiteral("gif_background.jpg");
        }
        const QString ov = px + QStringLiteral("gif_overlay_%1.png").arg(j + 1);
        if (Readable(ov)) {
            info.overlay = File(ov);
            if (!label.isEmpty()) label += QLatin1Char(',');
            label += QStringLiteral(" overlay %1").arg(j + 1);
            ovName = ov;
        } else if (!defaultOverlay_.isNull()) {
            if (!label.isEmpty()) label += QLatin1Char(',');
            label += QStringLiteral(" default overlay");
            ovName = px + QStringLiteral("gif_overlay.png");
        }
        // The logo overlay is added on every body frame on top of any overlay. It only names the
        // line when no other overlay applies.
        if (!logoOverlay_.isNull()) {
            if (!label.isEmpty()) label += QLatin1Char(',');
            label += QStringLiteral(" logo overlay");
            if (ovName.isEmpty()) ovName = px + QStringLiteral("gif_logo_overlay.png");
        }
        // The body line numbers continue after the titles. Both parts present show the descriptive
        // label; a single part shows its file name.
        QString line = QStringLiteral("%1)").arg(j + titleCount_ + 1);
        if (label.isEmpty())
            line += QStringLiteral(" no background or overlay");
        else if (!bgName.isEmpty() && !ovName.isEmpty())
            line += label;
        else if (!bgName.isEmpty())
            line += QLatin1Char(' ') + bgName;
        else
            line += QLatin1Char(' ') + ovName;
        frames_.push_back(info);
        lines_ << line;
    }
    // The credit line numbers continue from the lines already listed.
    for (int k = 1; k <= creditCount_; ++k) {
        const QString& name = credits[k - 1];
        frames_.push_back(GifFrameInfo{GifSection::Credits, File(name), {}, {}, 0});
        lines_ << QStringLiteral("%1) ").arg(lines_.size() + 1) + name;
    }
}

// Any index past the body is reported as Credits, and any negative index as Title.
GifSection GifFrameList::SectionOf(int i) const {
    if (i < titleCount_) return GifSection::Title;
    if (i < Count() - creditCount_) return GifSection::Body;
    return GifSection::Credits;
}

// A hit moves the entry to the front, and a miss renders and inserts it there. The oldest entries
// at the back are dropped beyond cacheLimit, and at least one frame is always kept.
QImage GifFrameList::Frame(int index) {
    if (index < 0 || index >= Count()) return {};
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it->first == index) {
            cache_.splice(cache_.begin(), cache_, it);
            return cache_.front().second;
        }
    QImage image = Render(index);
    cache_.emplace_front(index, image);
    while (int(cache_.size()) > std::max(1, cacheLimit)) cache_.pop_back();
    return image;
}

namespace {
void drawFitted(QPainter& g, int W, int H, const QImage& image) {
    if (image.isNull()) return;
    g.drawImage(FitImageRect(W, H, image.width(), image.height()), image);
}
}  // namespace

// Title and credit frames are just their image fitted on white. Body frames stack: background,
// photo box, photo area with silhouette or a tinted fill, photo label, overlay, logo.
QImage GifFrameList::Render(int index) const {
    const GifFrameInfo& info = frames_[size_t(index)];
    const int W = params_.width, H = params_.height;
    QImage frame(W, H, QImage::Format_RGB32);
    SetLayoutDpi(frame);
    frame.fill(Qt::white);
    QPainter g(&frame);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.setRenderHint(QPainter::TextAntialiasing);
    if (info.section != GifSection::Body) {
        drawFitted(g, W, H, LoadImageFile(info.image));
        return frame;
    }
    // A numbered file that fails to decode after all falls back to the default, as a missing one.
    const QImage background = info.background.isEmpty() ? QImage() : LoadImageFile(info.background);
    drawFitted(g, W, H, background.isNull() ? defaultBackground_ : background);
    const QRect& box = params_.photoBox;
    // The translucent fill is used only when background removal is off.
    if (params_.fillPhotoBox) g.fillRect(box, QColor(150, 150, 150, 128));
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(Qt::NoBrush);
    g.drawRect(box);
    const QRect area = GifPhotoArea(params_);
    // The silhouette is fitted inside the photo area; without one the area gets a solid tint.
    if (!silhouette_.isNull()) {
        const QRect fit = FitImageRect(area.width(), area.height(), silhouette_.width(), silhouette_.height());
        g.drawImage(QRect(area.x() + fit.x(), area.y() + 2 * fit.y(), fit.width(), fit.height()), silhouette_);
    } else {
        g.fillRect(area, QColor(200, 120, 120));
    }
    g.drawRect(area);
    const QFont font = LayoutFont(QStringLiteral("Arial"), 20);
    const QString text = QStringLiteral("Photo %1 of %2").arg(info.photoNumber).arg(params_.photos);
    const QSizeF size = MeasureText(font, text);
    g.setFont(font);
    g.setPen(Qt::white);
    // Centred horizontally, with the text's bottom edge on the area's vertical middle.
    g.drawText(QRectF(area.x() + (area.width() - size.width()) * 0.5, area.y() + area.height() / 2 - size.height(),
                      size.width() + 1, size.height()),
               Qt::AlignLeft | Qt::AlignTop, text);
    // Overlays are drawn after the placeholder so their transparent parts reveal it.
    const QImage overlay = info.overlay.isEmpty() ? QImage() : LoadImageFile(info.overlay);
    drawFitted(g, W, H, overlay.isNull() ? defaultOverlay_ : overlay);
    drawFitted(g, W, H, logoOverlay_);
    return frame;
}

}  // namespace tamsel::editor
