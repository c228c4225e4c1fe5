// The print layout editor's commands that open the window's dialogs and message boxes: the
// dialogs of the context menu and the files of the screen folder.
#include "common/ui/MessageBox.h"
#include "editor/layout/CaptionDialogs.h"
#include "editor/layout/LayoutWindowDialogs.h"
#include "editor/layout/PhotoDialogs.h"
#include "editor/layoutcore/PrintLayoutEditor.h"
#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"
#include "tests/layout/ModalAnswer.h"
#include "tests/layoutcore/LayoutEditorFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using tamsel::test::Editor;
using tamsel::test::ModalAnswer;
using tamsel::test::slot;

namespace {

// The window's dialogs over no window; the tests answer them through the modal, file dialog and
// message box hooks.
LayoutWindowDialogs printWindow(nullptr);

}  // namespace

// A right-click on empty paper sets where the next add command puts its item. The second caption
// is named "Caption 2" and becomes the only chosen caption, index 1; a new QR code starts 300
// pixels wide and takes its text from the global qrCaption.
TEST(PrintLayoutMenu, CaptionsAndQRCodes) {
    Editor e({}, &printWindow);
    qrCaption = QStringLiteral("https://qr.example.test/");
    e->RButtonUp(QPoint(100, 200));
    e->Command(layoutcmd::AddCaption);
    e->RButtonUp(QPoint(1000, 200));
    e->Command(layoutcmd::AddCaption);
    ASSERT_EQ(e.s().print_captions.size(), 2);
    EXPECT_EQ(e.s().print_captions[1].text, "Caption 2");
    EXPECT_EQ(e->Captions().first(), 1);
    e->RButtonUp(QPoint(800, 800));
    e->Command(layoutcmd::AddQRCode);
    ASSERT_EQ(e.s().print_QR_codes.size(), 1);
    EXPECT_EQ(e.s().print_QR_codes[0].w, 300);
    EXPECT_EQ(e.s().print_QR_codes[0].text, "https://qr.example.test/");

    {  // an edit to size 10 gives 25 x 25 and the next code starts with the new text
        // The hook takes the place of running the dialog: it fills the fields, accepts, and
        // returns the result code as a run dialog would, so the command applies the edit. The
        // answer object puts back the empty hook when the block closes, which is why it has its
        // own scope.
        ModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<CEditQRCodeDialog&>(d);
            dlg.size->setText("10");
            dlg.text->setText("new text");
            dlg.accept();
            return dlg.result();
        });
        e->Command(layoutcmd::EditQRCode);
    }
    EXPECT_EQ(e.s().print_QR_codes[0].w, 25);
    EXPECT_EQ(e.s().print_QR_codes[0].h, 25);
    EXPECT_EQ(qrCaption, "new text");

    // Deleting clears the selection, so no other item shows as chosen.
    e->Command(layoutcmd::DeleteQRCode);
    EXPECT_TRUE(e.s().print_QR_codes.isEmpty());
    EXPECT_TRUE(e->QRCodes().isEmpty());
    // With caption 0 chosen alone, deleting it leaves "Caption 2" as the only caption, now at
    // index 0, with nothing chosen.
    e->Captions().clear();
    e->Captions().add(0);
    e->Command(layoutcmd::DeleteCaption);
    EXPECT_EQ(e.s().print_captions.size(), 1);
    EXPECT_EQ(e.s().print_captions[0].text, "Caption 2");
    EXPECT_TRUE(e->Captions().isEmpty());
}

// A caption lying off the page at x 5000, y -3 opens in its dialog at 1790, 0. Here x is held 10
// pixels inside the 1800 pixel width and y at zero, and the held x is what the accepted dialog
// stores.
TEST(PrintLayoutMenu, EditCaptionStartsInsideThePage) {
    Editor e({}, &printWindow);
    CCaption c;
    c.x = 5000;
    c.y = -3;
    e.s().print_captions = {c};
    e->Captions().add(0);
    ModalAnswer answer([](QDialog& d) {
        auto& dlg = dynamic_cast<CEditCaptionDlg&>(d);
        EXPECT_EQ(dlg.left->text(), "1790");
        EXPECT_EQ(dlg.top->text(), "0");
        dlg.text->setText("Edited");
        dlg.accept();
        return dlg.result();
    });
    e->Command(layoutcmd::EditCaption);
    EXPECT_EQ(e.s().print_captions[0].text, "Edited");
    EXPECT_EQ(e.s().print_captions[0].x, 1790);
}

// The global TopLeftPhotoPos is set false while this dialog runs and back to true at the end. The
// suffix typed as " _red_ " is stored as "red", with the spaces and underscores around it dropped.
TEST(PrintLayoutMenu, EditPhotoTrimsTheSuffix) {
    Editor e({}, &printWindow);
    CPhoto logo = slot(500, 500, 100, 100);
    logo.name = QStringLiteral("logo.png");
    e.s().print_layout = {logo};
    e->Photos().add(0);
    TopLeftPhotoPos = false;
    ModalAnswer answer([](QDialog& d) {
        auto& dlg = dynamic_cast<CPhotoPosEffectsDialog&>(d);
        dlg.suffix->setText(" _red_ ");
        dlg.accept();
        return dlg.result();
    });
    e->Command(layoutcmd::EditPhoto);
    EXPECT_EQ(e.s().print_layout[0].suffix, "red");
    TopLeftPhotoPos = true;
}

// The file dialog hook returns whatever chosen holds at each call, so one hook serves every import
// below. ScriptedMessageBoxes records each message box shown and replies with the answer scripted
// for it.
TEST(PrintLayoutFiles, ImportsReplaceAndNeverLoseTheFile) {
    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    CPhotoboothSettings s;
    s.settingsPath = dir.filePath("settings.xml");
    s.screenFolder = QStringLiteral(".");
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(40, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(red.save(dir.filePath("background.jpg")));
    ASSERT_TRUE(blue.save(dir.filePath("new.png")));
    Editor e(s, &printWindow);
    ASSERT_FALSE(e->Background().isNull());

    QString chosen = dir.filePath("background.jpg");
    SetFileDialogHook([&](const FileDialogRequest&) { return chosen; });
    // The background chosen onto itself stays.
    EXPECT_TRUE(e->ImportBackground());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("background.jpg")));
    EXPECT_FALSE(e->Background().isNull());
    // No overwrite question is asked when the chosen file is the target itself.
    EXPECT_TRUE(boxes.shown().empty());

    // A logo is stored with the "logo_" prefix; a replaced one is read again.
    chosen = dir.filePath("new.png");
    // The logo slot is placed at x 900, the middle of the 1800 pixel page, and the stored file is
    // read into the image cache under its stored name.
    EXPECT_TRUE(e->ImportLogo());
    ASSERT_EQ(e.s().print_layout.size(), 1);
    EXPECT_EQ(e.s().print_layout[0].name, "logo_new.png");
    EXPECT_EQ(e.s().print_layout[0].x, 900);
    EXPECT_EQ(e->ImageCache()["logo_new.png"].pixelColor(1, 1), QColor(Qt::blue));
    // Saving red over the source makes the next import find logo_new.png already present;
    // answering Yes overwrites it and the cache is read again, so pixel (1, 1) turns red.
    ASSERT_TRUE(red.save(dir.filePath("new.png")));
    boxes.answer(MbAnswer::Yes);
    EXPECT_TRUE(e->ImportLogo());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, dir.filePath("logo_new.png") + " exists.\n\nDo you want to overwrite it?");
    EXPECT_EQ(e->ImageCache()["logo_new.png"].pixelColor(1, 1), QColor(Qt::red));

    // Answering No keeps the old overlay; deleting asks first.
    boxes.clear();
    boxes.answer(MbAnswer::No);
    // The scripted No answers the first question only, so the first delete keeps the file and
    // returns false. The second goes ahead, removes the file and leaves no loaded background.
    EXPECT_FALSE(e->DeleteBackground());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("background.jpg")));
    EXPECT_TRUE(e->DeleteBackground());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("background.jpg")));
    EXPECT_TRUE(e->Background().isNull());
    // Clearing the hook keeps this test's file choice from reaching later tests.
    SetFileDialogHook({});
}

TEST(PrintLayoutFiles, MissingLogoIsReported) {
    ScriptedMessageBoxes boxes;
    QTemporaryDir dir;
    CPhotoboothSettings s;
    s.settingsPath = dir.filePath("settings.xml");
    s.screenFolder = QStringLiteral(".");
    Editor e(s, &printWindow);
    // The absent file makes AddLogo return false, show one error box naming the file and add no
    // slot.
    EXPECT_FALSE(e->AddLogo("logo_gone.png", true));
    EXPECT_EQ(boxes.texts(), QStringList({"Error loading logo: logo_gone.png"}));
    EXPECT_TRUE(e.s().print_layout.isEmpty());
}
