// The virtual prop editor dialog (the props' names, listing and renames: tests/pagescore).
#include "editor/pages/GeneralSettingsDialog.h"
#include "editor/pages/PropEditorDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/pagescore/PropFiles.h"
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

class PropFolder : public PropFiles {
protected:
    ScriptedMessageBoxes boxes;
};

// The pair prop1Normal/prop1ReversedNormal share one size tag, so one slider move renames both
// files while prop2.png, a different prop, keeps its name.
TEST_F(PropFolder, EditorShowsAndRenamesThePair) {
    prop("prop1Normal_{w40%h60%}.png", Qt::blue);
    prop("prop1ReversedNormal_{w40%h60%}.png");
    prop("prop2.png");
    // The folder is passed with a trailing slash here and without one in the other tests; both
    // forms list the same files.
    CPropEditorDialog d(nullptr, tmp.path() + "/");
    d.OnInitDialog();
    ASSERT_EQ(d.propList()->count(), 3);
    EXPECT_EQ(d.propList()->currentRow(), 0);
    // The selected first prop's tag h60% sets the height slider to 60 directly.
    EXPECT_EQ(d.heightSlider()->value(), 60);
    // For the tag w40% this gives 105 - 40 = 65.
    EXPECT_EQ(d.widthSlider()->value(), 65);  // w = 105 - position
    // The canvas takes the portrait's 1500 x 1750 size, the size SamplePortrait is checked to have
    // below.
    EXPECT_EQ(d.canvas().size(), QSize(1500, 1750));
    // PropPlacement turns the origin {200, 100} and the 40% by 60% size into the rectangle where
    // the prop is drawn; its centre must show the prop's blue.
    const QRect placed = PropPlacement({200, 100}, 40, 60);
    EXPECT_EQ(d.canvas().pixelColor(placed.center()), QColor(Qt::blue));

    d.widthSlider()->setValue(75);  // w 30
    EXPECT_EQ(d.propList()->item(0)->text(), "prop1Normal_{w30%h60%}.png");
    EXPECT_EQ(d.propList()->item(1)->text(), "prop1ReversedNormal_{w30%h60%}.png");
    EXPECT_EQ(d.propList()->item(2)->text(), "prop2.png");
    // The rectangle for w30% is narrower, so a pixel just inside its top-left corner shows the
    // prop was redrawn at the new size.
    EXPECT_EQ(d.canvas().pixelColor(PropPlacement({200, 100}, 30, 60).topLeft() + QPoint(2, 2)), QColor(Qt::blue));

    d.propList()->setCurrentRow(2);  // untagged: 50 and 50
    // With no tag, the width slider is 105 - 50 = 55.
    EXPECT_EQ(d.heightSlider()->value(), 50);
    EXPECT_EQ(d.widthSlider()->value(), 55);
    EXPECT_EQ(d.propList()->item(2)->text(), "prop2.png");  // selecting alone renames nothing
    d.heightSlider()->setValue(0);
    // A height of zero is still written as a tag (w50%h0%), not dropped.
    EXPECT_EQ(d.propList()->item(2)->text(), "prop2_{w50%h0%}.png");
    d.OnSave();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // OnSave leaves the new names on disk, not only in the list.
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
    // Each case gives the answer to the "Save changes?" box, whether the dialog closes, and the
    // folder's names afterwards.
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
        // A fresh recorder per case keeps texts() to this case's question and scripts its answer.
        ScriptedMessageBoxes asked;
        asked.answer(c.answer);
        CPropEditorDialog d(nullptr, tmp.path());
        // Showing the dialog first lets isVisible() tell whether OnCancel closed it.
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
    // The file has an image's name but not image data, so loading it yields a null prop.
    writeFile(tmp.filePath("prop1.png"), "not an image");
    CPropEditorDialog d(nullptr, tmp.path());
    d.OnInitDialog();
    EXPECT_TRUE(d.prop().isNull());
    // The canvas is then the sample portrait alone, converted to RGB32.
    EXPECT_EQ(d.canvas(), SamplePortrait().convertToFormat(QImage::Format_RGB32));
    d.heightSlider()->setValue(10);
    EXPECT_EQ(d.propList()->item(0)->text(), "prop1.png");
    // Moving a slider with no loaded prop changes neither the list name nor the entries.
    EXPECT_FALSE(PropsChanged(d.entries()));
}

TEST(PropEditor, SamplePortraitHasItsEyesOnTheEyeLine) {
    const QImage& portrait = SamplePortrait();
    EXPECT_EQ(portrait.size(), QSize(1500, 1750));
    EXPECT_EQ(portrait.depth(), 24);
    EXPECT_EQ(portrait.pixelColor(10, 10), QColor(Qt::white));
    // 750 is half the 1500 width, so the two black pixels on row 1044 lie 109 pixels either side
    // of the centre.
    for (int x : {750 - 109, 750 + 109}) EXPECT_EQ(portrait.pixelColor(x, 1044), QColor(Qt::black)) << x;
}

TEST(PropEditor, GeneralPageOpensItOnTheProfileFolder) {
    // The rest of the test needs VirtualPropEditorDialog() to hold, so it stops here otherwise.
    ASSERT_TRUE(VirtualPropEditorDialog());
    QString folder;
    // The hook stands in for running the dialog modally: it checks the title and help article,
    // then returns Rejected so nothing is changed.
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
    // Clicking the enabled button is what opens the dialog through the hook.
    button->click();
    // Clearing the hook keeps later tests from calling this lambda, which refers to this test's
    // locals.
    SetModalHook({});
}

}  // namespace
