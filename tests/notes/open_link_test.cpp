/*
 * Double-clicking a note's body must hand the selected text, unchanged, to the shell's "Open"
 * operation. Each call is checked for its file, empty parameters, directory "C:\\" and show
 * command 1. A double-click must never alter the body or save it. The second test drives a real
 * mouse double-click and expects the whole link under the pointer to be selected and opened.
 */
#include "tests/notes/NotesTest.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <vector>

using namespace notestest;

namespace {

using OpenLinkTest = NotesTest;

// The rows hold shell metacharacters, a leading dash and a zero-length selection. Each must arrive
// as the file exactly as selected, and an empty selection gives an empty file, not an error box.
TEST_F(OpenLinkTest, DoubleClickHandsExactlyTheSelectedTextToTheOpener)
{
    struct Case {
        QString body;
        int selStart, selLength;
        QString target;
    };
    const std::vector<Case> table = {
        {"see http://example.com/a?b=1&c=2 now", 4, 28, "http://example.com/a?b=1&c=2"},
        {"run $(touch x) here", 4, 10, "$(touch x)"},
        {"a ;rm -rf / b", 2, 3, ";rm"},
        {"flag -n here", 5, 2, "-n"},
        {"nothing selected", 3, 0, ""},
    };
    const qint64 work = db.addCategory("Work");
    std::vector<qint64> ids;
    // All notes are in one category, so opening it puts note i in slot i.
    for (const Case& c : table)
        ids.push_back(addNote(work, "link", c.body));
    startProgram();
    openCategory(0);

    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].body.toStdString());
        frmJotlet& note = window(i);
        note.txtBody.setSelStart(table[i].selStart);
        note.txtBody.setSelLength(table[i].selLength);

        note.txtBody.DblClick();

        // Shell calls accumulate across iterations, so after note i exactly i + 1 calls exist and
        // the newest one is this note's.
        ASSERT_EQ(shell::testing::shellCalls().size(), i + 1);
        const shell::testing::ShellCall& call = shell::testing::shellCalls().back();
        EXPECT_EQ(call.operation, "Open");
        EXPECT_EQ(call.file, table[i].target);
        EXPECT_EQ(call.parameters, "");
        EXPECT_EQ(call.directory, "C:\\");
        EXPECT_EQ(call.showCommand, 1);
        EXPECT_EQ(note.txtBody.Text(), table[i].body);
        // The stored body must still equal the original, so the double-click triggered no save.
        EXPECT_EQ(storedBody(ids[i]), table[i].body);
    }
    EXPECT_TRUE(forms::testing::shownMessages().empty());
}

TEST_F(OpenLinkTest, RealDoubleClickOpensTheWordUnderThePointer)
{
    const QString body = "see http://example.com/a?b=1 now";
    addNote(db.addCategory("Work"), "link", body, {0, 0, 3000, 6000});
    startProgram();
    openCategory(0);
    auto* edit = qobject_cast<QPlainTextEdit*>(window(0).txtBody.widget());
    ASSERT_NE(edit, nullptr);
    QTextCursor inside(edit->document());
    // The cursor is placed two characters into "example", inside the link, away from its ends.
    inside.setPosition(body.indexOf("example") + 2);

    QTest::mouseDClick(edit->viewport(), Qt::LeftButton, {}, edit->cursorRect(inside).center());

    ASSERT_EQ(shell::testing::shellCalls().size(), 1u);
    // The selection covers the link up to the space, query included, and stops before " now".
    EXPECT_EQ(shell::testing::shellCalls()[0].file, "http://example.com/a?b=1");
    EXPECT_EQ(window(0).txtBody.Text(), body);
    EXPECT_TRUE(forms::testing::shownMessages().empty());
}

} // namespace
