// Virtual props: their names and size tags, the listing of a folder, the renames, and the
// editor dialog.
#include "editor/pages/GeneralSettingsDialog.h"
#include "editor/pages/PropEditorDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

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
    const Size sizes[] = {
        {"prop1.png", 50, 50},        {"prop3Hat_{w60%h45%}.png", 60, 45}, {"PROP2_{W7%H8%}.PNG", 7, 8},
        {"prop4_{h20%}.png", 50, 20}, {"{w10%h10%}.png", 50, 50},          {"prop5_{w99999999999%h1%}.png", 1000000, 1},
    };
    for (const Size& s : sizes) {
        EXPECT_EQ(PropSizeOf(s.name).w, s.w) << s.name;
        EXPECT_EQ(PropSizeOf(s.name).h, s.h) << s.name;
    }
    EXPECT_EQ(PropSizeTag(60, 45), "_{w60%h45%}.png");
    EXPECT_EQ(PropNameWithSize("prop1.png", 60, 45), "prop1_{w60%h45%}.png");
    EXPECT_EQ(PropNameWithSize("prop1_{w1%h2%}.png", 5, 100), "prop1_{w5%h100%}.png");
    EXPECT_EQ(PropNameWithSize("prop1.PNG", 50, 0), "prop1_{w50%h0%}.png");

    const std::pair<const char*, const char*> partners[] = {
        {"prop1Normal", "prop1ReversedNormal"}, {"prop12Normal", "prop12ReversedNormal"},
        {"prop1ReversedNormal", "prop1Normal"}, {"prop12ReversedNormal", "prop12Normal"},
        {"prop3Hat", "prop3ReversedHat"},       {"prop", "propReversed"},
    };
    for (const auto& [base, partner] : partners) EXPECT_EQ(PropPartnerBase(base), partner) << base;
}

TEST(VirtualProps, PlacementOnThePortrait) {
    EXPECT_EQ(PropPlacement({400, 200}, 100, 50), QRect(641, 109 * 50 / 100 - 109 + 1044, 218, 109));
    EXPECT_EQ(PropPlacement({400, 200}, 5, 0).width(), 4360);
    EXPECT_EQ(PropPlacement({400, 200}, 5, 0).bottom() + 1, 1044);  // h 0: the bottom edge on the eye line
    EXPECT_EQ(PropPlacement({400, 200}, 50, 100).top(), 1044);      // h 100: the top edge on it
    EXPECT_EQ(PropPlacement({0, 0}, 50, 50).height(), 0);
}

class PropFolder : public ::testing::Test {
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
    static QStringList names(const QList<PropEntry>& entries) {
        QStringList list;
        for (const PropEntry& e : entries) list << e.name;
        return list;
    }

    QTemporaryDir tmp;
    ScriptedMessageBoxes boxes;
};

TEST_F(PropFolder, ListsPropsInNameOrderWithTheirPartners) {
    for (const char* name : {"prop2Hat.png", "prop1Normal_{w40%h60%}.png", "prop1ReversedNormal_{w40%h60%}.png",
                             "prop2ReversedHat.png", "Prop3.PNG", "prop4.jpg", "notaprop.png",
                             "prop12ReversedNormal.png", "prop12Normal.png", "prop0ReversedNormal.png"})
        prop(name);
    QDir(tmp.path()).mkdir("prop9.png");
    EXPECT_EQ(names(ListProps(tmp.path())),
              QStringList({"prop12Normal.png", "prop12ReversedNormal.png", "prop1Normal_{w40%h60%}.png",
                           "prop1ReversedNormal_{w40%h60%}.png", "prop2Hat.png", "Prop3.PNG"}));
    EXPECT_TRUE(ListProps(tmp.filePath("missing")).isEmpty());
}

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
    const QStringList failed = SaveProps(tmp.path(), entries);
    EXPECT_EQ(failed, QStringList({"prop5.png -> prop5_{w50%h50%}.png"}));
    EXPECT_EQ(files(), QStringList({"prop5.png", "prop5_{w50%h50%}.png", "prop6_{w20%h10%}.png"}));
    EXPECT_EQ(QImage(tmp.filePath("prop5_{w50%h50%}.png")).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(QImage(tmp.filePath("prop5.png")).pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(PropFolder, EditorShowsAndRenamesThePair) {
    prop("prop1Normal_{w40%h60%}.png", Qt::blue);
    prop("prop1ReversedNormal_{w40%h60%}.png");
    prop("prop2.png");
    CPropEditorDialog d(nullptr, tmp.path() + "/");
    d.OnInitDialog();
    ASSERT_EQ(d.propList()->count(), 3);
    EXPECT_EQ(d.propList()->currentRow(), 0);
    EXPECT_EQ(d.heightSlider()->value(), 60);
    EXPECT_EQ(d.widthSlider()->value(), 65);  // w = 105 - position
    EXPECT_EQ(d.canvas().size(), QSize(1500, 1750));
    const QRect placed = PropPlacement({200, 100}, 40, 60);
    EXPECT_EQ(d.canvas().pixelColor(placed.center()), QColor(Qt::blue));

    d.widthSlider()->setValue(75);  // w 30
    EXPECT_EQ(d.propList()->item(0)->text(), "prop1Normal_{w30%h60%}.png");
    EXPECT_EQ(d.propList()->item(1)->text(), "prop1ReversedNormal_{w30%h60%}.png");
    EXPECT_EQ(d.propList()->item(2)->text(), "prop2.png");
    EXPECT_EQ(d.canvas().pixelColor(PropPlacement({200, 100}, 30, 60).topLeft() + QPoint(2, 2)), QColor(Qt::blue));

    d.propList()->setCurrentRow(2);  // untagged: 50 and 50
    EXPECT_EQ(d.heightSlider()->value(), 50);
    EXPECT_EQ(d.widthSlider()->value(), 55);
    EXPECT_EQ(d.propList()->item(2)->text(), "prop2.png");  // selecting alone renames nothing
    d.heightSlider()->setValue(0);
    EXPECT_EQ(d.propList()->item(2)->text(), "prop2_{w50%h0%}.png");
    d.OnSave();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(files(),
              QStringList({"prop1Normal_{w30%h60%}.png", "prop1ReversedNormal_{w30%h60%}.png", "prop2_{w50%h0%}.png"}));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(PropFolder, CancelAsksOnlyAfterAChange) {
    prop("prop1.png");
    prop("prop2.png");
    {
        CPropEditorDialog d(nullptr, tmp.path());
        d.OnInitDialog();
        d.propList()->setCurrentRow(1);
        d.OnCancel();  // only selected: closes at once
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
    struct Case {
        MbAnswer answer;
        bool closed;
        QStringList files;
    };
    const Case cases[] = {
        {MbAnswer::Cancel, false, {"prop1.png", "prop2.png"}},
        {MbAnswer::No, true, {"prop1.png", "prop2.png"}},
        {MbAnswer::Yes, true, {"prop1_{w50%h40%}.png", "prop2.png"}},
    };
    for (const Case& c : cases) {
        ScriptedMessageBoxes asked;
        asked.answer(c.answer);
        CPropEditorDialog d(nullptr, tmp.path());
        d.show();
        d.OnInitDialog();
        d.heightSlider()->setValue(40);
        d.OnCancel();
        EXPECT_EQ(asked.texts(), QStringList({"Save changes?"}));
        EXPECT_EQ(asked.shown()[0].buttons, MbButtons::YesNoCancel);
        EXPECT_EQ(asked.shown()[0].caption, "Tamsel Didav Event Editor");
        EXPECT_EQ(d.isVisible(), !c.closed);
        EXPECT_EQ(files(), c.files);
    }
}

TEST_F(PropFolder, AnUnreadablePropShowsThePortraitAlone) {
    writeFile(tmp.filePath("prop1.png"), "not an image");
    CPropEditorDialog d(nullptr, tmp.path());
    d.OnInitDialog();
    EXPECT_TRUE(d.prop().isNull());
    EXPECT_EQ(d.canvas(), SamplePortrait().convertToFormat(QImage::Format_RGB32));
    d.heightSlider()->setValue(10);
    EXPECT_EQ(d.propList()->item(0)->text(), "prop1.png");
    EXPECT_FALSE(PropsChanged(d.entries()));
}

TEST(PropEditor, SamplePortraitHasItsEyesOnTheEyeLine) {
    const QImage& portrait = SamplePortrait();
    EXPECT_EQ(portrait.size(), QSize(1500, 1750));
    EXPECT_EQ(portrait.depth(), 24);
    EXPECT_EQ(portrait.pixelColor(10, 10), QColor(Qt::white));
    for (int x : {750 - 109, 750 + 109}) EXPECT_EQ(portrait.pixelColor(x, 1044), QColor(Qt::black)) << x;
}

TEST(PropEditor, GeneralPageOpensItOnTheProfileFolder) {
    ASSERT_TRUE(VirtualPropEditorDialog());
    QString folder;
    SetModalHook([&](QDialog& dlg) {
        auto& d = dynamic_cast<CPropEditorDialog&>(dlg);
        EXPECT_EQ(d.windowTitle(), "Virtual Prop Size/Position Editor");
        EXPECT_TRUE(d.helpArticle().endsWith("/article/53-virtual-prop-editor"));
        return int(QDialog::Rejected);
    });
    CPhotoboothSettings working;
    working.settingsPath = "/events/Party/landscape/settings.xml";
    CGeneralSettingsDialog page(&working);
    page.activate();
    auto* button = page.table().get<QPushButton>("editPropsButton");
    EXPECT_TRUE(button->isEnabled());
    button->click();
    SetModalHook({});
}

}  // namespace
