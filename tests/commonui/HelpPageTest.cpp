// The help page opened through the desktop's launcher: a launcher that finds no browser gives the
// message with the address; one that opens it gives none.
#include "common/ui/HelpPage.h"
#include "common/ui/MessageBox.h"
#include "tests/support/FakeUrlLauncher.h"

#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::FakeUrlLauncher;

namespace {
const QString kUrl = QStringLiteral("https://help.example.test/article?id=7&x=%C3%A9");
}  // namespace

TEST(UrlLauncher, HelpPageSaysWhenNoBrowserCouldOpenIt) {
    for (int exitStatus : {0, 3}) {
        ScriptedMessageBoxes boxes;
        FakeUrlLauncher launcher(exitStatus);
        openHelpPageInBrowser(nullptr, QStringLiteral("Tamsel Hub"), kUrl);
        ASSERT_TRUE(launcher.waitUntilHandled());
        EXPECT_EQ(launcher.opened(), kUrl);
        if (exitStatus == 0) {
            EXPECT_TRUE(boxes.shown().empty());
            continue;
        }
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Unable to open a web browser for the help page:\n") + kUrl);
        EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Tamsel Hub"));
        EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Information);
    }
}
