// The frames of a burst or slideshow GIF as the booth composes them from the profile's image
// files: title frames, body frames (background, photo box and placeholder, photo number,
// overlay, logo) and credit frames. The list of frames is made at once; each frame's image is
// drawn when it is asked for and kept in a small cache, so long GIFs never hold every frame.
#pragma once

#include "editor/model/XmlHelpers.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <list>

namespace tamsel::editor {

class CPhotoboothSettings;

// The GIF of the GIF layout editor: the slideshow GIF (Slideshow page) or the burst GIF (Burst
// GIFs page).
enum class GifLayoutMode { Slideshow = 0, Burst = 1 };

enum class GifSection { Title, Body, Credits };

// What one GIF frame is made of.
struct GifFrameInfo {
    GifSection section = GifSection::Body;
    QString image;        // title or credit image file (full path)
    QString background;   // numbered background file (full path), empty: the default
    QString overlay;      // numbered overlay file (full path), empty: the default
    int photoNumber = 0;  // the photo shown on a body frame (1-based)
};

// The inputs of a frame list, taken from the settings of one mode.
struct GifFrameParams {
    int width = 0, height = 0;
    QRect photoBox;
    bool cropToFit = false;
    QString aspectRatio;
    bool landscape = false;
    bool fillPhotoBox = true;    // removeBg is 0
    bool useSilhouette = false;  // background removal shows the silhouette
    int photos = 0;              // N
    bool boomerang = false;
    int overlaysPerPhoto = 1;
    int loops = 1;
    QString folder;          // the screen folder ("" when unknown)
    QString prefix;          // "slideshow_" or ""
    QString silhouettePath;  // the program's silhouette.png
};

GifFrameParams GifParamsFromSettings(const CPhotoboothSettings& settings, GifLayoutMode mode,
                                     const QString& programFolder);
// The photo area of a body frame inside the photo box.
QRect GifPhotoArea(const GifFrameParams& params);
// The number of photo steps: 2N - 2 with boomerang and more than two photos, else N.
int GifPhotoSteps(int photos, bool boomerang);
// The photo shown on body frame j.
int GifPhotoNumberOf(int j, int photos, bool boomerang, int overlaysPerPhoto);

class GifFrameList {
public:
    // Lists the frames and reads the shared images (default background and overlay, logo
    // overlay, silhouette). No frame is drawn yet.
    void Build(const GifFrameParams& params);

    int Count() const { return int(frames_.size()); }
    int TitleCount() const { return titleCount_; }
    int BodyCount() const { return bodyCount_; }
    int CreditCount() const { return creditCount_; }
    const QStringList& Lines() const { return lines_; }
    const GifFrameInfo& Info(int index) const { return frames_[size_t(index)]; }
    GifSection SectionOf(int index) const;

    // The image of a frame (drawn on first use); a null image for an index outside the list.
    QImage Frame(int index);

    // Frames kept drawn at once.
    int cacheLimit = 8;
    int CachedFrames() const { return int(cache_.size()); }

private:
    QImage Render(int index) const;
    QString File(const QString& name) const;
    bool Readable(const QString& name) const;

    GifFrameParams params_;
    std::vector<GifFrameInfo> frames_;
    QStringList lines_;
    int titleCount_ = 0, bodyCount_ = 0, creditCount_ = 0;
    QImage defaultBackground_, defaultOverlay_, logoOverlay_, silhouette_;
    QSet<QString> folderFiles_;
    std::list<std::pair<int, QImage>> cache_;  // most recent first
};

}  // namespace tamsel::editor
