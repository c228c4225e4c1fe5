/*
 * Unit tests of the XML helpers. They cover number text that follows printf %g and atof/atoi rules
 * whatever the C locale, readers that leave the target alone when an element or attribute is
 * absent, and writers that clamp colours and fix attribute order. They also cover text sanitising,
 * element naming, loading and saving files, keeping line breaks and dropping characters XML
 * forbids, and copying bitmaps. Most reader tests preset a variable, such as 77, so that the value
 * left afterwards shows whether the reader wrote at all. The last test saves a file and runs
 * xmllint on it, so that tool must be installed.
 */
#include "editor/model/XmlHelpers.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <clocale>
#include <cmath>

using namespace tamsel;
using namespace tamsel::editor;

// FormatG must match printf %g with its six significant digits. 1234567 becomes 1.23457e+06, while
// 100000 still fits in six digits and stays in fixed notation.
TEST(XmlNumbers, GFormatMatchesPrintf) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {{1234567, "1.23457e+06"}, {0.1, "0.1"},  {2.0 / 3.0, "0.666667"}, {-1, "-1"},
                 {1280, "1280"},           {0, "0"},      {1e-7, "1e-07"},         {0.95, "0.95"},
                 {100000, "100000"},       {1e6, "1e+06"}};
    for (const Case& c : cases) EXPECT_EQ(FormatG(c.v), QString::fromLatin1(c.text)) << c.text;
}

TEST(XmlNumbers, LocaleDoesNotChangeNumbers) {
    // A locale with a decimal comma must change neither writing nor reading.
    std::string previous;
    // The helper switches LC_NUMERIC to a decimal-comma locale and returns the previous name,
    // which is restored after the checks.
    if (!test::UseDecimalCommaLocale(&previous)) GTEST_SKIP() << "no decimal-comma locale available";
    char check[16];
    std::snprintf(check, sizeof check, "%g", 2.5);
    EXPECT_STREQ(check, "2,5");  // the C library really uses the comma now
    EXPECT_EQ(FormatG(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(FormatG(1234567.0), QStringLiteral("1.23457e+06"));
    EXPECT_DOUBLE_EQ(ParseAtof(QStringLiteral("2.5")), 2.5);
    auto doc = pugi::xml_document();
    // Attribute text and element text must both be parsed without the locale's comma.
    ASSERT_TRUE(ParseXmlDocument("<r w=\"0.25\"><d>1.5</d></r>", doc));
    double w = 0, d = 0;
    ReadXmlAttrDouble(doc.document_element(), "w", w);
    ReadXmlChildDouble(doc.document_element(), "d", d);
    EXPECT_EQ(w, 0.25);
    EXPECT_EQ(d, 1.5);
    // Puts the old numeric locale back so later tests in the same process print numbers as before.
    setlocale(LC_NUMERIC, previous.c_str());
}

TEST(XmlNumbers, AtofAndAtoiRules) {
    // ParseAtof reads the longest numeric prefix, as atof does. Leading blanks are skipped, 12px
    // reads 12 and abc reads 0.
    EXPECT_DOUBLE_EQ(ParseAtof(QStringLiteral("12px")), 12);
    EXPECT_DOUBLE_EQ(ParseAtof(QStringLiteral("1e3")), 1000);
    EXPECT_DOUBLE_EQ(ParseAtof(QStringLiteral("abc")), 0);
    EXPECT_DOUBLE_EQ(ParseAtof(QStringLiteral("  -0.5x")), -0.5);
    // ParseAtoi skips any whitespace, newlines included, and clamps values out of range to INT_MAX
    // or INT_MIN instead of wrapping.
    EXPECT_EQ(ParseAtoi(QStringLiteral(" \n-42abc")), -42);
    EXPECT_EQ(ParseAtoi(QStringLiteral("x1")), 0);
    EXPECT_EQ(ParseAtoi(QStringLiteral("99999999999999999999")), INT_MAX);
    EXPECT_EQ(ParseAtoi(QStringLiteral("-99999999999999999999")), INT_MIN);
    // ParseChildInt accepts a plus sign after blanks and tabs.
    EXPECT_EQ(ParseChildInt(QStringLiteral(" \t+7")), 7);
    EXPECT_EQ(ParseChildInt(QStringLiteral("\n7")), 0);  // element ints skip only blanks and tabs
}

// An absent or empty attribute keeps the preset 77, while text with no numeric prefix writes 0;
// the preset tells these two cases apart.
TEST(XmlReaders, AttributeDoubleForms) {
    struct Case {
        const char* xml;
        double expected;
    } cases[] = {
        {"<r w=\"\"/>", 77},      // empty attribute keeps the value
        {"<r/>", 77},             // absent keeps it
        {"<r w=\"abc\"/>", 0},    // not a number reads 0
        {"<r w=\"12px\"/>", 12},  // stops at the first character that does not fit
        {"<r w=\"1e3\"/>", 1000},
    };
    for (const Case& c : cases) {
        auto doc = test::parseXml(c.xml);
        double v = 77;
        ReadXmlAttrDouble(doc.document_element(), "w", v);
        EXPECT_DOUBLE_EQ(v, c.expected) << c.xml;
    }
}

// Only the exact lowercase word true, after trimming, gives true. Any other text that is present,
// an empty element included, gives false, and only an absent element keeps the start value.
TEST(XmlReaders, ChildBoolIsExactTrueAfterTrim) {
    struct Case {
        const char* xml;
        bool start, expected;
    } cases[] = {
        {"<r><f>  true </f></r>", false, true},
        {"<r><f>True</f></r>", true, false},
        {"<r><f>TRUE</f></r>", true, false},
        {"<r><f>1</f></r>", true, false},
        {"<r/>", true, true},
        {"<r><f/></r>", true, false},
    };
    for (const Case& c : cases) {
        auto doc = test::parseXml(c.xml);
        bool v = c.start;
        ReadXmlChildBool(doc.document_element(), "f", v);
        EXPECT_EQ(v, c.expected) << c.xml;
    }
}

TEST(XmlReaders, ChildNumbersAndStrings) {
    // Element i has a leading blank and trailing letters and reads as -12 by the atoi rule.
    // Element n holds nothing but a tab.
    auto doc = test::parseXml("<r><i> -12x</i><d></d><e>0.25</e><s></s><n>\t</n></r>");
    pugi::xml_node r = doc.document_element();
    int i = 5;
    ReadXmlChildInt(r, "i", i);
    EXPECT_EQ(i, -12);
    double d = 3;
    ReadXmlChildDouble(r, "d", d);
    EXPECT_EQ(d, 3);  // empty text keeps the value
    ReadXmlChildDouble(r, "e", d);
    EXPECT_EQ(d, 0.25);
    QString s = QStringLiteral("keep");
    ReadXmlChildString(r, "s", s);
    EXPECT_EQ(s, QString());  // present but empty sets empty
    s = QStringLiteral("keep");
    ReadXmlChildString(r, "missing", s);
    EXPECT_EQ(s, QStringLiteral("keep"));
    // String children are taken as written, with no trimming, so a lone tab stays a tab.
    ReadXmlChildString(r, "n", s);
    EXPECT_EQ(s, QStringLiteral("\t"));
}

// Each geometry reader replaces only the attributes that are present and keeps the rest of the
// struct; a missing element changes nothing. For example, the rect 10,20,30,40 with x and h given
// becomes 1,20,30,4.
TEST(XmlReaders, GeometryKeepsMissingAttributes) {
    auto doc = test::parseXml(
        "<r><rect x=\"1\" h=\"4\"/><size w=\"9\"/><pt y=\"-2\"/>"
        "<c red=\"1.5\" alpha=\"-1\"/></r>");
    pugi::xml_node r = doc.document_element();
    CGRect rect(10, 20, 30, 40);
    ReadXmlRect(r, "rect", rect);
    EXPECT_EQ(rect, CGRect(1, 20, 30, 4));
    CGSize size(5, 6);
    ReadXmlSize(r, "size", size);
    EXPECT_EQ(size, CGSize(9, 6));
    CGPoint pt{3, 3};
    ReadXmlPoint(r, "pt", pt);
    EXPECT_EQ(pt, (CGPoint{3, -2}));
    CGColor col{0.5, 0.5, 0.5, 0.5};
    ReadXmlColor(r, "c", col);
    EXPECT_EQ(col, (CGColor{1.5, 0.5, 0.5, -1}));  // read as is, no clamping
    CGRect untouched(1, 2, 3, 4);
    ReadXmlRect(r, "none", untouched);
    EXPECT_EQ(untouched, CGRect(1, 2, 3, 4));
}

// Underscores in element names become spaces in keys. Keys not in the file, like Startup, stay. A
// repeated element replaces the earlier one, so the empty Events is overwritten by y and the map
// ends with 3 entries.
TEST(XmlReaders, StringMapAddsAndReplaces) {
    auto doc = test::parseXml("<b><App_settings>x</App_settings><Events></Events><Events>y</Events></b>");
    CStringMap map{{QStringLiteral("Startup"), QStringLiteral("s")}, {QStringLiteral("Events"), QStringLiteral("old")}};
    ReadXmlStringMap(doc.document_element(), map);
    EXPECT_EQ(map.size(), 3);
    EXPECT_EQ(map.value(QStringLiteral("App settings")), QStringLiteral("x"));
    EXPECT_EQ(map.value(QStringLiteral("Events")), QStringLiteral("y"));  // later replaces
    EXPECT_EQ(map.value(QStringLiteral("Startup")), QStringLiteral("s"));
}

// WriteXmlColor clamps the caller's struct in place as well as the text it writes, so 1.5 becomes
// 1 and -0.2 becomes 0. Red is written as the first attribute.
TEST(XmlWriters, ColorClampsCallerValues) {
    pugi::xml_document doc;
    pugi::xml_node r = doc.append_child("r");
    CGColor c{1.5, 0.25, 0, -0.2};
    WriteXmlColor(r, "c", c);
    EXPECT_EQ(c, (CGColor{1, 0.25, 0, 0}));
    pugi::xml_node e = r.child("c");
    EXPECT_STREQ(e.attribute("red").value(), "1");
    EXPECT_STREQ(e.attribute("green").value(), "0.25");
    EXPECT_STREQ(e.attribute("alpha").value(), "0");
    EXPECT_STREQ(e.first_attribute().name(), "red");
}

// Attributes come out in the order x, y, w, h as FormatG text, and the serialiser puts a space
// before the closing slash.
TEST(XmlWriters, RectAttributeOrder) {
    pugi::xml_document doc;
    WriteXmlRect(doc.append_child("r"), "rect", CGRect(1234567, 0.1, 2, 3));
    const QByteArray text = XmlDocumentBytes(doc);
    EXPECT_TRUE(text.contains("<rect x=\"1.23457e+06\" y=\"0.1\" w=\"2\" h=\"3\" />")) << text.constData();
}

// Tab, LF and CR stay, characters 7 and 0x1f each become a question mark, and é is kept.
TEST(XmlText, Sanitize) {
    const QString in = QStringLiteral("a\tb\nc\rd") + QChar(7) + QChar(0x1f) + QStringLiteral("é");
    EXPECT_EQ(SanitizeXmlText(in), QStringLiteral("a\tb\nc\rd??é"));
}

// A space and each of <, >, & and the double quote become underscores, a leading digit gets an
// underscore prefix, and an empty string gives an empty name.
TEST(XmlText, ElementNames) {
    EXPECT_EQ(XmlElementName(QStringLiteral("App settings")), QByteArray("App_settings"));
    EXPECT_EQ(XmlElementName(QStringLiteral("a<b>&\"c")), QByteArray("a_b___c"));
    EXPECT_EQ(XmlElementName(QStringLiteral("1st")), QByteArray("_1st"));
    EXPECT_EQ(XmlElementName(QString()), QByteArray());
}

// Both a missing file and a malformed file make LoadXmlDocument return false; the missing one also
// fills the error text.
TEST(XmlDocuments, BadFileAndAtomicSave) {
    const QString dir = test::testHome() + QStringLiteral("/xmlhelpers");
    QDir().mkpath(dir);
    pugi::xml_document doc;
    QString error;
    EXPECT_FALSE(LoadXmlDocument(dir + QStringLiteral("/missing.xml"), doc, &error));
    EXPECT_FALSE(error.isEmpty());
    test::writeFile(dir + QStringLiteral("/broken.xml"), "<a><b></a>");
    EXPECT_FALSE(LoadXmlDocument(dir + QStringLiteral("/broken.xml"), doc, &error));

    // The saved bytes carry a utf-8 declaration and a final newline.
    doc.append_child("root").append_child(pugi::node_pcdata).set_value("x");
    EXPECT_TRUE(SaveXmlDocument(dir + QStringLiteral("/ok.xml"), doc));
    EXPECT_EQ(test::readFile(dir + QStringLiteral("/ok.xml")),
              QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>x</root>\n"));
    // A target folder that does not exist fails without leaving anything behind.
    EXPECT_FALSE(SaveXmlDocument(dir + QStringLiteral("/no/such/dir/ok.xml"), doc, &error));
}

// An XML parser normalises raw CR LF to LF and a tab in an attribute to a space, so the writers
// must emit these as character references for the text to come back unchanged.
TEST(XmlDocuments, LineBreaksSurviveInTextsAndAttributes) {
    pugi::xml_document doc;
    pugi::xml_node r = doc.append_child("r");
    AppendAttr(r, "v", QStringLiteral("a\r\nb\tc"));
    AppendChild(r, "t", QStringLiteral("x\r\ny\rz\n"));
    pugi::xml_document back;
    ASSERT_TRUE(ParseXmlDocument(XmlDocumentBytes(doc), back));
    EXPECT_EQ(AttrTextOr(back.document_element(), "v"), QStringLiteral("a\r\nb\tc"));
    EXPECT_EQ(ElementText(back.document_element().child("t")), QStringLiteral("x\r\ny\rz\n"));
}

TEST(Bitmap, CloneIsIndependentCopy) {
    QImage src(7, 5, QImage::Format_ARGB32);
    src.fill(QColor(10, 20, 30, 128));
    src.setPixelColor(3, 2, QColor(200, 100, 50, 255));
    QImage copy = CloneBitmap(src);
    EXPECT_EQ(copy.size(), src.size());
    EXPECT_EQ(copy.format(), src.format());
    EXPECT_EQ(copy, src);
    src.setPixelColor(0, 0, Qt::white);
    EXPECT_NE(copy.pixelColor(0, 0), src.pixelColor(0, 0));
    EXPECT_TRUE(CloneBitmap(QImage()).isNull());
}

// XML 1.0 allows no control character but tab, line feed and carriage return, not even as a
// character reference, and neither U+FFFE nor U+FFFF: they are left out of texts and
// attributes, everything else stays, and a strict reader accepts the file.
TEST(XmlDocuments, CharactersXmlDoesNotAllowAreLeftOut) {
    // Builds every control character from 1 to 0x1f, then two non-ASCII letters, U+FFFE, U+FFFF,
    // and a character outside the BMP that is stored as a surrogate pair.
    QString all;
    for (ushort c = 1; c < 0x20; ++c) all += QChar(c);
    all += QStringLiteral("a\u00e9\u4e2d") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("\U0001F600z");
    // Of the control characters only tab, LF and CR are kept, in that order, and both
    // noncharacters are gone.
    const QString kept = QStringLiteral("\t\n\ra\u00e9\u4e2d\U0001F600z");

    pugi::xml_document doc;
    pugi::xml_node r = doc.append_child("tamsel_didav");
    AppendAttr(r, "password", all);
    AppendChild(r, "photoPostprocessingPassword", all);
    const QByteArray bytes = XmlDocumentBytes(doc);
    // Any character reference in the output, decimal or hex, must be 9, 10 or 13.
    const QRegularExpression reference(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
    for (auto m = reference.globalMatch(QString::fromUtf8(bytes)); m.hasNext();) {
        const auto hit = m.next();
        // Group 1 holds the x of a hex reference, so when it is empty base 10 is used.
        const uint c = hit.captured(2).toUInt(nullptr, hit.captured(1).isEmpty() ? 10 : 16);
        EXPECT_TRUE(c == 9 || c == 10 || c == 13) << hit.captured(0).toStdString();
    }

    pugi::xml_document back;
    ASSERT_TRUE(ParseXmlDocument(bytes, back));
    EXPECT_EQ(ElementText(back.document_element().child("photoPostprocessingPassword")), kept);
    EXPECT_EQ(AttrTextOr(back.document_element(), "password"), QStringLiteral("\t\n\ra\u00e9\u4e2d\U0001F600z"));

    // The strict reader of libxml2.
    const QString dir = test::testHome() + QStringLiteral("/xmlstrict");
    QDir().mkpath(dir);
    ASSERT_TRUE(SaveXmlDocument(dir + QStringLiteral("/settings.xml"), doc));
    // xmllint --noout exits with 0 only when the file parses; the 20-second wait keeps a hung
    // process from blocking the test.
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), dir + QStringLiteral("/settings.xml")});
    ASSERT_TRUE(lint.waitForFinished(20000)) << "xmllint did not run";
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData();
}
