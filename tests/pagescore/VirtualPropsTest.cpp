// Virtual props without their editor: their names and size tags, the listing of a folder and the
// renames.
#include "editor/pagescore/VirtualProps.h"
#include "tests/pagescore/PropFiles.h"

#include <gtest/gtest.h>
#include <QDir>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

// GetPropBaseName drops the extension and a trailing "_{...}" size tag. A leading underscore
// without a brace stays, and a name with no extension gives an empty base.
TEST(VirtualProps, Names) {
    const std::pair<const char*, const char*> bases[] = {
        {"prop7.png", "prop7"},
        {"prop3Hat_{w60%h45%}.png", "prop3Hat"},
        {"prop1ReversedNormal_{w40%h60%}.png", "prop1ReversedNormal"},
        {"_x.png", "_x"},
        {"noextension", ""},
    };
    for (const auto& [name, base] : bases) EXPECT_EQ(GetPropBaseName(name), base) << name;

    struct Size {
        const char* name;
        int w, h;
    };
    // A missing dimension defaults to 50, and the tag is read in any letter case. A tag with no
    // base before it is ignored, and an oversized width is capped at 1000000.
    const Size sizes[] = {
        {"prop1.png", 50, 50},        {"prop3Hat_{w60%h45%}.png", 60, 45}, {"PROP2_{W7%H8%}.PNG", 7, 8},
        {"prop4_{h20%}.png", 50, 20}, {"{w10%h10%}.png", 50, 50},          {"prop5_{w99999999999%h1%}.png", 1000000, 1},
    };
    for (const Size& s : sizes) {
        EXPECT_EQ(PropSizeOf(s.name).w, s.w) << s.name;
        EXPECT_EQ(PropSizeOf(s.name).h, s.h) << s.name;
    }
    EXPECT_EQ(PropSizeTag(60, 45), "_{w60%h45%}.png");
    // PropNameWithSize replaces any tag already there and always writes a lowercase ".png"; a
    // height of 0 is kept as it is.
    EXPECT_EQ(PropNameWithSize("prop1.png", 60, 45), "prop1_{w60%h45%}.png");
    EXPECT_EQ(PropNameWithSize("prop1_{w1%h2%}.png", 5, 100), "prop1_{w5%h100%}.png");
    EXPECT_EQ(PropNameWithSize("prop1.PNG", 50, 0), "prop1_{w50%h0%}.png");

    // The partner inserts "Reversed" after "prop" and its digits, or removes it where present; a
    // bare "prop" gets "propReversed".
    const std::pair<const char*, const char*> partners[] = {
        {"prop1Normal", "prop1ReversedNormal"}, {"prop12Normal", "prop12ReversedNormal"},
        {"prop1ReversedNormal", "prop1Normal"}, {"prop12ReversedNormal", "prop12Normal"},
        {"prop3Hat", "prop3ReversedHat"},       {"prop", "propReversed"},
    };
    for (const auto& [base, partner] : partners) EXPECT_EQ(PropPartnerBase(base), partner) << base;
}

TEST(VirtualProps, PlacementOnThePortrait) {
    // The top lies h percent of the height above the eye line's offset: 1044 - 109 + 109*50/100 =
    // 989. Width falls as w rises: at 5 it is 218 * 100 / 5 = 4360.
    EXPECT_EQ(PropPlacement({400, 200}, 100, 50), QRect(641, 109 * 50 / 100 - 109 + 1044, 218, 109));
    EXPECT_EQ(PropPlacement({400, 200}, 5, 0).width(), 4360);
    EXPECT_EQ(PropPlacement({400, 200}, 5, 0).bottom() + 1, 1044);  // h 0: the bottom edge on the eye line
    EXPECT_EQ(PropPlacement({400, 200}, 50, 100).top(), 1044);      // h 100: the top edge on it
    EXPECT_EQ(PropPlacement({0, 0}, 50, 50).height(), 0);
}

class PropFolder : public PropFiles {};

// Only files named prop… ending in .png in either case are listed. The .jpg, "notaprop" and the
// folder named prop9.png are left out, and so are prop2ReversedHat and prop0ReversedNormal. Names
// sort without regard to case, and prop12 comes before prop1N.
TEST_F(PropFolder, ListsPropsInNameOrderWithTheirPartners) {
    for (const char* name : {"prop2Hat.png", "prop1Normal_{w40%h60%}.png", "prop1ReversedNormal_{w40%h60%}.png",
                             "prop2ReversedHat.png", "Prop3.PNG", "prop4.jpg", "notaprop.png",
                             "prop12ReversedNormal.png", "prop12Normal.png", "prop0ReversedNormal.png"})
        prop(name);
    QDir(tmp.path()).mkdir("prop9.png");
    EXPECT_EQ(names(ListProps(tmp.path())),
              QStringList({"prop12Normal.png", "prop12ReversedNormal.png", "prop1Normal_{w40%h60%}.png",
                           "prop1ReversedNormal_{w40%h60%}.png", "prop2Hat.png", "Prop3.PNG"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ListProps(tmp.filePath("missing")).isEmpty());
}

// Entries are {name, file} pairs. ResizeProp retags the entry's name and its partner's, but not
// prop1NormalBig, whose base differs.
TEST_F(PropFolder, ResizingGivesPartnersTheSameTag) {
    QList<PropEntry> entries = {{"prop1Normal_{w40%h60%}.png", "prop1Normal_{w40%h60%}.png"},
                                {"prop1ReversedNormal_{w40%h60%}.png", "prop1ReversedNormal_{w40%h60%}.png"},
                                {"prop1NormalBig.png", "prop1NormalBig.png"},
                                {"prop3Hat.png", "prop3Hat.png"}};
    ResizeProp(entries, 1, 30, 70);
    EXPECT_EQ(names(entries), QStringList({"prop1Normal_{w30%h70%}.png", "prop1ReversedNormal_{w30%h70%}.png",
                                           "prop1NormalBig.png", "prop3Hat.png"}));
    ResizeProp(entries, 0, 31, 71);
    EXPECT_EQ(names(entries)[1], "prop1ReversedNormal_{w31%h71%}.png");
    ResizeProp(entries, 3, 50, 50);
    EXPECT_EQ(names(entries), QStringList({"prop1Normal_{w31%h71%}.png", "prop1ReversedNormal_{w31%h71%}.png",
                                           "prop1NormalBig.png", "prop3Hat_{w50%h50%}.png"}));
    // Only the name changes; file keeps the name on disk, and that difference is what PropsChanged
    // reports.
    EXPECT_EQ(entries[3].file, "prop3Hat.png");
    EXPECT_TRUE(PropsChanged(entries));
}

// A tagged and an untagged file of one base: neither is renamed onto the other.
TEST_F(PropFolder, SaveNeverRenamesOneFileOntoAnother) {
    prop("prop5.png", Qt::red);
    prop("prop5_{w50%h50%}.png", Qt::blue);
    prop("prop6.png", Qt::green);
    QList<PropEntry> entries = ListProps(tmp.path());
    ASSERT_EQ(entries.size(), 3);
    ResizeProp(entries, 0, 50, 50);  // prop5.png would become the tagged file's name
    ResizeProp(entries, 2, 20, 10);
    // SaveProps returns one "old -> new" line per rename it did not make: prop5.png stays because
    // its new name is taken, while prop6 is renamed. The colours show that neither file's contents
    // were overwritten.
    const QStringList failed = SaveProps(tmp.path(), entries);
    EXPECT_EQ(failed, QStringList({"prop5.png -> prop5_{w50%h50%}.png"}));
    EXPECT_EQ(files(), QStringList({"prop5.png", "prop5_{w50%h50%}.png", "prop6_{w20%h10%}.png"}));
    EXPECT_EQ(QImage(tmp.filePath("prop5_{w50%h50%}.png")).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(QImage(tmp.filePath("prop5.png")).pixelColor(0, 0), QColor(Qt::red));
}

}  // namespace
