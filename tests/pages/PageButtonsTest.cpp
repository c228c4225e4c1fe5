// Every button of the settings pages that opens a dialog opens its own one, the real one (no
// test factory), and is enabled once the settings that its page asks for are there.
#include "editor/layout/GifLayoutDialog.h"
#include "editor/layout/PrintLayoutDialog.h"
#include "editor/layout/SlideshowCustomDialog.h"
#include "editor/pages/BluetoothDialog.h"
#include "editor/pages/GeneralSettingsDialog.h"
#include "editor/pages/GifSettingsDialog.h"
#include "editor/pages/PhotoSettingsDialog.h"
#include "editor/pages/PowerSavingDialogs.h"
#include "editor/pages/PropEditorDialog.h"
#include "editor/pages/QRProcessingDialogs.h"
#include "editor/pages/RemoveBgDialog.h"
#include "editor/pages/ShareSettingsDialog.h"
#include "editor/pages/SlideshowGifSettingsDialog.h"
#include "editor/pages/VideoEditListDialog.h"
#include "editor/pages/VideoSettingsDialog.h"
#include "editor/shared/EditorUi.h"
#include "editor/touchscreen/TouchscreenDialog.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QPushButton>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

// Predicate for the opened field: true when the modal dialog is of type D.
template <class D>
bool is(QDialog& d) {
    return dynamic_cast<D*>(&d) != nullptr;
}

// Both GIF layout buttons open GifLayoutDialog, so the mode of its editor tells the slideshow
// button from the burst one.
bool gifLayoutIn(QDialog& d, GifLayoutMode mode) {
    auto* editor = dynamic_cast<GifLayoutDialog*>(&d);
    return editor && editor->editor().Mode() == mode;
}

// Each case names a page factory, a button, the members that must be set for the button to be
// enabled, and a test that recognises the dialog that should open.
TEST(PageButtons, EveryButtonOpensItsOwnDialog) {
    struct Case {
        std::function<std::unique_ptr<SettingsFormPage>(CPhotoboothSettings*)> page;
        const char* button;
        std::vector<std::pair<const char*, const char*>> start;  // settings that enable the button
        std::function<bool(QDialog&)> opened;
    };
    const auto general = [](CPhotoboothSettings* s) { return std::make_unique<CGeneralSettingsDialog>(s); };
    const auto photos = [](CPhotoboothSettings* s) { return std::make_unique<CPhotoSettingsDialog>(s); };
    const auto slideshow = [](CPhotoboothSettings* s) { return std::make_unique<CSlideshowGifSettingsDialog>(s); };
    const auto burst = [](CPhotoboothSettings* s) { return std::make_unique<CGifSettingsDialog>(s); };
    const auto videos = [](CPhotoboothSettings* s) { return std::make_unique<CVideoSettingsDialog>(s); };
    const auto share = [](CPhotoboothSettings* s) { return std::make_unique<CShareSettingsDialog>(s); };
    // paymentTimeoutsButton appears on both the photos page and the share page, and both must open
    // CPaymentTimeoutsDialog.
    const std::vector<Case> cases = {
        {general, "touchscreenActionsButton", {}, is<CTouchscreenDialog>},
        {general, "editPropsButton", {}, is<CPropEditorDialog>},
        {general, "bluetoothCommandsButton", {}, is<CBluetoothDialog>},
        {general, "powerSavingButton", {}, is<CPowerSavingDialog>},
        {general, "removeBgSettingsButton", {{"removeBgBuiltIn", "true"}}, is<CRemoveBgDialog>},
        {general, "qrCodeProcessingButton", {}, is<CQRProcessingSettingsDialog>},
        {photos, "editPrintLayoutButton", {}, is<PrintLayoutDialog>},
        {photos, "processedPhotoSettingsButton", {{"saveProcessedPhotos", "true"}}, is<CProcessedPhotoSettingsDialog>},
        {photos,
         "paymentTimeoutsButton",
         {{"printPreview", "true"}, {"printPaymentMode", "true"}},
         is<CPaymentTimeoutsDialog>},
        {slideshow,
         "editLayoutButton",
         {{"slideshowCreateGif", "true"}},
         [](QDialog& d) { return gifLayoutIn(d, GifLayoutMode::Slideshow); }},
        {slideshow, "customSettingsButton", {{"slideshowCustomLayout", "true"}}, is<CSlideshowCustomSettingsDialog>},
        {burst,
         "editGifLayoutButton",
         {{"gifCreateGif", "true"}},
         [](QDialog& d) { return gifLayoutIn(d, GifLayoutMode::Burst); }},
        {videos,
         "editListButton",
         {{"videoEnable", "true"}, {"customVideoEditList", "true"}},
         is<CVideoEditListDialog>},
        {videos,
         "effectsButton",
         {{"videoEnable", "true"}, {"videoPresetEffect", "thirds"}},
         is<CVideoEffectsSettings>},
        {share, "paymentTimeoutsButton", {{"sharePaymentMode", "true"}}, is<CPaymentTimeoutsDialog>},
    };
    // The folder is created so that settingsPath points into a folder that exists for the dialogs
    // opened from it.
    const QString folder = testHome() + "/page_buttons_profile";
    QDir().mkpath(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ScriptedMessageBoxes boxes;
        int opened = 0;
        bool right = false;
        // The hook counts the dialogs, checks the last one, and always rejects it so that no copy
        // is assigned back.
        SetModalHook([&](QDialog& d) {
            ++opened;
            right = c.opened(d);
            return int(QDialog::Rejected);
        });
        CPhotoboothSettings working;
        working.settingsPath = folder + "/settings.xml";
        // The start members are set before the page is built, so activate computes the enable
        // states from them.
        for (const auto& [k, v] : c.start) setSetting(working, k, v);
        CPhotoboothSettings before;
        {
            std::unique_ptr<SettingsFormPage> page = c.page(&working);
            page->activate();
            // Leaving the page once first puts the page's own normalising into before.
            // differingKeys then reports only what the button and its cancelled dialog changed.
            ASSERT_TRUE(page->deactivate());  // the page's own normalising first
            before = working;
            auto* button = page->table().get<QPushButton>(c.button);
            ASSERT_TRUE(button->isEnabled());
            button->click();
        }
        // The hook captures c and this iteration's locals, so it is cleared once the page inside
        // the block has been destroyed.
        SetModalHook({});
        // Each button must open exactly one dialog and no message box.
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(right);
        EXPECT_TRUE(boxes.texts().isEmpty()) << qPrintable(boxes.texts().join('|'));
        EXPECT_EQ(differingKeys(working, before), QStringList());  // Cancel
    }
}

}  // namespace
