// A folder of virtual props for the tests: prop files of one colour, and the names a folder or
// a prop list holds.
#pragma once

#include "editor/pagescore/VirtualProps.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace tamsel::test {

class PropFiles : public ::testing::Test {
protected:
    // A prop file: a 200 x 100 image of one colour.
    void prop(const QString& name, QColor color = Qt::red) {
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(tmp.filePath(name), "PNG")) << qPrintable(name);
    }
    QStringList files() const {
        QStringList list = QDir(tmp.path()).entryList(QDir::Files, QDir::Name);
        return list;
    }
    static QStringList names(const QList<editor::PropEntry>& entries) {
        QStringList list;
        for (const editor::PropEntry& e : entries) list << e.name;
        return list;
    }

    QTemporaryDir tmp;
};

}  // namespace tamsel::test
