// The login, sync, screenshot and About dialogs, offscreen, with their message boxes scripted;
// each is also rendered to a PNG under the test home for a look.
#include "cam/app/AboutDlg.h"
#include "cam/app/CamApp.h"
#include "cam/app/ColorBar.h"
#include "cam/app/LoginDialog.h"
#include "cam/app/ScreenshotDialog.h"
#include "cam/app/SyncDialog.h"
#include "cam/log/CamLog.h"
#include "common/Helpers.h"
#include "common/ui/MessageBox.h"
#include "common/ui/ProgramIcon.h"
#include "tests/cam/CamTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tamsel;
using namespace tamsel::cam;
using tamsel::cam::test::savePicture;

namespace {

// Three clicks with a field missing fix the order of the checks. An empty user name is reported
// first, even when the password is filled in, and the password is checked only once a name is
// there. Each refusal leaves the dialog open, so its result stays 0 until both fields are filled.
TEST(LoginDialogTest, RefusesEmptyFieldsInOrder) {
    ScriptedMessageBoxes boxes;
    CLoginDialog dlg;
    savePicture(&dlg, "cam-login");
    dlg.okButton->click();  // both empty: the user name is asked for first
    dlg.passwordEdit->setText("pw");
    dlg.okButton->click();
    dlg.usernameEdit->setText("ann");
    dlg.passwordEdit->clear();
    dlg.okButton->click();
    ASSERT_EQ(boxes.texts(),
              QStringList({"Please enter a username", "Please enter a username", "Please enter a password"}));
    EXPECT_EQ(boxes.shown()[0].caption, "TamselCam");
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Error);
    EXPECT_EQ(dlg.result(), 0);
    dlg.passwordEdit->setText("secret");
    dlg.okButton->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.username, "ann");
    EXPECT_EQ(dlg.password, "secret");
    EXPECT_EQ(dlg.passwordEdit->echoMode(), QLineEdit::Password);
}

// Values set before showMembers are copied into the controls. After that, each change of the
// method combo relabels the URL field and shows only that method's edits; the password edit and
// its label show only for Post.
TEST(SyncDialogTest, ControlsFollowTheMethod) {
    CSyncDialog dlg;
    dlg.method = "Post";
    dlg.postUrl = "https://sync.example/post";
    dlg.postPassword = "pw";
    dlg.showMembers();
    // Qt's isVisible is true only for a widget whose window is shown, so the visibility checks
    // need the dialog shown.
    dlg.show();
    savePicture(&dlg, "cam-sync-post");
    EXPECT_EQ(dlg.postUrlEdit->text(), "https://sync.example/post");
    EXPECT_EQ(dlg.passwordEdit->text(), "pw");
    struct Case {
        const char* method;
        const char* label;
        bool get, post, dropbox;
    } cases[] = {
        {"Post", "Sync server URL:", false, true, false},
        {"Get", "Sync server URL:", true, false, false},
        {"Dropbox", "Dropbox prefix:", false, false, true},
    };
    for (const Case& c : cases) {
        dlg.methodCombo->setCurrentText(c.method);
        EXPECT_EQ(dlg.urlLabel->text(), c.label) << c.method;
        EXPECT_EQ(dlg.getUrlEdit->isVisible(), c.get) << c.method;
        EXPECT_EQ(dlg.postUrlEdit->isVisible(), c.post) << c.method;
        EXPECT_EQ(dlg.passwordEdit->isVisible(), c.post) << c.method;
        EXPECT_EQ(dlg.passwordLabel->isVisible(), c.post) << c.method;
        EXPECT_EQ(dlg.dropboxPrefixEdit->isVisible(), c.dropbox) << c.method;
    }
    // A method that is none of the three shows none of the edits.
    CSyncDialog none;
    // Ftp is not among the combo's items, so no item is chosen (index -1) and the label keeps its
    // text, Static.
    none.method = "Ftp";
    none.showMembers();
    none.show();
    EXPECT_EQ(none.methodCombo->currentIndex(), -1);
    EXPECT_EQ(none.urlLabel->text(), "Static");
    EXPECT_FALSE(none.getUrlEdit->isVisible());
    EXPECT_FALSE(none.postUrlEdit->isVisible());
    EXPECT_FALSE(none.dropboxPrefixEdit->isVisible());
}

// With Dropbox chosen and no dropboxAccount, OK raises a warning and leaves the dialog open. Get
// is then accepted with its URL empty, and the combo's text becomes the method.
TEST(SyncDialogTest, DropboxNeedsTheIpadSignedIn) {
    ScriptedMessageBoxes boxes;
    CSyncDialog dlg;
    dlg.method = "Dropbox";
    dlg.showMembers();
    dlg.show();
    dlg.okButton->click();
    ASSERT_EQ(boxes.texts(), QStringList{"Unable to sync via Dropbox because the app is not signed into Dropbox"});
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Warning);
    EXPECT_TRUE(dlg.isVisible());
    dlg.methodCombo->setCurrentText("Get");  // empty URLs are fine
    dlg.okButton->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.method, "Get");

    CSyncDialog signedIn;
    signedIn.method = "Dropbox";
    // A non-empty account name counts as signed in, so OK accepts and copies the prefix edit into
    // dropboxPrefix.
    signedIn.dropboxAccount = "Ann";
    signedIn.showMembers();
    signedIn.show();
    signedIn.dropboxPrefixEdit->setText("/booth");
    signedIn.okButton->click();
    EXPECT_EQ(signedIn.result(), QDialog::Accepted);
    EXPECT_EQ(signedIn.dropboxPrefix, "/booth");
}

// The image is scaled to fit the client, keeping its shape. For 400x400 and 1536x2048 the height
// limits: 400/2048 of 1536 gives 300. For 400x1000 the width limits: 400/1536 of 2048 gives 533.
// An empty client draws 0x0, and an image of zero width gives a default QSize.
TEST(ScreenshotDialogTest, DrawSize) {
    struct Case {
        QSize client, image, drawn;
    } cases[] = {
        {{400, 400}, {1536, 2048}, {300, 400}},
        {{800, 400}, {1536, 2048}, {300, 400}},
        {{400, 1000}, {1536, 2048}, {400, 533}},
        {{400, 300}, {2048, 1536}, {400, 300}},
        {{0, 0}, {100, 100}, {0, 0}},
        {{100, 100}, {0, 100}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ScreenshotDrawSize(c.client, c.image), c.drawn) << c.client.width();
}

// At 400x400 the 1536x2048 shot is drawn 300x400 from the left edge, so x=10 falls on red and
// x=350 lies beyond it.
TEST(ScreenshotDialogTest, ShowsTheScreenshotAtTheTopLeft) {
    CScreenshotDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), "Screenshot");
    dlg.resize(400, 400);
    QImage shot(1536, 2048, QImage::Format_RGB32);
    shot.fill(Qt::red);
    dlg.setScreenshot(shot);
    EXPECT_TRUE(dlg.windowTitle().startsWith("Screenshot: "));
    savePicture(&dlg, "cam-screenshot");
    const QImage picture = dlg.grab().toImage();
    // grab returns device pixels, so the expected size is scaled by the picture's device pixel
    // ratio.
    ASSERT_EQ(picture.size(), QSize(400, 400) * picture.devicePixelRatio());
    EXPECT_EQ(QColor(picture.pixel(10, 200)), QColor(Qt::red));
    EXPECT_NE(QColor(picture.pixel(350, 200)), QColor(Qt::red));  // right of the 300 pixels drawn
}

// The version label is built from the version text set here and GetBuildDate, and the notice
// carries GetBuildYear. The icons are compared as 32x32 images against the suite's programIcon.
TEST(AboutDialogTest, TitleVersionAndBuild) {
    setProgramVersionText("1.2");
    QApplication::setWindowIcon(camWindowIcon());
    CAboutDlg dlg;
    savePicture(&dlg, "cam-about");
    EXPECT_EQ(dlg.windowTitle(), "About TamselCam");
    // The suite's program icon, on the window and in the About box.
    const QImage icon = tamsel::programIcon().pixmap(32, 32).toImage();
    EXPECT_EQ(camWindowIcon().pixmap(32, 32).toImage(), icon);
    ASSERT_NE(dlg.findChild<QLabel*>("programIcon"), nullptr);
    EXPECT_EQ(dlg.findChild<QLabel*>("programIcon")->pixmap().toImage(), icon);
    EXPECT_EQ(dlg.versionLabel->text(), "TamselCam, Version 1.2\nBuild date: " + GetBuildDate());
    EXPECT_TRUE(dlg.noticeLabel->text().contains(GetBuildYear()));
}

// SetLevel clamps to 0..100, so 150 gives 100 and -5 gives 0. In a 102x20 frame the bar sits
// inside a one-pixel border at (1,1), 18 high, and its width is the inner 100 pixels times the
// level: 0 at level 0, 50 at 50. Once the frame grows to 202, the same level gives 100, so the bar
// follows the frame's size.
TEST(ColorBarTest, LevelAndColourInItsFrame) {
    QFrame frame;
    frame.resize(102, 20);
    frame.show();
    CColorBar bar;
    bar.SetLevel(150);
    EXPECT_EQ(bar.level(), 100);
    bar.SetLevel(-5);
    EXPECT_EQ(bar.level(), 0);
    bar.SetFrame(&frame);
    EXPECT_EQ(bar.geometry(), QRect(1, 1, 0, 18));
    bar.SetLevel(50);
    EXPECT_EQ(bar.geometry(), QRect(1, 1, 50, 18));
    frame.resize(202, 20);
    EXPECT_EQ(bar.geometry().width(), 100);
    bar.SetColor(QColor(226, 0, 0));
    // Pending events are run so the new colour is painted before the grab; (20,10) lies inside the
    // bar.
    QApplication::processEvents();
    const QImage picture = frame.grab().toImage();
    EXPECT_EQ(QColor(picture.pixel(20, 10)), QColor(226, 0, 0));
}

}  // namespace
