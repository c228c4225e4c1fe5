// The print page: where the image goes (turned to the page, doubled, fitted, centred), the
// bleed strips, decoding a large JPEG at the printed size; the printer setups, their stored
// values and the filters that choose printer 2 or 3.
#include "hub/print/HubPrinters.h"
#include "hub/print/PageComposer.h"
#include "hub/print/PrinterSetup.h"
#include "platform/RegStore.h"
#include "tests/hub/PrintTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::hub::printtest;

namespace {

// One planning case: an image size, the page's four measures, the options (double strip, fit,
// bleed, in the order ComposeOptions is filled further down) and the plan expected back. The plan
// says whether the image is turned, the size it is drawn at and where its top-left corner lands;
// that corner is negative when the image overhangs the paper.
struct PlanCase {
    const char* name;
    QSize image;
    PageMetrics page;
    ComposeOptions options;
    bool rotate;
    QSize target;
    QPoint offset;
};

// Each case is checked through planPrintPage alone, so the placement rules are tested without
// composing any pixels.
TEST(PrintPage, PlansTurnDoubleFitAndCentre) {
    // Here the printable size equals the paper size, so centring in either one gives the same
    // offset.
    const PageMetrics portrait{1200, 1800, 1200, 1800};
    // Worked numbers: fitting 1800x1200 to a 1000x1000 page scales by 1000/1800, giving 666 rows
    // once the fraction is dropped, and (1000-666)/2 = 167 down. In the last case, 600x900 scales
    // by 1.75, the smaller of 1050/600 and 1650/900, to 1050x1575. It is centred on the 1200x1800
    // paper at (75, 112), so the first two page values bound the fit and the last two place it.
    const PlanCase cases[] = {
        {"landscape photo on a portrait page is turned and fills it",
         {1800, 1200},
         portrait,
         {false, true, false},
         true,
         {1200, 1800},
         {0, 0}},
        {"strip doubled side by side fills the page",
         {600, 1800},
         portrait,
         {true, false, false},
         false,
         {1200, 1800},
         {0, 0}},
        {"wide strip is turned, then doubled side by side",
         {1800, 600},
         portrait,
         {true, false, false},
         true,
         {1200, 1800},
         {0, 0}},
        {"fit by height: narrower than the page, centred across",
         {500, 1000},
         {800, 1000, 800, 1000},
         {false, true, false},
         false,
         {500, 1000},
         {150, 0}},
        {"fit by width: centred down the page",
         {1000, 500},
         {1000, 800, 1000, 800},
         {false, true, false},
         false,
         {1000, 500},
         {0, 150}},
        {"turned, then fitted", {1000, 500}, {800, 1000, 800, 1000}, {false, true, false}, true, {500, 1000}, {150, 0}},
        {"small image enlarged to fit", {120, 180}, portrait, {false, true, false}, false, {1200, 1800}, {0, 0}},
        {"one pixel a pixel: larger than the paper, cropped evenly",
         {1400, 2000},
         portrait,
         {false, false, false},
         false,
         {1400, 2000},
         {-100, -100}},
        {"square image is never turned",
         {1000, 1000},
         portrait,
         {false, false, false},
         false,
         {1000, 1000},
         {100, 400}},
        {"square page never turns an image",
         {1800, 1200},
         {1000, 1000, 1000, 1000},
         {false, true, false},
         false,
         {1000, 666},
         {0, 167}},
        {"paper larger than the printable area centres on the paper",
         {600, 900},
         {1050, 1650, 1200, 1800},
         {false, true, false},
         false,
         {1050, 1575},
         {75, 112}},
    };
    // Unfitted images keep their size: 1400x2000 on 1200x1800 sits at (1200-1400)/2 = -100 each
    // way, and 1000x1000 at (100, 400). Doubling a 600x1800 strip fills 1200 columns even with
    // fitting off.
    for (const PlanCase& c : cases) {
        // SCOPED_TRACE adds the case's name to any failure inside the loop, so a failed
        // expectation shows which case broke.
        SCOPED_TRACE(c.name);
        const PagePlan p = planPrintPage(c.image, c.page, c.options);
        EXPECT_EQ(p.rotate, c.rotate);
        EXPECT_EQ(p.target, c.target);
        EXPECT_EQ(p.offset, c.offset);
    }
}

// The image's first column and row, its second-to-last and last ones, each its own colour,
// printed one pixel a pixel so that every pixel can be checked.
QImage edgeImage() {
    // Columns are painted before rows, so the four corner pixels take the row colours; the
    // top-left pixel, for one, ends green.
    QImage img = solid(1000, 500, Qt::red);
    for (int y = 0; y < 500; ++y) {
        img.setPixel(0, y, qRgb(255, 0, 255));    // first column: magenta
        img.setPixel(998, y, qRgb(0, 255, 255));  // second-to-last column: cyan
        img.setPixel(999, y, qRgb(255, 128, 0));  // last column: orange
    }
    for (int x = 0; x < 1000; ++x) {
        img.setPixel(x, 0, qRgb(0, 255, 0));      // first row: green
        img.setPixel(x, 498, qRgb(0, 0, 255));    // second-to-last row: blue
        img.setPixel(x, 499, qRgb(255, 255, 0));  // last row: yellow
    }
    return img;
}

TEST(PrintPage, CentresOnWhitePaperWithoutBleed) {
    // Without fitting, the 1000x500 image sits at ((1100-1000)/2, (800-500)/2) = (50, 150). Its
    // columns run 50 to 1049 and its rows 150 to 649, and each check below tests a pixel just
    // inside or just outside those bounds.
    const QImage page = ComposePrintPage(edgeImage(), {1100, 800, 1100, 800}, {false, false, false});
    ASSERT_EQ(page.size(), QSize(1100, 800));
    EXPECT_EQ(page.pixel(49, 400), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(50, 400), qRgb(255, 0, 255));
    EXPECT_EQ(page.pixel(500, 149), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(500, 150), qRgb(0, 255, 0));
    EXPECT_EQ(page.pixel(500, 400), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(1049, 400), qRgb(255, 128, 0));
    EXPECT_EQ(page.pixel(1050, 400), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(500, 649), qRgb(255, 255, 0));
    EXPECT_EQ(page.pixel(500, 650), qRgb(255, 255, 255));
}

TEST(PrintPage, BleedStretchesTheEdgesOverTheMargins) {
    // Image 1000x500 at (50, 150) on 1100x800: left from the first column, right from the
    // second-to-last one (over the last), top from the first row, bottom from the
    // second-to-last row (over the last); corners repeat the filled side strips.
    const QImage page = ComposePrintPage(edgeImage(), {1100, 800, 1100, 800}, {false, false, true});
    // The left margin, columns 0 to 49, repeats image column 0.
    EXPECT_EQ(page.pixel(0, 400), qRgb(255, 0, 255));
    EXPECT_EQ(page.pixel(49, 400), qRgb(255, 0, 255));
    EXPECT_EQ(page.pixel(1048, 400), qRgb(0, 255, 255));
    EXPECT_EQ(page.pixel(1049, 400), qRgb(0, 255, 255)) << "the last column takes the second-to-last";
    EXPECT_EQ(page.pixel(1099, 400), qRgb(0, 255, 255));
    EXPECT_EQ(page.pixel(500, 0), qRgb(0, 255, 0));
    EXPECT_EQ(page.pixel(500, 149), qRgb(0, 255, 0));
    // Page row 648 is image row 498, so the bottom strip starts one row above the image's last
    // row.
    EXPECT_EQ(page.pixel(500, 648), qRgb(0, 0, 255));
    EXPECT_EQ(page.pixel(500, 649), qRgb(0, 0, 255)) << "the last row takes the second-to-last";
    EXPECT_EQ(page.pixel(500, 799), qRgb(0, 0, 255));
    // Rows above and below copy whole rows after the sides were filled.
    EXPECT_EQ(page.pixel(0, 0), page.pixel(0, 150));
    // Page pixel (1099, 648) lies in the right strip beside image pixel (998, 498), which is blue;
    // the bottom strip copies row 648 down to row 799.
    EXPECT_EQ(page.pixel(1099, 799), page.pixel(1099, 648));
}

TEST(PrintPage, NoBleedWhenTheImageCoversThePaper) {
    QImage img = solid(1400, 2000, Qt::red);
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 100; ++x) img.setPixel(x, y, qRgb(0, 0, 0));  // cropped away
    // At one pixel a pixel the 1400x2000 image is placed at (-100, -100), so its 100 black columns
    // fall just off the left edge and the red rest covers all 1200x1800. The red checks on the
    // left, right and bottom edges show that no bleed strip was drawn over the image.
    const QImage page = ComposePrintPage(img, {1200, 1800, 1200, 1800}, {false, false, true});
    EXPECT_EQ(page.pixel(0, 900), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(1199, 0), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(600, 1799), qRgb(255, 0, 0));
}

TEST(PrintPage, TurnsClockwiseAndDoublesByShape) {
    // 4x2: the top-left pixel is red; turned clockwise it is the top-right of a 2x4 image.
    QImage img = solid(4, 2, Qt::blue);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    // The 4x2 image is wide and the 2x4 page is tall, so it is turned; clockwise, its top-left
    // pixel moves to column 1 of row 0.
    const QImage turned = ComposePrintPage(img, {2, 4, 2, 4}, {false, false, false});
    EXPECT_EQ(turned.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(turned.pixel(0, 0), qRgb(0, 0, 255));

    // A wide image doubled: the second copy below the first.
    const QImage wide = ComposePrintPage(img, {4, 4, 4, 4}, {true, false, false});
    EXPECT_EQ(wide.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(wide.pixel(0, 2), qRgb(255, 0, 0));
    EXPECT_EQ(wide.pixel(1, 2), qRgb(0, 0, 255));
    // A tall image doubled: the second copy to its right.
    const QImage tall = ComposePrintPage(turned, {4, 4, 4, 4}, {true, false, false});
    EXPECT_EQ(tall.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(tall.pixel(3, 0), qRgb(255, 0, 0));
}

TEST(PrintPage, TransparentPartsPrintWhite) {
    // Format_ARGB32 filled with Qt::transparent has alpha zero everywhere; the composed page must
    // be opaque white there, not black.
    QImage img(100, 100, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QImage page = ComposePrintPage(img, {100, 100, 100, 100}, {false, false, false});
    EXPECT_EQ(page.pixel(50, 50), qRgb(255, 255, 255));
}

TEST(PrintPage, LargeJpegIsDecodedAtThePrintedSize) {
    QTemporaryDir dir;
    // A 4000x6000 photo in four bands, fitted to a 1200x1800 page: the bands keep their places.
    const QImage photo = bands(4000, 6000, {{1000, Qt::red}, {1000, Qt::green}, {1000, Qt::blue}, {1000, Qt::yellow}});
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(photo.save(path, "JPEG", 90));
    QString error;
    // The path overload fills error when it fails, and the assertion prints that error.
    const QImage page = ComposePrintPage(path, {1200, 1800, 1200, 1800}, {false, true, false}, &error);
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    ASSERT_EQ(page.size(), QSize(1200, 1800));
    // The default tolerance of near, 40 per channel, absorbs the colour shifts of a lossy JPEG
    // saved at quality 90.
    EXPECT_TRUE(near(page.pixel(150, 900), Qt::red));
    EXPECT_TRUE(near(page.pixel(450, 900), Qt::green));
    EXPECT_TRUE(near(page.pixel(750, 900), Qt::blue));
    EXPECT_TRUE(near(page.pixel(1050, 900), Qt::yellow));

    const QString notImage = dir.filePath(QStringLiteral("broken.jpg"));
    tamsel::test::writeFile(notImage, "not a picture");
    // A .jpg file holding plain text yields a null page; default options are enough because
    // decoding fails before any placement.
    EXPECT_TRUE(ComposePrintPage(notImage, {1200, 1800, 1200, 1800}, {}, &error).isNull());
}

// One image pixel a printer pixel, an image file is decoded only where it lands on the paper:
// the page is the very page composed from the whole decoded image, however the image is
// turned, doubled or cropped (a lossless PNG, so that every pixel can be compared).
TEST(PrintPage, ThePartDecodedFromAFileMakesTheSamePage) {
    // QTemporaryDir removes its directory when the test ends; every case overwrites the same
    // image.png inside it.
    QTemporaryDir dir;
    const struct {
        const char* name;
        QSize image;
        PageMetrics page;
        bool doubleStrip;
        bool autoBleed;
    } cases[] = {
        {"larger both ways", {300, 500}, {120, 180, 120, 180}, false, false},
        {"larger both ways, turned", {500, 300}, {120, 180, 120, 180}, false, false},
        {"wider only, with bleed above and below", {400, 100}, {200, 300, 200, 300}, false, true},
        {"turned, taller than the paper only, with bleed", {400, 90}, {120, 300, 120, 300}, false, true},
        {"double strip side by side, cropped", {150, 400}, {200, 300, 200, 300}, true, false},
        {"double strip turned and stacked, cropped", {70, 400}, {300, 100, 300, 100}, true, true},
        {"double strip turned side by side, cropped", {400, 70}, {100, 300, 100, 300}, true, false},
        {"odd sizes on a printer with margins", {301, 499}, {110, 170, 121, 181}, false, true},
    };
    // The cases mix odd sizes, a printable area smaller than the paper, bleed, turning and both
    // kinds of doubling, so the decoded part must land at the right offset in each arrangement.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every pixel its own colour, so that a shifted or turned part shows.
        QImage img(c.image, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 64 + (y / 256) * 16));
        const QString path = dir.filePath(QStringLiteral("image.png"));
        ASSERT_TRUE(img.save(path, "PNG"));
        // Fitting is off, so the image keeps one pixel a pixel, the case in which the file
        // overload decodes only the part that lands on the paper.
        const ComposeOptions options{c.doubleStrip, false, c.autoBleed};
        QString error;
        const QImage fromFile = ComposePrintPage(path, c.page, options, &error);
        ASSERT_FALSE(fromFile.isNull()) << error.toStdString();
        const QImage whole = ComposePrintPage(img, c.page, options);
        ASSERT_EQ(fromFile.size(), whole.size());
        // QImage's operator== compares every pixel, so any shift of even one pixel in the decoded
        // part fails the case; the PNG round trip keeps the pixels exact.
        EXPECT_TRUE(fromFile == whole);
    }
}

TEST(PrinterSetup, StoredValuesRoundTripAndForeignOnesAreRefused) {
    // The non-ASCII name checks that the printer name survives the byte encoding.
    PrinterSetup s = setupNamed(QStringLiteral("Photo Ünïcode"));
    s.orientation = QPageLayout::Landscape;
    s.grayscale = true;
    s.duplex = 2;
    s.cupsOptions = {QStringLiteral("Resolution"), QStringLiteral("300dpi"), QStringLiteral("Finish"),
                     QStringLiteral("Matte")};
    // fromBytes rebuilds a setup from the two byte blocks produced by devModeBytes and
    // devNamesBytes. Comparing the whole setup checks that orientation, grayscale, duplex and the
    // option list all come back.
    const std::optional<PrinterSetup> back = PrinterSetup::fromBytes(s.devModeBytes(), s.devNamesBytes());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);

    // Each refusal pairs one bad block with one good block: an empty mode, 200 bytes of 0x01, JSON
    // without the hub's fields, and names whose device is empty.
    EXPECT_FALSE(PrinterSetup::fromBytes({}, s.devNamesBytes()));
    EXPECT_FALSE(PrinterSetup::fromBytes(QByteArray(200, '\x01'), s.devNamesBytes())) << "a Windows DEVMODE";
    EXPECT_FALSE(PrinterSetup::fromBytes(R"({"pageSize":{}})", s.devNamesBytes())) << "not the hub's format";
    EXPECT_FALSE(PrinterSetup::fromBytes(s.devModeBytes(), R"({"device":""})")) << "no printer name";
}

TEST(PrinterSetup, DescribesPageSizesInInches) {
    const struct {
        int w, h, dpi;
        const char* text;
    } cases[] = {
        {1200, 1800, 300, "Page size in inches: 4\" x 6\", size in pixels: 1200 x 1800"},
        {1050, 1500, 300, "Page size in inches: 3.5\" x 5\", size in pixels: 1050 x 1500"},
        {2480, 3508, 300, "Page size in inches: 8.27\" x 11.69\", size in pixels: 2480 x 3508"},
        {1200, 1800, 0, "Page width: 1200 pixels (101 mm), height: 1800 pixels (152 mm)\n"},
    };
    // describePageSize gets the pixel size, a fixed 101 x 152 mm and the same resolution for both
    // axes. 2480/300 = 8.2667 prints as 8.27 and 1200/300 prints as 4: two decimals, with trailing
    // zeros dropped. A resolution of 0 switches to the pixel-and-millimetre line, which ends in a
    // newline.
    for (const auto& c : cases)
        EXPECT_EQ(describePageSize(c.w, c.h, 101, 152, c.dpi, c.dpi), QString::fromUtf8(c.text));
}

TEST(PrinterSetup, ComposesAtTheDriversResolutionUpTo600Dpi) {
    // With no resolutions offered the page is composed at 300. Otherwise the highest value not
    // above 600 is taken, 600 from {150, 300, 600, 1200}. When none is at or below 600, 1200 comes
    // back from {1200, 2400}.
    EXPECT_EQ(printResolution({}), 300);
    EXPECT_EQ(printResolution({300}), 300);
    EXPECT_EQ(printResolution({150, 300, 600, 1200}), 600);
    EXPECT_EQ(printResolution({1200, 2400}), 1200);
}

struct FilterCase {
    const char* id;
    const char* filter2;
    const char* filter3;
    int printer;
};

TEST(PrinterFilters, ChoosePrinterByPrefixOrWholeIdExpression) {
    // A filter picks its printer either by a case-insensitive prefix or by a case-sensitive
    // expression that matches the whole id. filter2 wins when both select, and filter3 counts only
    // when filter2 selects nothing. An empty filter selects nothing, even for an empty id, while
    // .* matches the empty id whole.
    const FilterCase cases[] = {
        {"Didav2-A", "didav2", "", 2},  // prefix, case ignored
        {"cam7", "cam[0-9]", "", 2},    // expression over the whole id
        {"cam7", "am7", "", 1},         // expressions must match the whole id; no prefix
        {"cam7", "am7", "c.*", 3},
        {"CAM7", "cam[0-9]", "", 1},  // expressions are case-sensitive
        {"cam7", "cam", "cam7", 2},   // both select: printer 2
        {"anything", "", "", 1},
        {"", "x", "x", 1},
        {"", ".*", "", 2},
        {"booth-3", "booth-[12]", "booth-[3-4]", 3},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.id + std::string(" / ") + c.filter2 + " / " + c.filter3);
        // Each case builds its own CHubPrinters on the same key.
        CHubPrinters printers(QStringLiteral("FilterTest\\100"));
        EXPECT_EQ(printers.SelectPrinterForId(QString::fromUtf8(c.id), QString::fromUtf8(c.filter2),
                                              QString::fromUtf8(c.filter3)),
                  c.printer);
    }
}

TEST(PrinterFilters, InvalidExpressionIsReportedOnceAndSelectsOnlyByPrefix) {
    CHubPrinters printers(QStringLiteral("FilterTest\\100"));
    QStringList log;
    const auto logger = [&](const QString& t) { log << t; };
    // "cam[0-" is not a valid expression, so only its prefix counts. "cam7" does not start with it
    // and falls through to filter3 "cam7" (printer 3), "cam8" with no filter3 gets 1, and the
    // literal id "cam[0-9" starts with it (printer 2).
    EXPECT_EQ(
        printers.SelectPrinterForId(QStringLiteral("cam7"), QStringLiteral("cam[0-"), QStringLiteral("cam7"), logger),
        3);
    EXPECT_EQ(printers.SelectPrinterForId(QStringLiteral("cam8"), QStringLiteral("cam[0-"), QString(), logger), 1);
    EXPECT_EQ(printers.SelectPrinterForId(QStringLiteral("cam[0-9"), QStringLiteral("cam[0-"), QString(), logger), 2);
    // All three calls share one object and one logger, yet the invalid expression is logged a
    // single time, and that line names it.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("cam[0-"))) << log[0].toStdString();
    // A very long id is tested by the prefix only.
    EXPECT_EQ(printers.SelectPrinterForId(QString(5000, QLatin1Char('a')), QStringLiteral("a*"), QString()), 1);
    EXPECT_EQ(printers.SelectPrinterForId(QString(5000, QLatin1Char('a')), QStringLiteral("A"), QString()), 2);
}

class PrinterStore : public ::testing::Test {
protected:
    // The key carries the running test's name, so each test reads and writes its own stored
    // values. key is declared before printers, so it is built first and the initializer of
    // printers can use it.
    const QString key = QStringLiteral("PrinterStore_%1\\100")
                            .arg(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    CHubPrinters printers{key};
    void SetUp() override {
        // systemDefault is replaced so the default printer is one named System.
        printers.systemDefault = [] { return std::optional<PrinterSetup>(setupNamed(QStringLiteral("System"))); };
    }
};

TEST_F(PrinterStore, ThreePrintersUnderTheirOwnValues) {
    for (int n = 1; n <= 3; ++n) {
        // SetCurrent followed by SavePrinterSettings(n) stores the current setup under printer n's
        // values.
        printers.SetCurrent(setupNamed(QStringLiteral("P%1").arg(n)));
        ASSERT_TRUE(printers.SavePrinterSettings(n));
    }
    const RegKey stored = RegKey::open(key);
    // Printer 1 uses the plain value names, and printers 2 and 3 add _printer_N; each stored pair
    // must have the binary type.
    for (const char* name : {"PrinterDevMode", "PrinterDevNames", "PrinterDevMode_printer_2",
                             "PrinterDevNames_printer_2", "PrinterDevMode_printer_3", "PrinterDevNames_printer_3"})
        EXPECT_EQ(stored.typeOf(QString::fromLatin1(name)), RegType::Binary) << name;
    // Loading in the order 2, 1, 3 shows that each load replaces the current setup rather than
    // keeping an earlier one.
    for (int n : {2, 1, 3}) {
        ASSERT_TRUE(printers.LoadPrinterSettings(n));
        EXPECT_EQ(printers.current()->printerName, QStringLiteral("P%1").arg(n));
    }
    // Filters choose and load the stored printer.
    EXPECT_EQ(printers.SelectPrinterForId(QStringLiteral("b2"), QStringLiteral("b2"), QString()), 2);
    EXPECT_EQ(printers.current()->printerName, QStringLiteral("P2"));
}

TEST_F(PrinterStore, UnusableValuesLeaveTheCurrentPrinter) {
    printers.SetCurrent(setupNamed(QStringLiteral("Before")));
    RegKey stored = RegKey::open(key);
    const PrinterSetup s = setupNamed(QStringLiteral("Stored"));
    // Printer 2: a string instead of binary data; printer 3: a value of 102,400 bytes.
    stored.setString(QStringLiteral("PrinterDevMode_printer_2"), QString::fromUtf8(s.devModeBytes()));
    stored.setBinary(QStringLiteral("PrinterDevNames_printer_2"), s.devNamesBytes());
    QByteArray big = s.devModeBytes();
    // This pads the mode with spaces to one byte over kMaxPrinterValueBytes. After the chop the
    // value is exactly the limit and loads, so the limit itself is allowed and the trailing spaces
    // still parse.
    big.append(QByteArray(kMaxPrinterValueBytes + 1 - big.size(), ' '));
    stored.setBinary(QStringLiteral("PrinterDevMode_printer_3"), big);
    stored.setBinary(QStringLiteral("PrinterDevNames_printer_3"), s.devNamesBytes());
    for (int n : {1, 2, 3}) {
        EXPECT_FALSE(printers.LoadPrinterSettings(n)) << n;
        EXPECT_EQ(printers.current()->printerName, QStringLiteral("Before"));
    }
    // One byte less is read.
    big.chop(1);
    stored.setBinary(QStringLiteral("PrinterDevMode_printer_3"), big);
    EXPECT_TRUE(printers.LoadPrinterSettings(3));
    EXPECT_EQ(printers.current()->printerName, QStringLiteral("Stored"));
    // Printer 2 never set up: its jobs print on the printer that is current.
    EXPECT_EQ(printers.SelectPrinterForId(QStringLiteral("x"), QStringLiteral("x"), QString()), 2);
    EXPECT_EQ(printers.current()->printerName, QStringLiteral("Stored"));
}

TEST_F(PrinterStore, SystemDefaultUntilSomethingIsStored) {
    // With nothing stored yet, GetPrinterDeviceDefaults gives the system default.
    EXPECT_EQ(printers.GetPrinterDeviceDefaults()->printerName, QStringLiteral("System"));
    EXPECT_TRUE(printers.SavePrinterSettings(3)) << "the default printer is stored as printer 3";
    EXPECT_TRUE(printers.LoadPrinterSettings(3));

    CHubPrinters none(QStringLiteral("PrinterStoreNone\\100"));
    // With no system default there is nothing to read, save or set. GetPrinterDevices,
    // SavePrinterSettings and SetPrinterDevices with an empty mode block all fail.
    none.systemDefault = [] { return std::optional<PrinterSetup>(); };
    QByteArray mode, names;
    EXPECT_FALSE(none.GetPrinterDevices(mode, names));
    EXPECT_FALSE(none.SavePrinterSettings(1));
    EXPECT_FALSE(none.SetPrinterDevices({}, names));
}

}  // namespace
