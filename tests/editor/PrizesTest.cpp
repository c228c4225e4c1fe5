// The prize list dialog and the prize editor.
#include "editor/app/PrizeEditor.h"
#include "editor/app/PrizesDlg.h"
#include "editor/app/SettingsPropertySheet.h"
#include "editor/shared/EditorUi.h"

#include "common/ui/MessageBox.h"
#include "tests/support/FakeUrlLauncher.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Builds a prize from its parts; the limit defaults to 0 and the value to an empty string, which
// is how the default prize is shown in the list.
CPrize prize(const QString& d, int w, int max = 0, const QString& v = {}) {
    CPrize p;
    p.description = d;
    p.weighting = w;
    p.maxActivations = max;
    p.value = v;
    return p;
}

// Reads the texts of the first six columns of top-level row r; the row must exist, since
// topLevelItem(r) is dereferenced unchecked.
QStringList row(QTreeWidget* list, int r) {
    QStringList out;
    for (int c = 0; c < 6; ++c) out << list->topLevelItem(r)->text(c);
    return out;
}

// The expected strings show whole percentages padded to six characters (100 of 400 gives "
// 25%"), fractions with five significant digits (1 of 3 gives "33.333%") and very small shares in
// exponent form, while a zero total yields an unpadded "100%".
TEST(PrizeProbability, Texts) {
    EXPECT_EQ(prizeProbabilityText(100, 400), "   25%");
    EXPECT_EQ(prizeProbabilityText(200, 400), "   50%");
    EXPECT_EQ(prizeProbabilityText(1, 3), "33.333%");
    EXPECT_EQ(prizeProbabilityText(400, 400), "  100%");
    EXPECT_EQ(prizeProbabilityText(1, 3000000), "3.3333e-05%");
    EXPECT_EQ(prizeProbabilityText(0, 0), "100%");
    EXPECT_EQ(prizeWeightingTitle(400), "Weighting (400)");
    // Weightings up to 1000000 each never overflow the sum.
    QList<CPrize> many(5000, prize("p", 1000000));
    // 5000 prizes of 1000000 each sum to 5000000000, above the 32-bit int maximum of about
    // 2147483647, so the sum has to be 64-bit.
    EXPECT_EQ(prizeWeightingSum(many), 5000000000LL);
}

// The weightings 100, 100 and 200 total 400, which the header shows; each row holds the 1-based
// number, description, weighting, probability, limit and value.
TEST(PrizesDialog, ListsPrizesWithTheirProbability) {
    CEventInfo event;
    event.prizes = {prize("default prize", 100), prize("Mug", 100, 5, "mug"), prize("Hat", 200, 0, "hat")};
    CPrizesDlg dlg(nullptr, &event);
    QTreeWidget* list = dlg.list();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->headerItem()->text(2), "Weighting (400)");
    EXPECT_EQ(row(list, 0), QStringList({"1", "default prize", "100", "   25%", "0", ""}));
    EXPECT_EQ(row(list, 1), QStringList({"2", "Mug", "100", "   25%", "5", "mug"}));
    EXPECT_EQ(row(list, 2), QStringList({"3", "Hat", "200", "   50%", "0", "hat"}));
}

// With the only prize weighing 0 the total is also 0, and the dialog falls back to the certain
// "100%" instead of dividing by zero.
TEST(PrizesDialog, ASingleDefaultPrizeOfWeightZeroIsCertain) {
    CEventInfo event;
    event.prizes = {prize("default prize", 0)};
    CPrizesDlg dlg(nullptr, &event);
    EXPECT_EQ(dlg.list()->topLevelItem(0)->text(3), "100%");
}

// The editor hook is swapped for a lambda that drives the editor in place of running it modally;
// its return value tells the dialog whether to keep the new prize.
TEST(PrizesDialog, AddProposesTheNextNumberAndAppendsOnOk) {
    CEventInfo event;
    event.prizes = {prize("default prize", 100)};
    CPrizesDlg dlg(nullptr, &event);
    QString caption;
    dlg.runPrizeEditor = [&](CEditPrizeDlg& ed) {
        ed.OnInitDialog();
        caption = ed.windowTitle();
        // With one prize present the proposed number is 1 + 1 = 2, used in both the description
        // and the value.
        EXPECT_EQ(ed.descriptionEdit()->text(), "Prize #2");
        EXPECT_EQ(ed.valueEdit()->text(), "2");
        EXPECT_EQ(ed.weightingEdit()->text(), "1");
        EXPECT_EQ(ed.maxAwardsEdit()->text(), "1");
        EXPECT_TRUE(ed.descriptionEdit()->isEnabled());
        ed.weightingEdit()->setText("300");
        ed.OnOK();
        return ed.result() == QDialog::Accepted;
    };
    dlg.OnAddPrize();
    EXPECT_EQ(caption, "Add Prize");
    ASSERT_EQ(event.prizes.size(), 2);
    EXPECT_EQ(event.prizes[1].description, "Prize #2");
    EXPECT_EQ(event.prizes[1].weighting, 300);
    EXPECT_EQ(dlg.selectedPrize(), 1);
    // After the new weighting of 300 the total is 100 + 300 = 400, so the new row shows 300 / 400
    // = 75% and becomes the selection.
    EXPECT_EQ(dlg.list()->topLevelItem(1)->text(3), "   75%");

    // A refused editor leaves the list as it was, with no prize appended.
    dlg.runPrizeEditor = [](CEditPrizeDlg&) { return false; };
    dlg.OnAddPrize();
    EXPECT_EQ(event.prizes.size(), 2);
}

// Row 0 counts as the default prize whatever its stored description: the editor shows "default
// prize" and limit 0 with both fields disabled, and on OK those values replace "renamed" and 7.
TEST(PrizesDialog, TheDefaultPrizeKeepsItsDescriptionAndNoLimitAndMayWeighZero) {
    CEventInfo event;
    event.prizes = {prize("renamed", 100, 7, "v0"), prize("Mug", 1)};
    CPrizesDlg dlg(nullptr, &event);
    dlg.selectRow(0);
    ScriptedMessageBoxes boxes;
    dlg.runPrizeEditor = [&](CEditPrizeDlg& ed) {
        ed.OnInitDialog();
        EXPECT_EQ(ed.windowTitle(), "Edit Prize");
        EXPECT_FALSE(ed.descriptionEdit()->isEnabled());
        EXPECT_FALSE(ed.maxAwardsEdit()->isEnabled());
        EXPECT_EQ(ed.descriptionEdit()->text(), "default prize");
        EXPECT_EQ(ed.maxAwardsEdit()->text(), "0");
        ed.weightingEdit()->setText("0");
        ed.valueEdit()->setText("nothing");
        ed.OnOK();
        return ed.result() == QDialog::Accepted;
    };
    dlg.OnEditPrize();
    // Weighting 0 is allowed for the default prize, so no message box appears.
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(event.prizes[0].description, "default prize");
    EXPECT_EQ(event.prizes[0].maxActivations, 0);
    EXPECT_EQ(event.prizes[0].weighting, 0);
    EXPECT_EQ(event.prizes[0].value, "nothing");
    EXPECT_EQ(dlg.selectedPrize(), 0);
}

// One row of the editor validation table; caption is the expected message box title.
struct EditorCase {
    const char* label;
    const char* weighting;
    const char* maxAwards;
    const char* message;  // empty: accepted
    const char* caption;
};

class PrizeEditorChecks : public ::testing::TestWithParam<EditorCase> {};

TEST_P(PrizeEditorChecks, RefusesWhatIsOutOfRange) {
    const EditorCase& c = GetParam();
    ScriptedMessageBoxes boxes;
    CEditPrizeDlg ed;
    // The proposal for three existing prizes is "Prize #4", which the refusal branch checks is
    // kept.
    ed.prize = proposedNewPrize(3);
    ed.OnInitDialog();
    ed.weightingEdit()->setText(c.weighting);
    ed.maxAwardsEdit()->setText(c.maxAwards);
    ed.OnOK();
    if (QString(c.message).isEmpty()) {
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(ed.result(), QDialog::Accepted);
    } else {
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.message);
        EXPECT_EQ(boxes.shown()[0].caption, c.caption);
        EXPECT_NE(ed.result(), QDialog::Accepted);
        // A refused OK must not write the typed values into the prize.
        EXPECT_EQ(ed.prize.description, "Prize #4");  // unchanged
    }
}

// The range messages use the application caption and come from checking each field as an integer,
// while the zero-weight message uses "Edit prize"; the last row shows both ranges are checked
// before the zero test.
const EditorCase kEditorCases[] = {
    {"accepted", "1", "0", "", ""},
    {"accepted_limits", "1000000", "1000", "", ""},
    {"weight_zero", "0", "1", "Prize weighting must be between 1 and 1000000", "Edit prize"},
    {"weight_too_big", "1000001", "1", "Please enter an integer between 0 and 1000000.", "Tamsel Didav Event Editor"},
    {"weight_not_number", "ten", "1", "Please enter an integer between 0 and 1000000.", "Tamsel Didav Event Editor"},
    {"weight_negative", "-1", "1", "Please enter an integer between 0 and 1000000.", "Tamsel Didav Event Editor"},
    {"max_too_big", "5", "1001", "Please enter an integer between 0 and 1000.", "Tamsel Didav Event Editor"},
    {"range_before_zero_check", "0", "1001", "Please enter an integer between 0 and 1000.",
     "Tamsel Didav Event Editor"},
};

// Each instantiation is named by its label, so the labels must be valid, unique test name parts.
INSTANTIATE_TEST_SUITE_P(Table, PrizeEditorChecks, ::testing::ValuesIn(kEditorCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Lists the texts of a menu's actions in order.
QStringList actionTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << a->text();
    return out;
}

// Without a selection no context menu is built.
TEST(PrizesDialog, ContextMenuAndDelete) {
    CEventInfo event;
    event.prizes = {prize("default prize", 100), prize("Mug", 1), prize("Hat", 2)};
    CPrizesDlg dlg(nullptr, &event);
    EXPECT_EQ(dlg.buildContextMenu(&dlg), nullptr);
    dlg.selectRow(0);
    std::unique_ptr<QMenu> first(dlg.buildContextMenu(&dlg));
    // The default prize's menu offers no Delete, and deleting it does nothing.
    EXPECT_EQ(actionTexts(first.get()), QStringList({"Edit prize...", "Add prize..."}));
    dlg.OnDeletePrize();
    EXPECT_EQ(event.prizes.size(), 3);  // the default prize stays
    dlg.selectRow(1);
    std::unique_ptr<QMenu> second(dlg.buildContextMenu(&dlg));
    EXPECT_EQ(actionTexts(second.get()), QStringList({"Edit prize...", "Delete prize", "Add prize..."}));
    // Deleting row 1 shifts "Hat" to index 1, and the list is rebuilt so its number reads "2".
    dlg.OnDeletePrize();
    ASSERT_EQ(event.prizes.size(), 2);
    EXPECT_EQ(event.prizes[1].description, "Hat");
    EXPECT_EQ(dlg.list()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.list()->topLevelItem(1)->text(0), "2");
}

TEST(PrizesDialog, HelpOpensThePrizeModeArticle) {
    QStringList opened;
    // F1 sends the help URL through this hook in place of a browser.
    SetOpenUrlHook([&](const QString& u) { opened << u; });
    CEventInfo event;
    event.prizes = {prize("default prize", 100)};
    CPrizesDlg dlg(nullptr, &event);
    QTest::keyClick(&dlg, Qt::Key_F1);
    // The hook is cleared before the ASSERT, which would return early and leave it installed for
    // later tests.
    SetOpenUrlHook({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith("/article/307-prize-mode"));
}

TEST(PrizesDialog, HelpSaysWhenTheLauncherFindsNoBrowser) {
    CEventInfo event;
    CPrizesDlg dlg(nullptr, &event);
    const QString url = editorHelpUrl("/article/307-prize-mode");
    // Status 3 is a failing launch that must report the URL in an information box; status 0 is
    // success and must show nothing.
    for (int exitStatus : {3, 0}) {
        ScriptedMessageBoxes boxes;
        tamsel::test::FakeUrlLauncher launcher(exitStatus);
        QTest::keyClick(&dlg, Qt::Key_F1);
        // The launch is awaited, so the message box check follows the launcher's result.
        ASSERT_TRUE(launcher.waitUntilHandled());
        EXPECT_EQ(launcher.opened(), url);
        if (exitStatus == 0) {
            EXPECT_TRUE(boxes.shown().empty());
            continue;
        }
        ASSERT_EQ(boxes.texts(), QStringList{"Unable to open a web browser for the help page:\n" + url});
        EXPECT_EQ(boxes.shown()[0].caption, "Tamsel Didav Event Editor");
        EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Information);
    }
}

}  // namespace

namespace {

// The columns take their shares (3, 32, 15, 10, 13 and 27 %) of the list's visible width less
// 4 pixels.
void expectColumnShares(QTreeWidget* list, const char* when) {
    // Integer division truncates each share; a width of 600 gives column 1 600 * 32 / 100 = 192.
    const int width = list->viewport()->width() - 4;
    // A narrow viewport would make the shares too small to tell apart.
    ASSERT_GT(width, 200) << when;
    const int shares[] = {3, 32, 15, 10, 13, 27};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(list->columnWidth(c), width * shares[c] / 100) << when << " column " << c;
}

}  // namespace

TEST(PrizesDialog, ColumnsTakeTheirSharesFromTheFirstPaintAndOnEveryResize) {
    CEventInfo event;
    event.prizes = {prize("default prize", 100), prize("Mug", 100, 5, "mug")};
    CPrizesDlg dlg(nullptr, &event);
    dlg.show();
    // Waiting for exposure makes the first check see widths set at the first paint.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    expectColumnShares(dlg.list(), "shown");
    dlg.resize(980, 400);
    // Processing events lets the resize reach the list before the widths are read.
    QCoreApplication::processEvents();
    expectColumnShares(dlg.list(), "wider");
    // Column 1 above 280 needs the viewport less 4 to exceed 875 pixels, which proves the columns
    // grew with the window.
    EXPECT_GT(dlg.list()->columnWidth(1), 280);
    dlg.resize(500, 300);
    QCoreApplication::processEvents();
    expectColumnShares(dlg.list(), "narrower");
}
