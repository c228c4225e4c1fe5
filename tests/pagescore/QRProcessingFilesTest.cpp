// The QR code processing rules without their dialogs: their order and the test report.
#include "editor/pagescore/QRProcessingFiles.h"
#include "tests/pagescore/QRRules.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

// Each case gives the types already in the list, the type inserted, the index InsertQRRule is
// expected to return and the types expected afterwards; inserting a type the list already holds
// (email in the last case) returns -1 and leaves the list unchanged.
TEST(QRRules, InsertKeepsTheListSortedByTypeWithOneRuleEach) {
    struct Case {
        QList<int> before;
        int inserted;
        int index;
        QList<int> after;
    };
    const Case cases[] = {
        {{}, qrp_c1, 0, {qrp_c1}},
        {{qrp_qr1, qrp_c1}, qrp_autoemail, 1, {qrp_qr1, qrp_autoemail, qrp_c1}},
        {{qrp_qr1 + 1, qrp_c1}, qrp_qr1, 0, {qrp_qr1, qrp_qr1 + 1, qrp_c1}},
        {{qrp_qr1, qrp_c1}, qrp_c5, 2, {qrp_qr1, qrp_c1, qrp_c5}},
        {{qrp_qr1, qrp_email}, qrp_email, -1, {qrp_qr1, qrp_email}},
    };
    for (const Case& c : cases) {
        QList<CQRRegexEntry> rules;
        for (int t : c.before) rules << rule(t);
        EXPECT_EQ(InsertQRRule(rules, rule(c.inserted)), c.index) << c.inserted;
        EXPECT_EQ(types(rules), c.after) << c.inserted;
    }
}

// Expected report: a header line, the scanned text, then a blank line before each rule whose regex
// matches; {1} and {2} take the first two groups, so "ID:42 a b" gives "42/a b". The mailto rule
// does not match and is left out; the c1 value has no groups and stays as written. With no rules
// only the header and the text remain.
TEST(QRRules, TestReportShowsEachRuleDecoded) {
    const QList<CQRRegexEntry> rules = {rule(qrp_qr1, "ID:(\\d+) (.*)", "{1}/{2}"), rule(qrp_email, "mailto:(.*)"),
                                        rule(qrp_c1, ".*", "caf\u00e9+1 100%")};
    EXPECT_EQ(QRProcessingTestReport(rules, "ID:42 a b"),
              QString::fromUtf8("Testing QR processing with:\nID:42 a b\n\nqr1=42/a b\n\nc1=caf\u00e9+1 100%"));
    EXPECT_EQ(QRProcessingTestReport({}, "x"), "Testing QR processing with:\nx\n");
}

}  // namespace
