// The suite's program icon: drawn from the built-in SVG at every size, with a transparent
// outside and an opaque picture.
#include "common/ui/AboutBox.h"
#include "common/ui/ProgramIcon.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <pugixml.hpp>

using namespace tamsel;

TEST(ProgramIcon, DrawnFromTheBuiltInSvgAtEverySize) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(tamsel::programIconSvg()));
    EXPECT_STREQ(doc.document_element().name(), "svg");

    const QIcon icon = tamsel::programIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 256}) {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;  // rounded corner
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
        // Not one flat colour.
        EXPECT_NE(image.pixel(size / 2, size / 2), image.pixel(size / 4, size / 2)) << size;
    }
}

// The About box of every program shows it.
TEST(ProgramIcon, ShownInTheAboutBox) {
    CAboutBox about("Tamsel Hub", "2.0", "Dec 14 2026");
    auto* label = about.findChild<QLabel*>("programIcon");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->pixmap().toImage(), tamsel::programIcon().pixmap(32, 32).toImage());
}
