// QR processing rules: applying, the test report, pattern checks and the JSON form.
#include "editor/sync/QRProcessing.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {
// Builds an entry from a pattern, a value template and a type, with qr1 as the default type.
CQRRegexEntry rule(const QString& regex, const QString& value, int type = qrp_qr1) {
    CQRRegexEntry e;
    e.regex = regex;
    e.value = value;
    e.type = type;
    return e;
}
}  // namespace

TEST(QRProcessing, TypeNamesAndDescriptions) {
    const QStringList names = {"qr1",  "qr2",      "qr3", "qr4", "qr5", "qr6", "qr7",   "qr8",       "qr9",
                               "qr10", "es1",      "es2", "es3", "es4", "es5", "email", "autoemail", "cc",
                               "text", "autotext", "c1",  "c2",  "c3",  "c4",  "c5"};
    for (int t = 0; t < qrp_count; ++t) {
        EXPECT_EQ(QRProcessingTypeName(t), names[t]);
        EXPECT_EQ(QRProcessingTypeFromName(names[t]), t);
    }
    EXPECT_EQ(QRProcessingTypeName(25), QStringLiteral("???"));
    EXPECT_EQ(QRProcessingTypeName(-1), QStringLiteral("???"));
    EXPECT_EQ(QRProcessingTypeFromName(QStringLiteral("QR1")), -1);
    EXPECT_EQ(QRProcessingTypeDescription(9), QStringLiteral("Assign value to QR string 10"));
    EXPECT_EQ(QRProcessingTypeDescription(12), QStringLiteral("Assign value to event string 3"));
    EXPECT_EQ(QRProcessingTypeDescription(17), QStringLiteral("Assign value to email cc"));
    EXPECT_EQ(QRProcessingTypeDescription(24), QStringLiteral("Assign value to command 5"));
    // A default-constructed entry matches any text and assigns group 1 to qr1.
    const CQRRegexEntry d;
    EXPECT_EQ(d.regex, QStringLiteral("(.*)"));
    EXPECT_EQ(d.type, 0);
    EXPECT_EQ(d.value, QStringLiteral("{1}"));
}

TEST(QRProcessing, Apply) {
    struct Case {
        CQRRegexEntry e;
        QString text, result;
    };
    // Apply returns the type name, "=", and the filled value URL-encoded as UTF-8, or an empty
    // string when no result is made. {n} takes group n and {0} the whole match, so "xy z" with
    // x(.*) gives c2 the value "xy z:y z". qrp_c1 + 1 is c2.
    const std::vector<Case> cases = {
        {CQRRegexEntry(), "ABC", "qr1=ABC"},
        {CQRRegexEntry(), "", "qr1="},
        {rule("(\\d+).*", "{1}"), "1234abcde", "qr1=1234"},
        {rule("(\\d+).*", "{1}"), "abcde", ""},
        {rule("(a)(b)(c)", "{3}{2}{1}"), "abc", "qr1=cba"},
        {rule("(a)(b)", "{5}-{2}"), "ab", "qr1=%7B5%7D-b"},  // {5} stays as written, then URL-encoded
        {rule("(a)|(b)", "[{1}][{2}]", qrp_email), "b", "email=%5B%5D%5Bb%5D"},  // a group that took no part
        {rule("x(.*)", "{0}:{1}", qrp_c1 + 1), "xy z", "c2=xy%20z%3Ay%20z"},
        {rule("b", "v"), "abc", ""},  // a full match is needed
        {rule("", "v"), "", ""},
        {rule("(", "v"), "(", ""},  // does not compile
        {rule("(.*)", "{1}", qrp_cc), "caf\u00e9", "cc=caf%C3%A9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.e.Apply(c.text), c.result) << c.e.regex.toStdString() << " on " << c.text.toStdString();
}

// The engine recurses per character; texts up to the bound must not exhaust the stack, whatever
// the pattern's groups (a plain 8 MB stack overflowed with these on long texts).
TEST(QRProcessing, LongTextsUpToTheBoundDoNotExhaustTheStack) {
    // 16384 characters sits exactly at the bound, and the alternations and repeated groups make
    // the engine recurse deeply.
    const QString text(16384, QChar('a'));
    for (const QString& pattern :
         {QStringLiteral("(a|b)*"), QStringLiteral("(.)*"), QStringLiteral("((a|b)|(c|d))*")}) {
        // Both Apply and the test report must produce the result for each pattern at the bound.
        EXPECT_EQ(rule(pattern, "x").Apply(text), "qr1=x") << pattern.toStdString();
        EXPECT_TRUE(TestQRRegexEntry(rule(pattern, "x"), text).endsWith("\n\nResult: qr1=x")) << pattern.toStdString();
    }
    EXPECT_EQ(rule("(a|b)*", "x").Apply(text + "a"), "");  // beyond the bound: not matched
}

// Patterns come from the user and from imported files: a deep one compiles on the large stack,
// and one beyond the length bound is neither compiled nor run.
TEST(QRProcessing, PatternsAreBoundedInLength) {
    // Two thousand nested groups compile, and group 1 is the outermost, capturing the "a".
    const QString deep = QString(2000, QChar('(')) + "a" + QString(2000, QChar(')'));
    CQRRegexEntry e;
    EXPECT_EQ(e.ValidateRegex(deep), QString());
    EXPECT_EQ(rule(deep, "{1}").Apply("a"), "qr1=a");

    // 4097 is one past the pattern bound. ValidateRegex rejects it and leaves e.regex at the last
    // valid pattern, deep. Apply then gives nothing, the report ends with the same message, and
    // exactly 4096 still runs.
    const QString tooLong = QString(4097, QChar('a'));
    EXPECT_EQ(e.ValidateRegex(tooLong), QStringLiteral("Regular expression is longer than 4096 characters"));
    EXPECT_EQ(e.regex, deep);
    EXPECT_EQ(rule(tooLong, "x").Apply(tooLong), "");
    EXPECT_TRUE(
        TestQRRegexEntry(rule(tooLong, "x"), "a").endsWith("\n\nRegular expression is longer than 4096 characters"));
    EXPECT_EQ(rule(QString(4096, QChar('a')), "x").Apply(QString(4096, QChar('a'))), "qr1=x");
}

// The report lists the regex, the text and the value, then a blank line, then the matches as
// {n}=capture. (x?) took part but captured nothing, so {2} is not listed.
TEST(QRProcessing, TestReport) {
    EXPECT_EQ(TestQRRegexEntry(rule("(\\d+)(x?).*", "n={1}", qrp_es1), "1234abc"),
              QStringLiteral("Testing regex: (\\d+)(x?).*\nwith string: 1234abc\nValue: n={1}\n"
                             "\nPattern matches:\n{0}=1234abc\n{1}=1234\n\nResult: es1=n=1234"));
    // With no match the matches block is empty, leaving three newlines before the result line.
    EXPECT_EQ(TestQRRegexEntry(rule("\\d+", "v"), "abc"),
              QStringLiteral("Testing regex: \\d+\nwith string: abc\nValue: v\n\n\nResult: no matches found"));
    EXPECT_EQ(TestQRRegexEntry(rule("", "v"), "abc"),
              QStringLiteral("Testing regex: \nwith string: abc\nValue: v\n\n\nUndefined error in regex"));
    // A pattern that fails to compile adds some error text after the header; its wording is not
    // fixed here.
    const QString bad = TestQRRegexEntry(rule("(ab", "v"), "abc");
    EXPECT_TRUE(bad.startsWith(QStringLiteral("Testing regex: (ab\nwith string: abc\nValue: v\n\n\n")));
    EXPECT_GT(bad.size(), QStringLiteral("Testing regex: (ab\nwith string: abc\nValue: v\n\n\n").size());
}

// On success, ValidateRegex returns an empty string and stores the pattern. On failure it returns
// a message and keeps the previous pattern, and an empty pattern gives "Undefined error in regex".
TEST(QRProcessing, ValidateRegex) {
    CQRRegexEntry e;
    EXPECT_EQ(e.ValidateRegex(QString()), QStringLiteral("Undefined error in regex"));
    EXPECT_EQ(e.regex, QStringLiteral("(.*)"));
    EXPECT_FALSE(e.ValidateRegex(QStringLiteral("[a-")).isEmpty());
    EXPECT_EQ(e.regex, QStringLiteral("(.*)"));
    EXPECT_EQ(e.ValidateRegex(QStringLiteral("x(\\w+)")), QString());
    EXPECT_EQ(e.regex, QStringLiteral("x(\\w+)"));
}

// The written JSON nests everything under a single root key with version "1.0", enable and
// entries. Each entry holds its type name, regex and value, with the backslash and quote of the
// second regex escaped.
TEST(QRProcessing, JsonRoundTripAndRefusals) {
    CQRProcessingSettings s;
    s.enable = true;
    s.entries = {CQRRegexEntry(), rule("(\\d+)\"", "{1}", qrp_cc), rule("x", "", qrp_c5)};
    const QString json = WriteQRProcessingSettings(s);
    EXPECT_EQ(json, QStringLiteral("{\"tamsel photobooth QR processing settings\":{\"version\":\"1.0\",\"enable\":true,"
                                   "\"entries\":[{\"type\":\"qr1\",\"regex\":\"(.*)\",\"value\":\"{1}\"},"
                                   "{\"type\":\"cc\",\"regex\":\"(\\\\d+)\\\"\",\"value\":\"{1}\"},"
                                   "{\"type\":\"c5\",\"regex\":\"x\",\"value\":\"\"}]}}"));
    CQRProcessingSettings back;
    ReadQRProcessingSettings(back, json);
    // Reading the text back gives equal settings, and "cc" reads as type 17.
    EXPECT_EQ(back, s);
    EXPECT_EQ(back.entries[1].type, 17);

    CQRProcessingSettings odd;
    odd.entries = {rule("a", "b", 99)};  // a type outside the table has no "type"
    EXPECT_EQ(WriteQRProcessingSettings(odd),
              QStringLiteral("{\"tamsel photobooth QR processing settings\":{\"version\":\"1.0\",\"enable\":false,"
                             "\"entries\":[{\"regex\":\"a\",\"value\":\"b\"}]}}"));

    // Reading skips entries whose type name is unknown (case counts) or missing, whose regex is
    // empty or missing, and items that are not objects. Of the six items only the es2 entry
    // survives, and its missing value reads as empty rather than the default "{1}".
    ReadQRProcessingSettings(
        back, QStringLiteral("{\"tamsel photobooth QR processing settings\":{\"enable\":true,\"entries\":["
                             "{\"type\":\"QR1\",\"regex\":\"a\"},{\"type\":\"qr2\",\"regex\":\"\"},{\"type\":\"qr3\"},"
                             "{\"regex\":\"a\"},{\"type\":\"es2\",\"regex\":\"b\"},7]}}"));
    EXPECT_TRUE(back.enable);
    ASSERT_EQ(back.entries.size(), 1);
    EXPECT_EQ(back.entries[0], rule("b", "", qrp_es1 + 1));

    // Empty text, invalid JSON, a non-object, a missing root key, or a root with no entries each
    // reset enable to false and clear the entries set just before.
    for (const char* text :
         {"", "not json", "[]", "{\"other\":{}}", "{\"tamsel photobooth QR processing settings\":{}}"}) {
        back.enable = true;
        back.entries = {CQRRegexEntry()};
        ReadQRProcessingSettings(back, QString::fromLatin1(text));
        EXPECT_FALSE(back.enable) << text;
        EXPECT_TRUE(back.entries.isEmpty()) << text;
    }
}
