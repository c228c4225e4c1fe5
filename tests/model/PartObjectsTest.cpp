/*
 * Checks how each layout part object is written to XML and read back: photo slots, QR codes,
 * captions and GIF captions, animation instructions and layers, touch actions, video clips and
 * simple email tokens. The helpers writeOne and writtenText write one object under a new, empty
 * "parent" element and take its first child. readBack parses a text, reads it with the given
 * reader, writes the result again and expects the same text. The tests pin attribute order, reader
 * defaults that differ from constructor defaults, clamps the writers apply to the object in place,
 * and the truncation of animation positions.
 */
#include "editor/model/AnimationLayers.h"
#include "editor/model/Captions.h"
#include "editor/model/PrintLayoutObjects.h"
#include "editor/model/SettingsItems.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Writes obj into a fresh parent and returns the element it appended.
template <class T>
pugi::xml_node writeOne(pugi::xml_document& doc, T& obj) {
    // The parent is new and empty, so its first child after WriteXml is the object's own element;
    // the returned node lives only as long as doc.
    pugi::xml_node parent = doc.append_child("parent");
    obj.WriteXml(parent);
    return parent.first_child();
}

// Collects names in document order, so comparing the list checks both which attributes were
// written and their order.
QStringList attrNames(const pugi::xml_node& e) {
    QStringList out;
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) out << QString::fromLatin1(a.name());
    return out;
}

}  // namespace

// ---- photo slots --------------------------------------------------------------------------

TEST(PhotoSlot, ElementTextNamesNumberOrImage) {
    // Each case gives the element, then the number, name and suffix the reader should produce from
    // it.
    struct Case {
        const char* xml;
        int number;
        const char* name;
        const char* suffix;
    } cases[] = {
        {"<photo>3</photo>", 3, "", ""},
        {"<photo suffix=\"_b\">logo.PNG</photo>", 0, "logo.PNG", "_b"},
        {"<photo suffix=\"_b\">logo.jpeg</photo>", 0, "", ""},
        {"<photo>x.jpg</photo>", 0, "x.jpg", ""},
        {"<photo></photo>", 0, "", ""},
        {"<photo>12abc</photo>", 12, "", ""},
    };
    // Traces from the table: "3" gives number 3; "12abc" gives 12 from its leading digits;
    // "logo.PNG" and "x.jpg" become names; "logo.jpeg" gives neither a name nor its suffix; an
    // empty element gives all empty.
    for (const Case& c : cases) {
        auto doc = test::parseXml(c.xml);
        CPhoto p = ReadXmlPhoto(doc.document_element());
        EXPECT_EQ(p.number, c.number) << c.xml;
        EXPECT_EQ(p.name, QString::fromLatin1(c.name)) << c.xml;
        EXPECT_EQ(p.suffix, QString::fromLatin1(c.suffix)) << c.xml;
    }
}

// Only "1" and "true" in any letter case switch a flag on; "yes" and "0" leave it off.
TEST(PhotoSlot, FlagsAndReaderDefaults) {
    struct Case {
        const char* value;
        bool expected;
    } cases[] = {{"1", true}, {"true", true}, {"TRUE", true}, {"True", true}, {"yes", false}, {"0", false}};
    for (const Case& c : cases) {
        // Every case sets all six flag attributes to the same text, so each flag is checked
        // against the same rule.
        QByteArray xml = "<photo";
        for (const char* f : {"colorize", "blur", "motionBlur", "mirror", "original", "crop"})
            xml += QByteArray(" ") + f + "=\"" + c.value + "\"";
        xml += ">1</photo>";
        auto doc = test::parseXml(xml);
        CPhoto p = ReadXmlPhoto(doc.document_element());
        EXPECT_EQ(p.colorize, c.expected) << c.value;
        EXPECT_EQ(p.blur, c.expected) << c.value;
        EXPECT_EQ(p.motionBlur, c.expected) << c.value;
        EXPECT_EQ(p.mirror, c.expected) << c.value;
        EXPECT_EQ(p.original, c.expected) << c.value;
        EXPECT_EQ(p.crop, c.expected) << c.value;
    }
    // An element with no attributes: blend mode normal, colour black (not the constructor's
    // white), the other constructor defaults.
    auto doc = test::parseXml("<photo>1</photo>");
    // The reader fills fields from the attributes or its own defaults, not from a
    // default-constructed CPhoto, so the two can disagree.
    CPhoto p = ReadXmlPhoto(doc.document_element());
    EXPECT_FALSE(p.colorize);
    EXPECT_EQ(p.blendMode, QStringLiteral("normal"));
    EXPECT_EQ(p.red, 0);
    EXPECT_EQ(p.green, 0);
    EXPECT_EQ(p.blue, 0);
    EXPECT_EQ(p.colorAlpha, 1.0);
    EXPECT_EQ(p.saturation, 1.0);
    EXPECT_EQ(p.blurRadius, 10.0);
    EXPECT_EQ(p.motionBlurRadius, 20.0);
    EXPECT_EQ(p.cropW, 100);
    // The constructor's red is 1.0 while the reader gives 0, so a read photo without colour
    // attributes never equals CPhoto().
    EXPECT_EQ(CPhoto().red, 1.0);
}

// Sets a mix of fields, including a large x, to check the attribute order and what survives one
// write and read.
TEST(PhotoSlot, WriteOrderAndRoundTrip) {
    CPhoto p;
    p.name = QStringLiteral("logo.png");
    p.suffix = QStringLiteral("_x");
    p.x = 1234567;
    p.angle = -12.5;
    p.filter = 3;
    p.colorize = true;
    p.blendMode = QStringLiteral("hard light");
    pugi::xml_document doc;
    pugi::xml_node e = writeOne(doc, p);
    EXPECT_STREQ(e.name(), "photo");
    EXPECT_EQ(ElementText(e), QStringLiteral("logo.png"));
    EXPECT_EQ(attrNames(e), (QStringList{"suffix",
                                         "x",
                                         "y",
                                         "w",
                                         "h",
                                         "angle",
                                         "saturation",
                                         "contrast",
                                         "vibrance",
                                         "alpha",
                                         "blendMode",
                                         "colorize",
                                         "red",
                                         "green",
                                         "blue",
                                         "blur",
                                         "blurRadius",
                                         "motionBlur",
                                         "motionBlurRadius",
                                         "motionBlurAngle",
                                         "mirror",
                                         "filter",
                                         "original",
                                         "crop",
                                         "cropX",
                                         "cropY",
                                         "cropW",
                                         "cropH"}));
    // Numbers are written with six significant digits: 1234567 is rounded at the sixth digit to
    // 1.23457e+06.
    EXPECT_STREQ(e.attribute("x").value(), "1.23457e+06");
    EXPECT_STREQ(e.attribute("colorize").value(), "1");
    // Takes the rounded value the file now holds, so the equality below checks every other field
    // exactly.
    p.x = 1.23457e+06;
    EXPECT_EQ(ReadXmlPhoto(e), p);

    // No suffix without a name; reading gives an empty suffix.
    CPhoto numbered;
    // A numbered slot writes its number as the element text and no suffix attribute, so the suffix
    // set here does not reach the file.
    numbered.number = 4;
    numbered.suffix = QStringLiteral("_lost");
    pugi::xml_document doc2;
    pugi::xml_node e2 = writeOne(doc2, numbered);
    EXPECT_FALSE(e2.attribute("suffix"));
    EXPECT_EQ(ElementText(e2), QStringLiteral("4"));
    EXPECT_TRUE(ReadXmlPhoto(e2).suffix.isEmpty());
}

// Each lambda changes one field away from its default; blue is set to 0 because the constructor's
// colour is white.
TEST(PhotoSlot, DifferenceCoversEveryField) {
    std::vector<std::function<void(CPhoto&)>> changes = {
        [](CPhoto& p) { p.x = 1; },
        [](CPhoto& p) { p.angle = 1; },
        [](CPhoto& p) { p.number = 1; },
        [](CPhoto& p) { p.name = "a"; },
        [](CPhoto& p) { p.suffix = "a"; },
        [](CPhoto& p) { p.vibrance = 2; },
        [](CPhoto& p) { p.blendMode = "x"; },
        [](CPhoto& p) { p.colorize = true; },
        [](CPhoto& p) { p.blue = 0; },
        [](CPhoto& p) { p.colorAlpha = 0.5; },
        [](CPhoto& p) { p.motionBlurRadius = 1; },
        [](CPhoto& p) { p.filter = 2; },
        [](CPhoto& p) { p.cropH = 5; },
        [](CPhoto& p) { p.original = true; },
    };
    // Fresh objects each round, so the only difference between a and b is the one change;
    // c.Copy(b) must then carry that field.
    for (size_t i = 0; i < changes.size(); ++i) {
        CPhoto a, b;
        changes[i](b);
        EXPECT_TRUE(a.IsDifferent(b)) << i;
        CPhoto c;
        c.Copy(b);
        EXPECT_FALSE(c.IsDifferent(b)) << i;
    }
}

// ---- QR codes -----------------------------------------------------------------------------

TEST(QRCode, AlwaysSquareAtLeast25) {
    // Cases give w, h and the side expected after writing: 10x40 gives 25, 60x30 gives 60, 25x99
    // gives 25, 0x0 gives 25. The side follows w raised to at least 25, whatever h holds.
    struct Case {
        double w, h, side;
    } cases[] = {{10, 40, 25}, {60, 30, 60}, {25, 99, 25}, {0, 0, 25}};
    for (const Case& c : cases) {
        CQRCode q;
        q.w = c.w;
        q.h = c.h;
        q.text = QStringLiteral("https://a/b?c=d&e");
        pugi::xml_document doc;
        pugi::xml_node e = writeOne(doc, q);
        // The writer squares the object in place, not just the attributes it writes.
        EXPECT_EQ(q.w, c.side);
        EXPECT_EQ(q.h, c.side);
        EXPECT_EQ(attrNames(e), (QStringList{"x", "y", "w", "h", "angle"}));
        EXPECT_EQ(ReadXmlQRCode(e), q);
    }
    // The reader squares too: w 60 with h 10 reads as 60 by 60, and the text comes from the
    // element content.
    auto doc = test::parseXml("<QR_code w=\"60\" h=\"10\">t</QR_code>");
    CQRCode r = ReadXmlQRCode(doc.document_element());
    EXPECT_EQ(r.w, 60);
    EXPECT_EQ(r.h, 60);
    EXPECT_EQ(r.text, QStringLiteral("t"));
}

// ---- captions ------------------------------------------------------------------------------

TEST(Caption, ReaderStartsFromEmptyCaption) {
    // Only the text is given, so every other field shows the reader's starting values.
    auto doc = test::parseXml("<caption>Hello</caption>");
    CCaption c = ReadXmlCaption(doc.document_element());
    EXPECT_EQ(c.text, QStringLiteral("Hello"));
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.size, 0);
    EXPECT_EQ(c.pointSize, 0);
    EXPECT_TRUE(c.fontName.isEmpty());
    // Alignment and alpha are the only non-empty starting values: "left" and 1.0.
    EXPECT_EQ(c.alignment, QStringLiteral("left"));
    EXPECT_EQ(c.red, 0);
    EXPECT_EQ(c.alpha, 1.0);
}

// The writer clamps colour and alpha into 0..1 on the object itself: alpha 1.7 becomes 1 and red
// -0.5 becomes 0. Position x -5 is left as it is.
TEST(Caption, WriterClampsAndRoundTrips) {
    CCaption c;
    c.text = QStringLiteral("Line");
    c.x = -5;
    c.alpha = 1.7;
    c.red = -0.5;
    c.angle = 12.25;
    c.alignment = QStringLiteral("center");
    pugi::xml_document doc;
    pugi::xml_node e = writeOne(doc, c);
    EXPECT_EQ(c.alpha, 1);
    EXPECT_EQ(c.red, 0);
    EXPECT_EQ(attrNames(e), (QStringList{"x", "y", "size", "pointSize", "fontName", "angle", "alignment", "red",
                                         "green", "blue", "alpha"}));
    // The read caption is compared with c after c was clamped by the write.
    EXPECT_TRUE(ReadXmlCaption(e).IsEqual(c));
}

// In these cases body reads as true only when neither intro nor outro reads as 1, whatever the
// body attribute says; "true" sets no flag here.
TEST(GifCaption, SectionFlags) {
    struct Case {
        const char* attrs;
        bool intro, body, outro;
    } cases[] = {
        {"intro=\"0\" body=\"0\" outro=\"0\"", false, true, false},
        {"intro=\"1\" body=\"0\"", true, false, false},
        {"intro=\"true\"", false, true, false},
        {"outro=\"1\"", false, false, true},
        {"", false, true, false},
    };
    for (const Case& c : cases) {
        auto doc = test::parseXml(QByteArray("<caption ") + c.attrs + ">x</caption>");
        CGifCaption g = ReadXmlGifCaption(doc.document_element());
        EXPECT_EQ(g.intro, c.intro) << c.attrs;
        EXPECT_EQ(g.body, c.body) << c.attrs;
        EXPECT_EQ(g.outro, c.outro) << c.attrs;
    }
    // Written with outro on and body off, so the three flags are checked for order and for
    // surviving a read.
    CGifCaption w;
    w.outro = true;
    w.body = false;
    pugi::xml_document doc;
    pugi::xml_node e = writeOne(doc, w);
    // mid(11) skips the eleven caption attributes, x through alpha, which a GIF caption writes
    // first; its flags follow them.
    EXPECT_EQ(attrNames(e).mid(11), (QStringList{"intro", "body", "outro"}));
    // operator== is used because it compares the flags, which IsEqual through the base does not.
    EXPECT_TRUE(ReadXmlGifCaption(e) == w);
}

TEST(GifCaption, VirtualCopyAndCompareIgnoreFlags) {
    CGifCaption a;
    a.intro = true;
    CGifCaption b;
    // Plain assignment copies the flags along with the caption fields.
    b = a;
    EXPECT_TRUE(b.intro);
    CGifCaption c;
    CCaption& asCaption = c;
    // Copy called through a CCaption reference copies only the caption part.
    asCaption.Copy(a);
    EXPECT_FALSE(c.intro);  // the virtual copy leaves the flags

    CGifCaption d = a;
    d.outro = true;
    // == sees the outro change, while IsEqual on the base reference below ignores it.
    EXPECT_FALSE(d == a);
    const CCaption& da = d;
    EXPECT_TRUE(da.IsEqual(a));
}

// ---- animations ---------------------------------------------------------------------------

TEST(Animation, RoundTripTruncatesPositions) {
    // Positions are written as whole numbers truncated toward zero: 10.7 becomes 10 and -3.9
    // becomes -3.
    CAnimationInstruction a;
    a.position = true;
    a.startX = 10.7;
    a.startY = -3.9;
    a.zoom = true;
    a.endZoomX = 2;
    a.easing = QStringLiteral("linear");
    pugi::xml_document doc;
    pugi::xml_node e = writeOne(doc, a);
    EXPECT_STREQ(e.name(), "animation");
    CAnimationInstruction back = ReadXmlAnimation(e);
    EXPECT_EQ(back.startX, 10);
    EXPECT_EQ(back.startY, -3);
    // Puts back the fractions lost in the file so IsEqual checks every other field.
    back.startX = a.startX;
    back.startY = a.startY;
    EXPECT_TRUE(back.IsEqual(a));
    // Pins both ends of the attribute order: startTime first, easing last.
    EXPECT_EQ(attrNames(e).first(), QStringLiteral("startTime"));
    EXPECT_EQ(attrNames(e).last(), QStringLiteral("easing"));
}

TEST(Animation, ReaderDefaults) {
    // "true" for opacity leaves the flag off, and the missing endTime reads as 0.
    auto doc = test::parseXml("<animation startTime=\"1\" opacity=\"true\"/>");
    CAnimationInstruction a = ReadXmlAnimation(doc.document_element());
    EXPECT_EQ(a.endTime, 0);  // not the constructor's 5
    EXPECT_FALSE(a.opacity);  // only 1 sets a flag
    EXPECT_FALSE(a.zoom);
    EXPECT_EQ(a.startZoomX, 1.0);
    EXPECT_EQ(a.endZoomY, 1.0);
    EXPECT_EQ(a.easing, QStringLiteral("easeInEaseOut"));
}

// Descriptions join the active parts with ", " starting from "Animate ". A position whose start
// equals its end prints one pair. Positions print truncated: -7.9 shows as -7. Angles use six
// significant digits: 1e7 shows as 1e+07.
TEST(Animation, Descriptions) {
    CAnimationInstruction none;
    EXPECT_EQ(none.GetDescription(), QStringLiteral("No animation defined"));
    CAnimationInstruction a;
    a.opacity = true;
    a.startOpacity = 0;
    a.endOpacity = 1;
    a.zoom = true;
    a.endZoomX = a.endZoomY = 2;
    EXPECT_EQ(a.GetDescription(), QStringLiteral("Animate opacity: 0 -> 1, zoom: (1,1) -> (2,2)"));
    CAnimationInstruction p;
    p.position = true;
    p.startX = p.endX = 1;
    p.startY = p.endY = 2;
    EXPECT_EQ(p.GetDescription(), QStringLiteral("Animate position: (1,2)"));
    CAnimationInstruction r;
    r.rotation = true;
    r.position = true;
    r.endX = -7.9;
    r.startAngle = 0.5;
    r.endAngle = 1e7;  // huge values stay printable
    EXPECT_EQ(r.GetDescription(), QStringLiteral("Animate position: (0,0) -> (-7,0), rotation: 0.5 -> 1e+07"));
}

// The form depends on the layer: a non-zero photo writes the processed-photo flag, photo 0 with a
// filename writes the filename, and photo 0 without one writes the text attributes. blendMode
// comes first in every form.
TEST(AnimationLayer, WriteFormsByKind) {
    CAnimationLayer session;
    session.photo = 2;
    pugi::xml_document d1;
    EXPECT_EQ(attrNames(writeOne(d1, session)), (QStringList{"blendMode", "photo", "useProcessedPhoto"}));

    // A filename layer writes no useProcessedPhoto, so reading it gives false.
    CAnimationLayer fixed;
    fixed.photo = 0;
    fixed.filename = QStringLiteral("frame.png");
    pugi::xml_document d2;
    pugi::xml_node e2 = writeOne(d2, fixed);
    EXPECT_EQ(attrNames(e2), (QStringList{"blendMode", "photo", "filename"}));
    CAnimationLayer fixedBack = ReadXmlAnimationLayer(e2);
    EXPECT_FALSE(fixedBack.useProcessedPhoto);
    EXPECT_EQ(fixedBack.filename, QStringLiteral("frame.png"));

    // A text layer writes its colour and alpha; alpha 1.5 is clamped in the object and in the
    // attribute to 1.
    CAnimationLayer text;
    text.photo = 0;
    text.alpha = 1.5;
    pugi::xml_document d3;
    pugi::xml_node e3 = writeOne(d3, text);
    EXPECT_EQ(attrNames(e3), (QStringList{"blendMode", "text", "fontName", "alignment", "pointSize", "red", "green",
                                          "blue", "alpha"}));
    EXPECT_EQ(text.alpha, 1);
    EXPECT_STREQ(e3.attribute("alpha").value(), "1");

    pugi::xml_document d4;
    // The text fields of a photo layer are not written, so reading gives empty or zero values;
    // useProcessedPhoto comes back true because the written value is read back.
    CAnimationLayer sessionBack = ReadXmlAnimationLayer(writeOne(d4, session));
    EXPECT_TRUE(sessionBack.filename.isEmpty());
    EXPECT_EQ(sessionBack.pointSize, 0);
    EXPECT_TRUE(sessionBack.fontName.isEmpty());
    EXPECT_EQ(sessionBack.red, 0);
    EXPECT_TRUE(sessionBack.useProcessedPhoto);
}

TEST(AnimationLayer, ReaderRules) {
    // "true" does not set useProcessedPhoto, a missing blendMode stays empty, and of the three
    // children of animations only the two animation elements are read.
    auto doc = test::parseXml(
        "<animationLayer photo=\"1\" useProcessedPhoto=\"true\"><animations>"
        "<animation startTime=\"1\"/><other/><animation startTime=\"2\"/></animations></animationLayer>");
    CAnimationLayer l = ReadXmlAnimationLayer(doc.document_element());
    EXPECT_FALSE(l.useProcessedPhoto);
    EXPECT_TRUE(l.blendMode.isEmpty());  // no default put in
    ASSERT_EQ(l.animations.size(), 2);
    EXPECT_EQ(l.animations[1].startTime, 2);
}

// IsEqual compares the animation lists by length and by content, down to a single easing text.
TEST(AnimationLayer, EqualityIncludesAnimations) {
    CAnimationLayer a, b;
    a.animations.append(CAnimationInstruction());
    EXPECT_FALSE(a.IsEqual(b));
    b.animations.append(CAnimationInstruction());
    EXPECT_TRUE(a.IsEqual(b));
    b.animations[0].easing = QStringLiteral("linear");
    EXPECT_TRUE(a.IsDifferent(b));
    CAnimationLayer c(a);
    EXPECT_TRUE(c.IsEqual(a));
    c.blendMode = QStringLiteral("screen");
    EXPECT_FALSE(c.IsEqual(a));
}

// Sorting orders by start time, then end time: (2,5), (0,3), (2,4) become (0,3), (2,4), (2,5).
TEST(AnimationLayer, SortIsStable) {
    auto anim = [](double s, double e, bool opacity = false) {
        CAnimationInstruction a;
        a.startTime = s;
        a.endTime = e;
        a.opacity = opacity;
        return a;
    };
    CAnimationLayer l;
    l.animations = {anim(2, 5), anim(0, 3), anim(2, 4)};
    l.SortAnimations();
    ASSERT_EQ(l.animations.size(), 3);
    EXPECT_EQ(l.animations[0].startTime, 0);
    EXPECT_EQ(l.animations[1].endTime, 4);
    EXPECT_EQ(l.animations[2].endTime, 5);

    // Equal times: by description; complete ties keep their order.
    CAnimationInstruction t1 = anim(1, 2), t2 = anim(1, 2), described = anim(1, 2, true);
    // The three have equal times; t1 and t2 also share a description and differ only in easing,
    // which shows whether their order was kept.
    t1.easing = QStringLiteral("first");
    t2.easing = QStringLiteral("second");
    l.animations = {described, t1, t2};
    l.SortAnimations();
    EXPECT_TRUE(l.animations[0].opacity);  // "Animate ..." < "No animation defined"
    EXPECT_EQ(l.animations[1].easing, QStringLiteral("first"));
    EXPECT_EQ(l.animations[2].easing, QStringLiteral("second"));
}

// ---- every layout object's file form ---------------------------------------------------------

namespace {

// The element an object writes, as text.
template <class T>
std::string writtenText(T& obj) {
    // The parent gives WriteXml a node to append into; printing only its first child yields the
    // object's element alone.
    pugi::xml_document doc;
    pugi::xml_node parent = doc.append_child("parent");
    obj.WriteXml(parent);
    std::ostringstream out;
    // format_raw with no indent prints with no whitespace between nodes, so the text can be
    // compared byte for byte with the expected strings.
    parent.first_child().print(out, "", pugi::format_raw);
    return out.str();
}

// Reads the text back with read and writes it again: the same text.
template <class T, class Read>
T readBack(const std::string& text, Read read) {
    // A text that fails to parse is reported, but the read and rewrite still run on the empty
    // document.
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(text.c_str()));
    // Writing the read object again must give the same text, which fails if the reader drops any
    // attribute the writer emits.
    T back = read(doc.document_element());
    EXPECT_EQ(writtenText(back), text);
    return back;
}

// startX 12.9, startY -3.7 and endY 300.2 show truncation in the file; the other fractions are
// short binary fractions, so they print exactly.
CAnimationInstruction sampleAnimation() {
    CAnimationInstruction a;
    a.startTime = 0.25;
    a.endTime = 7.5;
    a.opacity = true;
    a.startOpacity = 0.125;
    a.endOpacity = 0.75;
    a.position = true;
    a.startX = 12.9;
    a.startY = -3.7;
    a.endX = 400;
    a.endY = 300.2;
    a.rotation = true;
    a.startAngle = -45;
    a.endAngle = 90.5;
    a.zoom = true;
    a.startZoomX = 0.5;
    a.startZoomY = 0.625;
    a.endZoomX = 2;
    a.endZoomY = 3.25;
    a.easing = QStringLiteral("linear");
    return a;
}

}  // namespace

// Photo colour channels are written as set, 1.5 and -0.5 included, unlike caption colours.
TEST(LayoutObjectFiles, PhotoSlots) {
    CPhoto p;
    // The name goes into the element content, where & is escaped and double quotes are left as
    // they are.
    p.name = QStringLiteral("frame \"a\" & b.png");
    p.suffix = QStringLiteral("_{W50%}");
    p.x = 100.5;
    p.y = -20;
    p.w = 640;
    p.h = 480.25;
    p.angle = 12.5;
    p.saturation = 0.5;
    p.contrast = 1.25;
    p.vibrance = 0.75;
    p.alpha = 0.875;
    p.blendMode = QStringLiteral("multiply");
    p.colorize = true;
    p.red = 0.25;
    p.green = 1.5;
    p.blue = -0.5;
    p.colorAlpha = 0.5;
    p.blur = true;
    p.blurRadius = 3.5;
    p.motionBlur = true;
    p.motionBlurRadius = 7;
    p.motionBlurAngle = 33.3;
    p.mirror = true;
    p.filter = 4;
    p.original = true;
    p.crop = true;
    p.cropX = 5;
    p.cropY = 6.5;
    p.cropW = 80;
    p.cropH = 70.125;
    const std::string named =
        "<photo suffix=\"_{W50%}\" x=\"100.5\" y=\"-20\" w=\"640\" h=\"480.25\" angle=\"12.5\" saturation=\"0.5\" "
        "contrast=\"1.25\" vibrance=\"0.75\" alpha=\"0.875\" blendMode=\"multiply\" colorize=\"1\" red=\"0.25\" "
        "green=\"1.5\" blue=\"-0.5\" blur=\"1\" blurRadius=\"3.5\" motionBlur=\"1\" motionBlurRadius=\"7\" "
        "motionBlurAngle=\"33.3\" mirror=\"1\" filter=\"4\" original=\"1\" crop=\"1\" cropX=\"5\" cropY=\"6.5\" "
        "cropW=\"80\" cropH=\"70.125\">frame \"a\" &amp; b.png</photo>";
    // The expected text also fixes the order of all 28 attributes.
    EXPECT_EQ(writtenText(p), named);
    CPhoto want = p;
    want.colorAlpha = 1.0;  // not stored
    EXPECT_EQ(readBack<CPhoto>(named, ReadXmlPhoto), want);

    // A numbered slot with a blend mode and a negative filter; the suffix again does not reach the
    // file.
    CPhoto numbered;
    numbered.number = 3;
    numbered.suffix = QStringLiteral("_lost");
    numbered.blendMode = QStringLiteral("screen");
    numbered.filter = -2;
    const std::string number =
        "<photo x=\"0\" y=\"0\" w=\"0\" h=\"0\" angle=\"0\" saturation=\"1\" contrast=\"1\" vibrance=\"1\" alpha=\"1\" "
        "blendMode=\"screen\" colorize=\"0\" red=\"1\" green=\"1\" blue=\"1\" blur=\"0\" blurRadius=\"10\" "
        "motionBlur=\"0\" motionBlurRadius=\"20\" motionBlurAngle=\"0\" mirror=\"0\" filter=\"-2\" original=\"0\" "
        "crop=\"0\" cropX=\"0\" cropY=\"0\" cropW=\"100\" cropH=\"100\">3</photo>";
    // The constructor's white shows as red, green and blue 1, and the element text is the number.
    EXPECT_EQ(writtenText(numbered), number);
    CPhoto wantNumbered = numbered;
    // Only the suffix is lost; colour 1 comes back because the file holds it.
    wantNumbered.suffix.clear();
    wantNumbered.red = wantNumbered.green = wantNumbered.blue = 1.0;
    EXPECT_EQ(readBack<CPhoto>(number, ReadXmlPhoto), wantNumbered);
}

TEST(LayoutObjectFiles, QRCodes) {
    // h 99 is replaced by w because w 30 is already at least 25; the text gets &, < and > escaped.
    CQRCode q;
    q.text = QStringLiteral("https://example.test/?a=1&b=<2>");
    q.x = 10.5;
    q.y = 20;
    q.w = 30;
    q.h = 99;
    q.angle = -7.25;
    const std::string golden =
        "<QR_code x=\"10.5\" y=\"20\" w=\"30\" h=\"30\" "
        "angle=\"-7.25\">https://example.test/?a=1&amp;b=&lt;2&gt;</QR_code>";
    EXPECT_EQ(writtenText(q), golden);
    EXPECT_EQ(readBack<CQRCode>(golden, ReadXmlQRCode), q);
}

TEST(LayoutObjectFiles, Captions) {
    CCaption c;
    // The é is written as two UTF-8 bytes, C3 A9; < > & are escaped in the content and double
    // quotes are not.
    c.text = QStringLiteral("Caf\u00e9 <night> & \"day\"");
    c.x = -12;
    c.y = 345;
    c.size = 44;
    c.pointSize = 36;
    c.fontName = QStringLiteral("Noto Serif");
    c.angle = 15.5;
    c.alignment = QStringLiteral("center");
    c.red = 0.25;
    c.green = 1.75;
    c.blue = -1;
    c.alpha = 0.5;
    // green 1.75 is written as 1 and blue -1 as 0, the clamp into 0..1; x -12 is kept.
    const std::string golden =
        "<caption x=\"-12\" y=\"345\" size=\"44\" pointSize=\"36\" fontName=\"Noto Serif\" angle=\"15.5\" "
        "alignment=\"center\" red=\"0.25\" green=\"1\" blue=\"0\" alpha=\"0.5\">Caf\xC3\xA9"
        " &lt;night&gt; &amp; \"day\"</caption>";
    EXPECT_EQ(writtenText(c), golden);
    EXPECT_EQ(c.green, 1.0);  // clamped in place
    EXPECT_EQ(readBack<CCaption>(golden, ReadXmlCaption), c);

    CGifCaption g;
    // Assigning through the base type copies the caption fields into g and leaves its flags to be
    // set below.
    static_cast<CCaption&>(g) = c;
    g.intro = true;
    g.body = false;
    g.outro = true;
    const std::string gif =
        "<caption x=\"-12\" y=\"345\" size=\"44\" pointSize=\"36\" fontName=\"Noto Serif\" angle=\"15.5\" "
        "alignment=\"center\" red=\"0.25\" green=\"1\" blue=\"0\" alpha=\"0.5\" intro=\"1\" body=\"0\" "
        "outro=\"1\">Caf\xC3\xA9"
        " &lt;night&gt; &amp; \"day\"</caption>";
    EXPECT_EQ(writtenText(g), gif);
    EXPECT_EQ(readBack<CGifCaption>(gif, ReadXmlGifCaption), g);
}

TEST(LayoutObjectFiles, AnimationsAndLayers) {
    // The file holds 12, -3 and 300 for the three fractional positions.
    CAnimationInstruction a = sampleAnimation();
    const std::string animation =
        "<animation startTime=\"0.25\" endTime=\"7.5\" opacity=\"1\" startOpacity=\"0.125\" endOpacity=\"0.75\" "
        "position=\"1\" startX=\"12\" startY=\"-3\" endX=\"400\" endY=\"300\" rotation=\"1\" startAngle=\"-45\" "
        "endAngle=\"90.5\" zoom=\"1\" startZoomX=\"0.5\" startZoomY=\"0.625\" endZoomX=\"2\" endZoomY=\"3.25\" "
        "easing=\"linear\"/>";
    EXPECT_EQ(writtenText(a), animation);
    CAnimationInstruction wantAnimation = a;
    wantAnimation.startX = 12;
    wantAnimation.startY = -3;
    wantAnimation.endY = 300;
    EXPECT_EQ(readBack<CAnimationInstruction>(animation, ReadXmlAnimation), wantAnimation);
    // An animation's switches are on when they read as the number 1.
    auto flags = test::parseXml(R"(<animation opacity="01" position=" 1" rotation="true" zoom="2" startX="7.9"/>)");
    // "01" and " 1" read as the number 1 and switch flags on; "true" and "2" do not. startX 7.9 is
    // truncated to 7 on reading too.
    const CAnimationInstruction read = ReadXmlAnimation(flags.document_element());
    EXPECT_EQ(std::vector<bool>({read.opacity, read.position, read.rotation, read.zoom}),
              std::vector<bool>({true, true, false, false}));
    EXPECT_EQ(read.startX, 7);

    // The session layer's text is not written because photo is non-zero. Animations sit inside an
    // animations element, and a default one writes endTime 5 and easeInEaseOut.
    CAnimationLayer session;
    session.photo = 2;
    session.useProcessedPhoto = false;
    session.blendMode = QStringLiteral("overlay");
    // Set only to show that a photo layer leaves its text out of the file.
    session.text = QStringLiteral("not written");
    session.animations = {wantAnimation, CAnimationInstruction()};
    const std::string sessionText =
        "<animationLayer blendMode=\"overlay\" photo=\"2\" useProcessedPhoto=\"0\"><animations><animation "
        "startTime=\"0.25\" endTime=\"7.5\" opacity=\"1\" startOpacity=\"0.125\" endOpacity=\"0.75\" position=\"1\" "
        "startX=\"12\" startY=\"-3\" endX=\"400\" endY=\"300\" rotation=\"1\" startAngle=\"-45\" endAngle=\"90.5\" "
        "zoom=\"1\" startZoomX=\"0.5\" startZoomY=\"0.625\" endZoomX=\"2\" endZoomY=\"3.25\" "
        "easing=\"linear\"/><animation startTime=\"0\" endTime=\"5\" opacity=\"0\" startOpacity=\"1\" endOpacity=\"1\" "
        "position=\"0\" startX=\"0\" startY=\"0\" endX=\"0\" endY=\"0\" rotation=\"0\" startAngle=\"0\" endAngle=\"0\" "
        "zoom=\"0\" startZoomX=\"1\" startZoomY=\"1\" endZoomX=\"1\" endZoomY=\"1\" "
        "easing=\"easeInEaseOut\"/></animations></animationLayer>";
    EXPECT_EQ(writtenText(session), sessionText);
    CAnimationLayer back = readBack<CAnimationLayer>(sessionText, ReadXmlAnimationLayer);
    EXPECT_EQ(back.photo, 2);
    EXPECT_EQ(back.blendMode, QStringLiteral("overlay"));
    EXPECT_EQ(back.animations, session.animations);

    // A filename layer with no animations still writes an empty animations element; & in the
    // filename is escaped.
    CAnimationLayer fixed;
    fixed.photo = 0;
    fixed.filename = QStringLiteral("overlay & frame.png");
    fixed.blendMode = QStringLiteral("normal");
    const std::string fixedText =
        "<animationLayer blendMode=\"normal\" photo=\"0\" filename=\"overlay &amp; "
        "frame.png\"><animations/></animationLayer>";
    EXPECT_EQ(writtenText(fixed), fixedText);
    EXPECT_EQ(readBack<CAnimationLayer>(fixedText, ReadXmlAnimationLayer).filename, fixed.filename);

    // In the attribute, < is escaped and > is not: "Hello &lt;you>". green -0.25 is written as 0
    // and blue 2 as 1.
    CAnimationLayer text;
    text.photo = 0;
    text.text = QStringLiteral("Hello <you>");
    text.pointSize = 48;
    text.fontName = QStringLiteral("DejaVu Sans");
    text.alignment = QStringLiteral("right");
    text.red = 0.5;
    text.green = -0.25;
    text.blue = 2;
    text.alpha = 0.75;
    text.blendMode = QStringLiteral("screen");
    text.animations = {wantAnimation};
    const std::string textText =
        "<animationLayer blendMode=\"screen\" text=\"Hello &lt;you>\" fontName=\"DejaVu Sans\" alignment=\"right\" "
        "pointSize=\"48\" red=\"0.5\" green=\"0\" blue=\"1\" alpha=\"0.75\"><animations><animation startTime=\"0.25\" "
        "endTime=\"7.5\" opacity=\"1\" startOpacity=\"0.125\" endOpacity=\"0.75\" position=\"1\" startX=\"12\" "
        "startY=\"-3\" endX=\"400\" endY=\"300\" rotation=\"1\" startAngle=\"-45\" endAngle=\"90.5\" zoom=\"1\" "
        "startZoomX=\"0.5\" startZoomY=\"0.625\" endZoomX=\"2\" endZoomY=\"3.25\" "
        "easing=\"linear\"/></animations></animationLayer>";
    EXPECT_EQ(writtenText(text), textText);
    CAnimationLayer wantText = text;
    wantText.useProcessedPhoto = false;  // not stored for a text layer
    EXPECT_EQ(readBack<CAnimationLayer>(textText, ReadXmlAnimationLayer), wantText);
}

// ---- touch actions, clips, tokens -----------------------------------------------------------

TEST(TouchAction, LegacyNamesAndMissingAttributes) {
    // Only the three listed names lose their "Local" ending; "EmailLocal" and "TextLocalX" stay as
    // written. A missing w reads as 0 in the rect.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"galleryGifTextLocal", "galleryGifText"},
                 {"videoShareTextLocal", "videoShareText"},
                 {"stillsShareEmailLocal", "stillsShareEmail"},
                 {"EmailLocal", "EmailLocal"},
                 {"TextLocalX", "TextLocalX"},
                 {"gifShareText", "gifShareText"}};
    for (const Case& c : cases) {
        auto doc = test::parseXml(QByteArray("<action x=\"1\" y=\"2\" h=\"4\">") + c.in + "</action>");
        CTouchscreenAction a = ReadXmlTouchscreenAction(doc.document_element());
        EXPECT_EQ(a.action, QString::fromLatin1(c.out)) << c.in;
        EXPECT_EQ(a.rect, CGRect(1, 2, 0, 4));
    }
    // The rect goes into x, y, w and h and the action into the element content; the fraction 1.5
    // survives.
    CTouchscreenAction w(CGRect(1.5, 2, 3, 4), QStringLiteral("gifShareEmail"));
    pugi::xml_document doc;
    pugi::xml_node e = writeOne(doc, w);
    EXPECT_EQ(attrNames(e), (QStringList{"x", "y", "w", "h"}));
    EXPECT_EQ(ReadXmlTouchscreenAction(e), w);
}

TEST(VideoClip, FlagsAndDefaults) {
    // Any non-zero integer switches a clip flag on, "2" and "-1" included; "yes" and an empty
    // value do not. The animation flags use a different rule.
    struct Case {
        const char* attrs;
        bool start, end;
    } cases[] = {{"startXform=\"1\"", true, false},
                 {"startXform=\"2\" endXform=\"0\"", true, false},
                 {"startXform=\"yes\" endXform=\"-1\"", false, true},
                 {"startXform=\"\"", false, false}};
    for (const Case& c : cases) {
        auto doc = test::parseXml(QByteArray("<clip ") + c.attrs + "/>");
        CVideoEditListItem v = ReadXmlVideoClip(doc.document_element());
        EXPECT_EQ(v.startXform, c.start) << c.attrs;
        EXPECT_EQ(v.endXform, c.end) << c.attrs;
    }
    // A bare clip reads as a default item, so the reader's defaults match the constructor's.
    auto doc = test::parseXml("<clip/>");
    EXPECT_EQ(ReadXmlVideoClip(doc.document_element()), CVideoEditListItem());

    // Fixes the order of all sixteen clip attributes and their round trip.
    CVideoEditListItem v;
    v.startTime = 0.5;
    v.endXform = true;
    v.endXformRotation = 90;
    pugi::xml_document w;
    pugi::xml_node e = writeOne(w, v);
    EXPECT_EQ(attrNames(e),
              (QStringList{"startTime", "endTime", "startSpeed", "endSpeed", "startXform", "startXformX", "startXformY",
                           "startXformSX", "startXformSY", "startXformRotation", "endXform", "endXformX", "endXformY",
                           "endXformSX", "endXformSY", "endXformRotation"}));
    EXPECT_EQ(ReadXmlVideoClip(e), v);
}

TEST(SimpleEmailToken, ElementForm) {
    // The token and value go into attributes, and the HTML fragment into the element content with
    // its quotes and < escaped.
    CSimpleEmailToken t(QStringLiteral("{{logo}}"), QStringLiteral("https://a?b=1&c=2"),
                        QStringLiteral("<img src=\"{{logo}}\">"));
    pugi::xml_document doc;
    pugi::xml_node e = writeOne(doc, t);
    EXPECT_EQ(attrNames(e), (QStringList{"token", "value"}));
    EXPECT_EQ(ReadXmlSimpleEmailToken(e), t);
    // An element without attributes gives an empty token and value; only the content is read.
    auto bare = test::parseXml("<text>frag</text>");
    EXPECT_EQ(ReadXmlSimpleEmailToken(bare.document_element()),
              CSimpleEmailToken(QString(), QString(), QStringLiteral("frag")));
}
