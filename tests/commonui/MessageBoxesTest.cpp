// The message boxes' test seam: a scripted implementation records each box and answers it.
#include "common/ui/MessageBox.h"

#include <gtest/gtest.h>

using namespace tamsel;

TEST(MessageBoxes, ScriptedBoxesRecordAndAnswer) {
    ScriptedMessageBoxes boxes;
    boxes.answer(MbAnswer::No);
    EXPECT_EQ(showMessage(nullptr, "Cap", "Sure?", MbIcon::Question, MbButtons::YesNo), MbAnswer::No);
    EXPECT_EQ(showMessage(nullptr, "Cap", "Again?", MbIcon::Question, MbButtons::YesNo), MbAnswer::Yes);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].caption, QString("Cap"));
    EXPECT_EQ(boxes.texts(), QStringList({"Sure?", "Again?"}));
}
