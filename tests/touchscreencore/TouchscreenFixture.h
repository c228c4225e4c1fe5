// A profile folder on disk for the touchscreen editor's tests: settings.xml and screen images.
#pragma once

#include "editor/model/PhotoboothSettings.h"
#include "editor/model/ProgramVersion.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace tamsel::test {

class TouchscreenProfile : public ::testing::Test {
protected:
    void SetUp() override {
        savedVersion_ = editor::programVersion;
        editor::programVersion = "2.5";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = testHome() + "/profiles/" + info->test_suite_name() + "_" + info->name();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        settings.settingsPath = folder + "/settings.xml";
        settings.landscape = true;
    }
    void TearDown() override { editor::programVersion = savedVersion_; }

    // An image file of one colour (screens are drawn small; the editor scales them).
    void image(const QString& name, QColor colour = Qt::gray, QSize size = QSize(64, 48)) {
        QImage img(size, name.endsWith(".png", Qt::CaseInsensitive) ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(folder + "/" + name)) << name.toStdString();
    }
    void file(const QString& name, const QByteArray& data) { ASSERT_TRUE(writeFile(folder + "/" + name, data)); }
    void saveSettings() { ASSERT_TRUE(settings.SaveFile(settings.settingsPath)); }

    QString folder;
    editor::CPhotoboothSettings settings;

private:
    QString savedVersion_;
};

}  // namespace tamsel::test
