// The layout editors' test fixtures, shared by the tests of the editors alone (layoutcore_tests)
// and those that open their dialogs (layout_tests).
#pragma once

#include "editor/layoutcore/GifLayoutEditor.h"
#include "editor/layoutcore/PrintLayoutEditor.h"

#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

namespace tamsel::test {

// A print layout editor on a 1800 x 1200 page shown 1:1, so client points are print pixels;
// window opens the commands' dialogs (none by default).
struct Editor {
    editor::CPhotoboothSettings settings;
    std::unique_ptr<editor::PrintLayoutEditor> ed;
    explicit Editor(editor::CPhotoboothSettings s = {}, editor::LayoutEditorWindow* window = nullptr)
        : settings(std::move(s)) {
        if (settings.printSize == editor::CGSize(1800, 1200) || settings.printSize.w == 0)
            settings.printSize = {1800, 1200};
        ed = std::make_unique<editor::PrintLayoutEditor>(settings, window);
        ed->Open();
        ed->UpdatePreviewRect(0, int(settings.printSize.w), int(settings.printSize.h));
    }
    editor::PrintLayoutEditor* operator->() { return ed.get(); }
    editor::CPhotoboothSettings& s() { return ed->settings(); }
};

inline editor::CPhoto slot(double x, double y, double w, double h, double angle = 0, int number = 0) {
    editor::CPhoto p;
    p.x = x, p.y = y, p.w = w, p.h = h, p.angle = angle, p.number = number;
    return p;
}

// A profile in a folder of its own with 200 x 100 GIF frames (burst and slideshow) in landscape.
struct Profile {
    QTemporaryDir dir;
    editor::CPhotoboothSettings s;
    Profile() {
        s.settingsPath = dir.filePath("settings.xml");
        s.screenFolder = QStringLiteral(".");
        s.gifFrameSize = {200, 100};
        s.gifPhotoRect = {10, 10, 180, 80};
        s.slideshowFrameSize = {200, 100};
        s.slideshowPhotoRect = {10, 10, 180, 80};
        s.landscape = true;
    }
    void image(const QString& name, QColor color = Qt::green, QSize size = {200, 100}) {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(color);
        ASSERT_TRUE(img.save(dir.filePath(name)));
    }
};

}  // namespace tamsel::test
