// Whether the senders scan the Download folder: the check over the settings that Preferences
// and the hub's start use.
#include "hub/service/SendingFolders.h"

#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

using namespace tamsel;
using namespace tamsel::hub;

namespace {

// One settings combination and the folders it should report.
struct Case {
    const char* what;
    QString downloadDir;
    bool sendEmails;
    QString emailFolder;
    bool sendTexts;
    QString textFolder;
    // The scanned folders reported, emails first ("" for a sender without a folder).
    QStringList reported;
};

// Formats each reported item as "email " or "text " followed by its scanned folder, in the order
// unscannedDownloadFolders gives them.
QStringList reportedOf(const CHubSettings& s) {
    QStringList out;
    for (const UnscannedDownloads& u : unscannedDownloadFolders(s))
        out << (u.emails ? "email " : "text ") + u.scannedFolder;
    return out;
}

}  // namespace

// A disabled sender is never reported. A scanned folder covers the Download folder when it is the
// fixed part before the first placeholder or an ancestor of it. Paths are compared by whole
// components after ".." is resolved, with a backslash taken as a separator, so "/srv/down" does
// not cover "/srv/downloads". A scanned folder below that fixed part, or an empty one for an
// enabled sender, is reported.
TEST(SendingFolders, DownloadFolderOutsideAScannedFolderIsReported) {
    // {documents} in the settings is expanded to this folder, so the expected reports name it.
    const QString docs = documentsFolder() + "/Tamsel Didav for iPad";
    const Case cases[] = {
        {"the defaults",
         CHubSettings().downloadDir,
         true,
         CHubSettings().emailFolder,
         true,
         CHubSettings().textFolder,
         {}},
        {"moved to a share, both on",
         "/mnt/nas/booth/{iPadName}",
         true,
         "{documents}/Tamsel Didav for iPad",
         true,
         "{documents}/Tamsel Didav for iPad",
         {"email " + docs, "text " + docs}},
        {"moved, emails off",
         "/mnt/nas/booth/{iPadName}",
         false,
         "{documents}/Tamsel Didav for iPad",
         true,
         "/mnt/nas",
         {}},
        {"moved, both off", "/mnt/nas/booth/{iPadName}", false, "/elsewhere", false, "/elsewhere", {}},
        {"scanned folder moved with it", "/mnt/nas/booth/{iPadName}", true, "/mnt/nas", true, "/mnt/nas/booth/", {}},
        {"the scanned folder is the download folder",
         "/srv/dl/{iPadName}/{path}",
         true,
         "/srv/dl",
         true,
         "/srv/dl",
         {}},
        {"a name that only begins alike",
         "/srv/downloads/{iPadName}",
         true,
         "/srv/down",
         false,
         "",
         {"email /srv/down"}},
        {"a sub-folder of the download folder",
         "/srv/dl/{iPadName}",
         true,
         "/srv/dl/pad1",
         false,
         "",
         {"email /srv/dl/pad1"}},
        {"scanned at the top", "/srv/dl/{iPadName}", true, "/", true, "\\srv", {}},
        {"\"..\" in the scanned folder", "/srv/dl/{iPadName}", true, "/srv/other/../dl", true, "/srv/dl/..", {}},
        {"no scanned folder", "/srv/dl/{iPadName}", false, "", true, "", {"text "}},
        {"a fixed download folder", "/srv/all", true, "/srv/all", true, "/srv/all/pad", {"text /srv/all/pad"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHubSettings s;
        s.downloadDir = c.downloadDir;
        s.sendEmails = c.sendEmails;
        s.emailFolder = c.emailFolder;
        s.sendTexts = c.sendTexts;
        s.textFolder = c.textFolder;
        EXPECT_EQ(reportedOf(s), c.reported);
    }
}

TEST(SendingFolders, AFolderReachedThroughALinkCountsAsInsideAndTheTextNamesBoth) {
    const QString home = test::testHome() + "/sending-folders";
    QDir(home).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(home + "/real/downloads"));
    // A symbolic link to the real folder; scanned through the link, the folder still covers the
    // Download folder.
    ASSERT_TRUE(QFile::link(home + "/real", home + "/link"));
    CHubSettings s;
    s.sendEmails = true;
    s.sendTexts = false;
    s.downloadDir = home + "/real/downloads/{iPadName}";
    s.emailFolder = home + "/link";
    EXPECT_TRUE(unscannedDownloadFolders(s).empty());

    s.emailFolder = home + "/link/downloads/other";
    // link/downloads/other resolves to a sub-folder of the Download folder's fixed part, so it is
    // reported.
    const std::vector<UnscannedDownloads> found = unscannedDownloadFolders(s);
    ASSERT_EQ(found.size(), 1u);
    // The text names the scanned folder as set, through the link, and the Download folder without
    // its {iPadName} part.
    EXPECT_EQ(unscannedDownloadsText(found[0]),
              "Emails are sent only for the requests in \"" + home +
                  "/link/downloads/other\" and its sub-folders, and the Download folder \"" + home +
                  "/real/downloads\" lies outside it: email requests uploaded by the iPads will not be sent.");
    // With texts on and no text folder, a second item follows the email one, and its text says why
    // nothing is sent.
    s.sendTexts = true;
    s.textFolder.clear();
    EXPECT_EQ(unscannedDownloadsText(unscannedDownloadFolders(s).at(1)),
              "Texts are not sent: no folder is set to scan for text requests.");
}
