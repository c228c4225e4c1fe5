// The GIF layout editor with its window: the caption editing with the caption dialog and the
// window's controls (with the buttons it shares with the print layout window).
#include "common/ui/MessageBox.h"
#include "editor/layout/CaptionDialogs.h"
#include "editor/layout/GifLayoutDialog.h"
#include "editor/layout/LayoutEditors.h"
#include "editor/layout/LayoutWindowDialogs.h"
#include "editor/layout/PrintLayoutDialog.h"
#include "editor/layoutcore/GifLayoutEditor.h"
#include "editor/shared/EditorUi.h"
#include "tests/layoutcore/LayoutEditorFixtures.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

using tamsel::test::Profile;

namespace {

// The window's dialogs over no window; the tests answer them through the modal hook.
LayoutWindowDialogs gifWindow(nullptr);

}  // namespace

TEST(GifEditor, CaptionsAreHitDraggedAddedAndDeleted) {
    Profile pr;
    pr.s.gifFrameSize = {1000, 600};
    pr.s.gifFramesToCapture = 1;
    pr.image("gif_credits_1.jpg");
    CGifCaption right;
    right.text = QStringLiteral("Right");
    right.x = 300, right.y = 100;
    right.alignment = QStringLiteral("right");
    CGifCaption hidden;
    hidden.text = QStringLiteral("Only in credits");
    hidden.x = 300, hidden.y = 100;
    hidden.body = false, hidden.outro = true;
    pr.s.gifCaptions = {hidden, right};
    GifLayoutEditor ed(pr.s, GifLayoutMode::Burst, &gifWindow);
    ed.Open();
    // The preview rectangle matches the 1000 x 600 frame, so widget points and frame coordinates
    // are the same numbers in the checks below.
    ed.UpdatePreviewRect(0, 1000, 600);  // 1:1
    // Index 1 is the right-aligned caption, because the outro-only caption was put first in
    // gifCaptions.
    const CaptionBox box = ed.GetCaptionBounds(1);
    // A right-aligned caption ends at its x, so its box starts one box width to the left of 300.
    EXPECT_DOUBLE_EQ(box.x, 300 - box.w);
    // A point 2 pixels inside the box's left edge hits it, and a point 3 pixels outside misses. A
    // point at 305 is past the right edge, which is x itself.
    EXPECT_TRUE(ed.CaptionHit(1, QPoint(300 - int(box.w) + 2, 105)));
    EXPECT_FALSE(ed.CaptionHit(1, QPoint(300 - int(box.w) - 3, 105)));
    EXPECT_FALSE(ed.CaptionHit(1, QPoint(305, 105)));
    // Caption 0 has body false, and with one frame to capture frame 0 is a body frame, so it
    // cannot be hit there.
    EXPECT_FALSE(ed.CaptionHit(0, QPoint(310, 105)));  // not shown on a body frame

    // A press at 295 lies inside the right-aligned box. It selects index 1, even though caption 0
    // sits at the same position.
    ed.LButtonDown(QPoint(295, 105));
    EXPECT_EQ(ed.Selection().first(), 1);
    // A drag far past either side is clamped. The caption's x stops at 990 on the right of the
    // 1000-wide frame and at 0 on the left.
    ed.MouseMove(QPoint(5000, 105));
    EXPECT_EQ(ed.Captions()[1].x, 990);
    ed.MouseMove(QPoint(-5000, 105));
    EXPECT_EQ(ed.Captions()[1].x, 0);
    ed.LButtonUp();

    // "Add caption" on the credit frame gives a credits-only caption.
    ed.SetCurrentFrame(1);
    // The right click is on empty space at (700, 500). The only menu entry is Add caption, and the
    // new caption takes its x from the click point.
    const auto menu = ed.RButtonUp(QPoint(700, 500));
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu[0].text, "Add caption");
    ed.Command(layoutcmd::AddCaption);
    const CGifCaption& added = ed.Captions().back();
    // The new caption's name counts it as the third caption.
    EXPECT_EQ(added.text, "Caption 3");
    EXPECT_EQ(added.x, 700);
    EXPECT_FALSE(added.intro);
    EXPECT_FALSE(added.body);
    EXPECT_TRUE(added.outro);

    // Edit opens inside the frame; delete clears the selection.
    ed.Captions()[2].x = 5000;
    // x was set to 5000 just above, but the dialog shows 990, already pulled into the frame.
    // Accepting with intro checked writes both the intro flag and the 990 back.
    SetModalHook([](QDialog& d) {
        auto& dlg = dynamic_cast<CEditGifCaptionDlg&>(d);
        EXPECT_EQ(dlg.left->text(), "990");
        dlg.intro->setChecked(true);
        dlg.accept();
        return dlg.result();
    });
    ed.Command(layoutcmd::EditCaption);
    // The hook is cleared so that no later dialog in this process is answered by this lambda.
    SetModalHook({});
    EXPECT_TRUE(ed.Captions()[2].intro);
    EXPECT_EQ(ed.Captions()[2].x, 990);
    // Edit and delete both act on Captions()[2], the caption just added. Deleting it leaves two
    // captions and an empty selection.
    ed.Command(layoutcmd::DeleteCaption);
    EXPECT_EQ(ed.Captions().size(), 2);
    EXPECT_TRUE(ed.Selection().isEmpty());
}

TEST(GifEditor, DrawingKeepsTheSettingsAndOkOfAnUntouchedEditorChangesNothing) {
    Profile pr;
    pr.s.gifFramesToCapture = 2;
    CGifCaption c;
    c.text = QStringLiteral("Hi");
    // The caption size of 999 must come back unchanged, which the equality check at the end
    // confirms.
    c.size = 999;
    pr.s.gifCaptions = {c};
    CPhotoboothSettings settings = pr.s;
    SetModalHook([](QDialog& d) {
        auto& dlg = dynamic_cast<GifLayoutDialog&>(d);
        // Two Step calls move through the frames and are not edits. So OK with no edits must not
        // report a change.
        dlg.editor().Step();
        dlg.editor().Step();
        dlg.accept();
        return dlg.result();
    });
    // EditGifLayout returns false when the operator accepted without changing anything.
    EXPECT_FALSE(EditGifLayout(nullptr, settings, GifLayoutMode::Burst));
    SetModalHook({});
    EXPECT_TRUE(settings == pr.s);
}

TEST(GifEditor, WindowTakesTheBoxesOnRefreshAndChecksThem) {
    Profile pr;
    pr.s.gifFramesToCapture = 2;
    ScriptedMessageBoxes boxes;
    GifLayoutDialog dlg(nullptr, pr.s, GifLayoutMode::Burst);
    // The width box is filled from the profile's frame size. The frame list has one row per frame
    // to capture.
    EXPECT_EQ(dlg.frameWidth->text(), "200");
    EXPECT_EQ(dlg.frameList->count(), 2);
    dlg.frameWidth->setText("400");
    // The box's value is checked by its integer part, 10000, which is within range.
    dlg.boxLeft->setText("10000.9");  // the integer part is checked
    // rebuild takes the boxes into the editor without showing any message. The canvas width
    // follows the new width of 400.
    dlg.rebuild();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(dlg.editor().Canvas().width(), 400);
    // 9 is below the minimum of 10. OK then shows the range message and leaves the dialog not
    // accepted.
    dlg.frameHeight->setText("9");
    dlg.accept();
    EXPECT_EQ(boxes.texts(), QStringList({"Please enter an integer between 10 and 10000."}));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // togglePlay starts playback, and the play button then reads Stop.
    dlg.togglePlay();
    EXPECT_EQ(dlg.play->text(), "Stop");
}

// The layout editor windows' bottom buttons: OK (the print window's Save) runs the window's checks
// before it closes, Cancel closes, Help opens the window's article; both are sized 1400 x 900.
TEST(LayoutEditorWindows, BottomButtonsAndWindowState) {
    Profile pr;
    pr.s.gifFramesToCapture = 2;
    QStringList opened;
    // Help clicks are recorded here instead of opening a browser, and the list is compared in
    // click order at the end.
    SetOpenUrlHook([&](const QString& url) { opened << url; });
    {
        GifLayoutDialog dlg(nullptr, pr.s, GifLayoutMode::Burst);
        EXPECT_EQ(dlg.size(), QSize(1400, 900));
        dlg.help->click();
        ScriptedMessageBoxes boxes;
        dlg.frameHeight->setText("9");
        // The OK button runs the same check as accept(). The bad height keeps the dialog open
        // until a valid 100 is entered.
        dlg.ok->click();
        EXPECT_EQ(boxes.texts(), QStringList({"Please enter an integer between 10 and 10000."}));
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        dlg.frameHeight->setText("100");
        dlg.ok->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    {
        PrintLayoutDialog dlg(nullptr, pr.s);
        EXPECT_EQ(dlg.size(), QSize(1400, 900));
        dlg.help->click();
        ScriptedMessageBoxes boxes;
        // The print width of 5 is below that window's minimum of 20, so Save shows the message and
        // does not accept.
        dlg.printWidth->setText("5");
        dlg.save->click();
        EXPECT_EQ(boxes.texts(), QStringList({"Please enter a number between 20 and 10000."}));
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        // The result is forced to Accepted first, so the Rejected read afterwards proves that
        // Cancel set it.
        dlg.setResult(QDialog::Accepted);
        dlg.cancel->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    // The hook is reset before the comparison, so later tests get the default URL opener.
    SetOpenUrlHook({});
    EXPECT_EQ(opened,
              QStringList({"https://help.tamselsystems.com/article/59-slideshow-gif-settings#GIF-Width--Height-fhXJA",
                           "https://help.tamselsystems.com/article/56-print-layout-editor"}));
}
