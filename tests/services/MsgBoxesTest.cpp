/*
 * Checks the message and list dialogs without a screen: a scripted service records each question
 * and hands back answers queued beforehand. Answers must be queued before the call that uses them.
 */
#include "services/MsgBoxes.h"
#include "services/ScriptedUiServices.h"

#include <gtest/gtest.h>

namespace msg_boxes_test {

using namespace rz;

TEST(MsgBoxes, LinesJoinWithLineFeedAndKeepEmptyLines)
{
    ScriptedUiServices ui;
    // An empty last line still adds its line feed, so "first" and "" give "first\n".
    ShowError2(ui, "first", "");
    ShowInformation3(ui, "a", "b", "c");
    ShowMessageBox(ui, "q", DlgType::Confirmation, mbYesNo);
    ASSERT_EQ(ui.questions().size(), 3);
    EXPECT_EQ(ui.questions()[0].text, "first\n");
    EXPECT_EQ(ui.questions()[0].type, DlgType::Error);
    EXPECT_EQ(ui.questions()[0].buttons, mbOK);
    EXPECT_EQ(ui.questions()[1].text, "a\nb\nc");
    EXPECT_EQ(ui.questions()[1].type, DlgType::Information);
    EXPECT_EQ(ui.questions()[2].buttons, mbYesNo);
}

TEST(MsgBoxes, ScriptedAnswersComeInOrder)
{
    ScriptedUiServices ui;
    ui.queueResult(ModalResult::No);
    EXPECT_EQ(ShowMessageBox(ui, "q", DlgType::Confirmation, mbYesNoCancel), ModalResult::No);
    // The queue held one answer, so this second call gets the scripted service's fallback, Yes.
    EXPECT_EQ(ShowMessageBox(ui, "q", DlgType::Confirmation, mbYesNoCancel), ModalResult::Yes);
}

TEST(MsgBoxes, ChooseFromListCancelAndEmptyList)
{
    ScriptedUiServices ui;
    ModalResult r;
    ui.queueChoice(1);
    EXPECT_EQ(ChooseFromList(ui, "Template selection", "Template", {"a", "b"}, r), 1);
    EXPECT_EQ(r, ModalResult::Yes);
    ui.queueChoice(-1);
    EXPECT_EQ(ChooseFromList(ui, "Template selection", "Template", {"a", "b"}, r), -1);
    EXPECT_EQ(r, ModalResult::Cancel);
    ui.queueChoice(0);
    // The queued 0 would pick an entry, but an empty list gives -1 regardless.
    EXPECT_EQ(ChooseFromList(ui, "c", "p", {}, r), -1);
}

}  // namespace msg_boxes_test
