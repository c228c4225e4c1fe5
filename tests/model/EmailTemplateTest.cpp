/*
 * Tests reading e-mail template XML into CEmailTemplateSettings, and how a loaded template reaches
 * new CPhotoboothSettings. Loaders report failure by throwing a QString, which loadError catches
 * and returns. LoadEmailTemplateFile called with only a path fills the global theEmailTemplate.
 * Settings constructed afterwards take their simple message and insertion texts from it. Tests
 * therefore reset theEmailTemplate once done, so that later settings fall back to the built-in
 * message.
 */
#include "editor/model/EmailTemplate.h"
#include "editor/model/PhotoboothSettings.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Returns the thrown text, or an empty QString on success. The XML itself must parse.
QString loadError(const QByteArray& xml, CEmailTemplateSettings& t) {
    pugi::xml_document doc;
    EXPECT_TRUE(ParseXmlDocument(xml, doc));
    try {
        LoadEmailTemplate(doc.document_element(), t);
    } catch (const QString& text) {
        return text;
    }
    return {};
}

}  // namespace

// A repeated token keeps the last text, "second". A text without a token and an element other than
// text are skipped. A self-closing text yields an empty value. The escaped message is stored
// unescaped.
TEST(EmailTemplate, Loading) {
    CEmailTemplateSettings t;
    EXPECT_EQ(loadError("<tamsel_didav><email_template><insertions>"
                        "<text token=\"{{logo}}\">first</text><text token=\"{{logo}}\">second</text>"
                        "<text>no token</text><item token=\"{{x}}\">ignored</item>"
                        "<text token=\"{{main_text}}\"/></insertions>"
                        "<msgHTML>&lt;p&gt;{{main_text}}&lt;/p&gt;</msgHTML></email_template></tamsel_didav>",
                        t),
              QString());
    EXPECT_EQ(t.insertions.size(), 2);
    EXPECT_EQ(t.insertions.value(QStringLiteral("{{logo}}")), QStringLiteral("second"));
    EXPECT_EQ(t.insertions.value(QStringLiteral("{{main_text}}")), QString());
    EXPECT_EQ(t.msgHTML, QStringLiteral("<p>{{main_text}}</p>"));

    // A template with an empty message element loads an empty message.
    EXPECT_EQ(loadError("<tamsel_didav><email_template><msgHTML/></email_template></tamsel_didav>", t), QString());
    EXPECT_TRUE(t.msgHTML.isEmpty());
    EXPECT_TRUE(t.insertions.isEmpty());  // emptied, no insertions element
}

// Each rejected root leaves t untouched. The root name is matched case-sensitively, so
// Tamsel_didav fails. A bare tamsel_didav fails too.
TEST(EmailTemplate, WrongFilesChangeNothing) {
    CEmailTemplateSettings t;
    t.msgHTML = QStringLiteral("keep");
    t.insertions.insert(QStringLiteral("{{a}}"), QStringLiteral("b"));
    for (const char* xml : {"<events/>", "<tamsel_didav/>", "<Tamsel_didav><email_template/></Tamsel_didav>"}) {
        EXPECT_EQ(loadError(xml, t), QStringLiteral("XML file is not email_template file")) << xml;
        EXPECT_EQ(t.msgHTML, QStringLiteral("keep"));
        EXPECT_EQ(t.insertions.size(), 1);
    }
}

// A missing file and malformed XML give different messages, each followed by a newline and the
// path.
TEST(EmailTemplate, FileErrorsAndNewSettings) {
    const QString missing = test::testHome() + QStringLiteral("/no_template.xml");
    CEmailTemplateSettings t;
    try {
        LoadEmailTemplateFile(missing, t);
        ADD_FAILURE();
    } catch (const QString& text) {
        EXPECT_EQ(text, QStringLiteral("email template file not found:\n") + missing);
    }
    const QString broken = test::testHome() + QStringLiteral("/broken_template.xml");
    test::writeFile(broken, "<tamsel_didav><email_template>");
    try {
        LoadEmailTemplateFile(broken, t);
        ADD_FAILURE();
    } catch (const QString& text) {
        EXPECT_EQ(text, QStringLiteral("email_template file is not a valid XML file:\n") + broken);
    }

    const QString good = test::testHome() + QStringLiteral("/email_template.xml");
    test::writeFile(good,
                    "<tamsel_didav><email_template><insertions><text token=\"{{logo}}\">L</text></insertions>"
                    "<msgHTML>M</msgHTML></email_template></tamsel_didav>");
    // Settings built now read the global template. The first insertion takes its text L, and the
    // next one stays empty.
    LoadEmailTemplateFile(good);  // the global template
    CPhotoboothSettings s;
    EXPECT_EQ(s.simpleEmailMsg, QStringLiteral("M"));
    EXPECT_EQ(s.simple_email_insertions[0].text, QStringLiteral("L"));
    EXPECT_TRUE(s.simple_email_insertions[1].text.isEmpty());
    // Resetting the global template makes new settings use the built-in message again.
    theEmailTemplate = CEmailTemplateSettings();
    CPhotoboothSettings builtIn;
    EXPECT_EQ(builtIn.simpleEmailMsg, CPhotoboothSettings::BuiltInSimpleEmailHtml());
}

// The template shipped beside the editor: a new profile's simple e-mail, built from it the way
// the booth builds it (each placeholder replaced by its fragment, the placeholder inside the
// fragment by the operator's value), carries every value the operator entered and the photo.
TEST(EmailTemplate, ShippedTemplateCarriesEveryValueAndThePhoto) {
    LoadEmailTemplateFile(test::sourceDir() + QStringLiteral("/editor/app/email_template.xml"));
    CPhotoboothSettings s;
    // s was built before the reset, so it still carries the shipped template. The reset keeps that
    // template from reaching later tests.
    theEmailTemplate = CEmailTemplateSettings();
    ASSERT_EQ(s.simple_email_insertions.size(), 10);
    QStringList values;
    for (const CSimpleEmailToken& t : s.simple_email_insertions) {
        // A token such as "{{x}}" gets the value "operator-value-of-x", unique per token.
        const QString value = QStringLiteral("operator-value-of-") + QString(t.token).remove('{').remove('}');
        s.SetSimpleEmailTokenValue(t.token, value);
        values << value;
    }
    QString mail = s.simpleEmailMsg;
    for (const CSimpleEmailToken& t : s.simple_email_insertions) {
        EXPECT_TRUE(t.text.contains(t.token)) << t.token.toStdString() << " fragment: " << t.text.toStdString();
        // The fragment must hold its own token. Each token in the message is replaced by its
        // fragment with the inner token already swapped for the operator's value.
        mail.replace(t.token, QString(t.text).replace(t.token, t.value));
    }
    for (const QString& value : values) EXPECT_TRUE(mail.contains(value)) << value.toStdString();
    EXPECT_TRUE(mail.contains(QStringLiteral("src=\"{image}\""))) << mail.toStdString();
    EXPECT_FALSE(mail.contains(QStringLiteral("{{"))) << mail.toStdString();
    // No address of its own: every link comes from the operator's values.
    EXPECT_FALSE(mail.contains(QStringLiteral("http"))) << mail.toStdString();
}
