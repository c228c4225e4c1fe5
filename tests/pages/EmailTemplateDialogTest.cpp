// The e-mail template form: its fields from and into the simple e-mail insertions, and the
// preview file.
#include "common/UrlLauncher.h"
#include "editor/pages/EmailTemplateDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

// Tests the e-mail template form, which loads its boxes from a copy of the settings' simple e-mail
// insertions and writes them back on OK. Its preview renders the template with the current boxes
// into a file in a private folder and opens it through the URL hook. Token lookup is
// case-sensitive; a later duplicate supplies the box value, and a missing token is appended on OK.
// Each form owns its own preview file until the form is destroyed. Write or open failures are
// shown through message boxes, which ScriptedMessageBoxes records.
QString tokenValue(const CPhotoboothSettings& s, const QString& token) { return s.GetSimpleEmailTokenValue(token); }

TEST(EmailTemplateForm, FieldsComeFromTheInsertionsAndGoBackOnOk) {
    CPhotoboothSettings s;
    s.simpleEmailSubject = "Hi there";
    // An empty facebook value must still load as an empty box rather than as a start value.
    s.SetSimpleEmailTokenValue("{{facebook}}", "");
    s.SetSimpleEmailTokenValue("{{twitter}}", "https://twitter.com/first");
    // A second twitter insertion is appended after the first so the duplicate rule can be seen.
    s.simple_email_insertions.append(CSimpleEmailToken("{{twitter}}", "https://twitter.com/later", "x"));
    // Removing the real logo token and adding one in a different case leaves no exact logo match.
    s.simple_email_insertions.removeAt(s.FindSimpleEmailToken("{{logo}}"));
    s.simple_email_insertions.append(CSimpleEmailToken("{{Logo}}", "https://other/logo.png", "<img>"));
    // The count is taken before the form runs, so the single appended logo insertion can be
    // checked.
    const int count = int(s.simple_email_insertions.size());

    CEmailTemplateDialog form(nullptr, s);
    form.OnInitDialog();
    EXPECT_EQ(controlText(form.table().control("subject")), "Hi there");
    EXPECT_EQ(controlText(form.table().control("facebookUrl")), "");
    EXPECT_EQ(controlText(form.table().control("twitterUrl")), "https://twitter.com/later");  // the later one wins
    // "{{Logo}}" is not the logo token: the logo box keeps its start value ...
    EXPECT_EQ(controlText(form.table().control("logoUrl")), EmailTemplateFields().logoUrl);
    EXPECT_EQ(controlText(form.table().control("messageText")), "Your photos taken with Tamsel Didav");

    setControlText(form.table().control("subject"), "New subject");
    setControlText(form.table().control("websiteUrl"), "https://booth.example");
    form.OnOK();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.settings.simpleEmailSubject, "New subject");
    EXPECT_EQ(tokenValue(form.settings, "{{website}}"), "https://booth.example");
    EXPECT_EQ(tokenValue(form.settings, "{{twitter}}"), "https://twitter.com/later");  // set on the first one
    // ... and OK appends a "{{logo}}" insertion whose text is the token.
    ASSERT_EQ(form.settings.simple_email_insertions.size(), count + 1);
    EXPECT_EQ(form.settings.simple_email_insertions.last(),
              CSimpleEmailToken("{{logo}}", EmailTemplateFields().logoUrl, "{{logo}}"));
    EXPECT_EQ(s.simpleEmailSubject, "Hi there");  // the caller's settings are its own
}

TEST(EmailTemplateForm, StartValuesWithoutInsertions) {
    CPhotoboothSettings s;
    // With no insertions at all, every box keeps the form's start value, and OK must create one
    // insertion per token in a fixed order.
    s.simple_email_insertions.clear();
    CEmailTemplateDialog form(nullptr, s);
    form.OnInitDialog();
    EXPECT_EQ(controlText(form.table().control("messageText")), "The quick brown fox jumps over the lazy dog!");
    EXPECT_EQ(controlText(form.table().control("footerPrefix")), "Powered by");
    EXPECT_EQ(controlText(form.table().control("footerUrlText")), "Your Photo Didav Company");
    form.OnOK();
    QStringList tokens;
    for (const CSimpleEmailToken& t : form.settings.simple_email_insertions) tokens << t.token;
    EXPECT_EQ(tokens,
              QStringList({"{{logo}}", "{{facebook}}", "{{instagram}}", "{{twitter}}", "{{website}}", "{{email}}",
                           "{{main_text}}", "{{footer_prefix}}", "{{footer_url}}", "{{footer_url_text}}"}));
}

class EmailPreview : public ::testing::Test {
protected:
    EmailPreview() {
        // The template mixes tokens with a literal {image} placeholder, an empty and a set link,
        // and non-ASCII main text. The golden-file comparison therefore covers substitution and
        // UTF-8 output.
        settings.simpleEmailMsg =
            "<html>\n<p>{{logo}}</p>\n{{main_text}}\n<p>{{facebook}} {{twitter}}</p>\n<img src=\"{image}\">\n"
            "{{footer_prefix}}\n</html>\n";
        settings.SetSimpleEmailTokenValue("{{facebook}}", "");
        settings.SetSimpleEmailTokenValue("{{twitter}}", "https://twitter.com/booth");
        settings.SetSimpleEmailTokenValue("{{main_text}}", QString::fromUtf8("Thanks for coming \u2013 \u00e9"));
        // The hook records each opened URL and returns canOpen, which lets a test make opening
        // fail.
        tamsel::setUrlOpenHook([this](const QString& url) {
            opened << url;
            return canOpen;
        });
    }
    ~EmailPreview() override { SetOpenUrlHook({}); }

    CPhotoboothSettings settings;
    QStringList opened;
    bool canOpen = true;
    ScriptedMessageBoxes boxes;
};

TEST_F(EmailPreview, WrittenByteForByteIntoAPrivateFolderAndRemovedWithTheForm) {
    QString path;
    {
        CEmailTemplateDialog form(nullptr, settings);
        form.OnInitDialog();
        form.table().get<QPushButton>("previewButton")->click();
        path = form.previewPath();
        ASSERT_FALSE(path.isEmpty());
        // The file is compared byte for byte with a stored expected file, so any change in
        // rendering or encoding fails here.
        EXPECT_EQ(readFile(path), readFile(sourceDir() + "/tests/pages/data/email_preview.html"));
        const QFileInfo folder(QFileInfo(path).path());
        // The folder must grant nothing to group or others, and it must not be the temp folder
        // itself.
        EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther |
                                          QFile::ExeGroup | QFile::ExeOther),
                  QFile::Permissions());
        EXPECT_NE(folder.absoluteFilePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_EQ(opened, QStringList({QUrl::fromLocalFile(path).toString()}));

        // A second preview replaces the file with the boxes as they are now.
        setControlText(form.table().control("twitterUrl"), "");
        form.OnPreview();
        EXPECT_EQ(form.previewPath(), path);
        // With the twitter box emptied, the rewritten file no longer contains that word, so
        // previews use the live boxes.
        EXPECT_FALSE(readFile(path).contains("Twitter"));
        form.reject();
    }
    // Destroying the form at the end of the block removes both the file and its folder.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).path()));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(EmailPreview, TwoFormsNeverShareAPreviewFile) {
    CEmailTemplateDialog first(nullptr, settings), second(nullptr, settings);
    first.OnInitDialog();
    second.OnInitDialog();
    first.OnPreview();
    second.OnPreview();
    EXPECT_NE(first.previewPath(), second.previewPath());
    EXPECT_TRUE(QFileInfo::exists(first.previewPath()));
    EXPECT_TRUE(QFileInfo::exists(second.previewPath()));
}

TEST_F(EmailPreview, FailuresAreReported) {
    CEmailTemplateDialog form(nullptr, settings);
    form.OnInitDialog();
    // Opening fails after the file is already written, which yields the open error.
    canOpen = false;
    form.OnPreview();
    const QString path = form.previewPath();
    // A folder in the file's place: the next write fails.
    QFile::remove(path);
    QDir().mkpath(path);
    canOpen = true;
    // Writing now fails, so the open hook is not reached again, and opened holds only the first,
    // failed attempt.
    form.OnPreview();
    EXPECT_EQ(boxes.texts(),
              QStringList({"Error opening the email preview:\n" + path, "Error writing the email preview:\n" + path}));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(EmailPreview, CancelAfterAPreviewLeavesTheSettings) {
    CEmailTemplateDialog form(nullptr, settings);
    form.OnInitDialog();
    setControlText(form.table().control("subject"), "Changed");
    form.OnPreview();
    form.reject();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // form.settings still equals the original settings, so neither the preview nor the edited
    // subject leaked in.
    EXPECT_EQ(differingKeys(form.settings, settings), QStringList());
}

TEST(EmailTemplateForm, HelpButtonAndF1OpenTheSharingArticle) {
    QStringList opened;
    SetOpenUrlHook([&](const QString& u) { opened << u; });
    CPhotoboothSettings s;
    CEmailTemplateDialog form(nullptr, s);
    form.table().get<QPushButton>("helpButton")->click();
    // F1 on the form takes the same path as the help button, so both recorded addresses match.
    QTest::keyClick(&form, Qt::Key_F1);
    SetOpenUrlHook({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].endsWith("/article/63-sharing-settings"));
    EXPECT_EQ(opened[1], opened[0]);
}

}  // namespace
