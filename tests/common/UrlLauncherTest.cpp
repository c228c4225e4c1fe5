// Opening addresses with the desktop's launcher: a launcher that ends with a failure (it found
// no browser) is heard, one that opens the address is not.
#include "common/UrlLauncher.h"
#include "tests/support/FakeUrlLauncher.h"

#include <gtest/gtest.h>
#include <QObject>

#include <memory>

using namespace tamsel;
using tamsel::test::FakeUrlLauncher;

namespace {
const QString kUrl = QStringLiteral("https://help.example.test/article?id=7&x=%C3%A9");
}  // namespace

TEST(UrlLauncher, ALauncherThatFailsIsHeardOneThatOpensIsNot) {
    struct Case {
        int exitStatus;
        bool failed;
    } cases[] = {{0, false}, {3, true}, {4, true}};
    for (const Case& c : cases) {
        FakeUrlLauncher launcher(c.exitStatus);
        QObject context;
        int failures = 0;
        openUrl(kUrl, &context, [&] { ++failures; });
        ASSERT_TRUE(launcher.waitUntilHandled()) << c.exitStatus;
        EXPECT_EQ(launcher.opened(), kUrl) << c.exitStatus;
        EXPECT_EQ(failures, c.failed ? 1 : 0) << c.exitStatus;
    }
}

TEST(UrlLauncher, AFailureAfterItsWindowClosedIsDropped) {
    FakeUrlLauncher launcher(3);
    auto context = std::make_unique<QObject>();
    int failures = 0;
    openUrl(kUrl, context.get(), [&] { ++failures; });
    context.reset();
    ASSERT_TRUE(launcher.waitUntilHandled());
    EXPECT_EQ(launcher.opened(), kUrl);
    EXPECT_EQ(failures, 0);
}
