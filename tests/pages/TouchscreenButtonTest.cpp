// The General page's "Touchscreen actions..." button and the touchscreen editor behind it.
#include "editor/pages/GeneralSettingsDialog.h"
#include "editor/shared/EditorUi.h"
#include "editor/touchscreen/TouchscreenDialog.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDialog>
#include <QDir>
#include <QPushButton>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

TEST(GeneralPage, TouchscreenButtonEditsTheTouchAreas) {
    // The folder is created so that settingsPath points into an existing directory.
    const QString folder = test::testHome() + "/touch_button_profile";
    QDir().mkpath(folder);
    CPhotoboothSettings working;
    working.settingsPath = folder + "/settings.xml";
    working.touch_screen_settings = {{CGRect(10, 10, 10, 10), "reprint"}};
    bool save = false;
    // Each time the editor runs, the hook moves the first touch area, but it only presses OK when
    // save is set. The first click is therefore a cancel and the second a save; any other dialog
    // is rejected.
    SetModalHook([&](QDialog& d) {
        auto* editor = dynamic_cast<CTouchscreenDialog*>(&d);
        if (!editor) return int(QDialog::Rejected);
        editor->OnInitDialog();
        editor->document().areas()[0].rect = CGRect(1, 2, 3, 4);
        if (!save) return int(QDialog::Rejected);
        editor->OnOK();
        return editor->result();
    });
    {
        // The page lives in its own block, so it is destroyed before the hook is cleared and the
        // results are read.
        CGeneralSettingsDialog page(&working);
        page.activate();
        auto* button = page.table().get<QPushButton>("touchscreenActionsButton");
        ASSERT_TRUE(button->isEnabled());
        button->click();
        EXPECT_EQ(working.touch_screen_settings[0].rect, CGRect(10, 10, 10, 10));  // Cancel
        save = true;
        button->click();
    }
    SetModalHook({});
    ASSERT_EQ(working.touch_screen_settings.size(), 1);
    EXPECT_EQ(working.touch_screen_settings[0].rect, CGRect(1, 2, 3, 4));
}

}  // namespace
