// The frames of burst and slideshow GIFs without their editor: the photo of each body frame and
// the photo area.
#include "editor/layoutcore/GifFrames.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tamsel;
using namespace tamsel::editor;

// With boomerang on, the photos run forward and back without repeating either end: 4 photos give 1
// 2 3 4 3 2, and 2 photos only 1 2. Each photo number then repeats once per overlay, so 2 photos
// with 3 overlays give six frames.
TEST(GifFrames, PhotoNumbersOfBoomerangAndOverlays) {
    struct Case {
        int photos;
        bool boomerang;
        int overlays;
        std::vector<int> numbers;
    } cases[] = {
        {4, true, 1, {1, 2, 3, 4, 3, 2}},
        {2, true, 1, {1, 2}},
        {3, false, 1, {1, 2, 3}},
        {2, false, 3, {1, 1, 1, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        // The body has GifPhotoSteps photo steps, each shown once per overlay.
        const int frames = GifPhotoSteps(c.photos, c.boomerang) * c.overlays;
        for (int j = 0; j < frames; ++j) got.push_back(GifPhotoNumberOf(j, c.photos, c.boomerang, c.overlays));
        EXPECT_EQ(got, c.numbers) << c.photos << c.boomerang << c.overlays;
    }
}

// The area is the largest rectangle of the camera's shape centred in the 400 x 400 box, with
// fractions cut down: 16:9 landscape is 225 high, starting at 10 + 87.5, held as 97. Square, crop
// to fit and an unknown aspect all fill the whole box.
TEST(GifFrames, PhotoAreaFollowsTheCameraShape) {
    GifFrameParams p;
    p.photoBox = QRect(10, 10, 400, 400);
    struct Case {
        const char* aspect;
        bool landscape, crop;
        QRect area;
    } cases[] = {
        {"normal", true, false, QRect(10, 60, 400, 300)},     {"normal", false, false, QRect(60, 10, 300, 400)},
        {"video16to9", true, false, QRect(10, 97, 400, 225)}, {"square", true, false, QRect(10, 10, 400, 400)},
        {"normal", true, true, QRect(10, 10, 400, 400)},      {"dslr3to2", true, false, QRect(10, 76, 400, 266)},
        {"dslr3to2", false, false, QRect(76, 10, 266, 400)},  {"other", false, false, QRect(10, 10, 400, 400)},
    };
    for (const Case& c : cases) {
        p.aspectRatio = QString::fromLatin1(c.aspect);
        p.landscape = c.landscape;
        p.cropToFit = c.crop;
        EXPECT_EQ(GifPhotoArea(p), c.area) << c.aspect << c.landscape << c.crop;
    }
}
