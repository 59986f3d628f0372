/*
 * Checks ShellExecuteA in its two modes. With recording on, as after the fixture's setup, the call
 * is only stored in shell::testing::shellCalls and nothing is started. With recording off, a shell
 * script named xdg-open, put first on PATH, writes its working directory, its argument count and
 * its first argument to a file. That shows each target, including ones full of shell syntax,
 * arrives as one literal argument. PATH and recording are put back at the end.
 */
#include "platform/forms/Form.h"
#include "platform/shell/Links.h"
#include "platform/shell/Testing.h"
#include "tests/platform/ShellTest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell;
using namespace shelltest;

namespace {

TEST_F(ShellTest, ShellExecuteIsRecordedUnderTesting)
{
    // Under testing the call is stored and returns 42 without opening anything.
    EXPECT_EQ(ShellExecuteA(GetDesktopWindow(), "Open", "https://example.com", "", "C:\\", SW_SHOWNORMAL), 42);
    ASSERT_EQ(shell::testing::shellCalls().size(), 1u);
    const auto& call = shell::testing::shellCalls().front();
    EXPECT_EQ(call.operation, "Open");
    EXPECT_EQ(call.file, "https://example.com");
    EXPECT_EQ(call.directory, "C:\\");
    EXPECT_EQ(call.showCommand, SW_SHOWNORMAL);
    EXPECT_NE(GetDesktopWindow(), 0);
    // The desktop handle is nonzero, yet no form answers to it.
    EXPECT_EQ(forms::windowFromHandle(GetDesktopWindow()), nullptr);
}

// The real call, with a recording xdg-open first on PATH.
TEST_F(ShellTest, ShellExecuteHandsTheTargetToXdgOpenAsOneArgument)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("xdg-open"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes to a .tmp file and renames it at the end, so the record appears whole
        // and the wait below never reads a half-written file.
        file.write("#!/bin/sh\n"
                   "out=\"$RECORD.tmp\"\n"
                   "pwd > \"$out\"\n"
                   "echo $# >> \"$out\"\n"
                   "printf '%s\\n' \"$1\" >> \"$out\"\n"
                   "mv \"$out\" \"$RECORD\"\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // Prepended so that this script is found before any other xdg-open.
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + path);
    shell::testing::recordShellCalls(false);
    for (const QString& target : {QStringLiteral("$(touch x)"), QStringLiteral(";rm -rf x"), QStringLiteral("-x"),
                                  QStringLiteral("a b\tc"), QStringLiteral("https://example.com/?q=1&r=`id`")}) {
        const QString record = dir.filePath(QStringLiteral("record"));
        // Removes the last target's record, so the wait sees only this call's output.
        QFile::remove(record);
        qputenv("RECORD", QFile::encodeName(record));
        EXPECT_EQ(ShellExecuteA(GetDesktopWindow(), "Open", target, "", "C:\\", SW_SHOWNORMAL), 42);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 5000));
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // For example, "a b\tc" must give "/\n1\na b\tc\n": the script ran in "/" rather than in
        // the passed "C:\\", it got one argument, and the space and tab were not split.
        EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("/\n1\n") + target + QStringLiteral("\n"));
    }
    EXPECT_EQ(ShellExecuteA(GetDesktopWindow(), "Open", "", "", "C:\\", SW_SHOWNORMAL), 2) << "nothing to open";
    shell::testing::recordShellCalls(true);
    qputenv("PATH", path);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x"))));
}

} // namespace
