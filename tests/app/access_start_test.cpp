// A start over an Access Vedivad.mdb, made by the tests' own Jet writer (tests/jet).
#include "app/frmVedivad.h"
#include "data/DataError.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ProgramTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using testsupport::ProgramTest;

namespace {

// Reads a whole file, or gives an empty array when it cannot be opened; the tests compare these
// bytes to prove a database was left as it was or kept exactly.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AccessStartTest : public ProgramTest {
protected:
    // The program's directory: the converter beside the program, and the fixture as its Vedivad.mdb.
    void install(const char* fixture)
    {
        // Makes the temporary folder the program's directory, so the Vedivad.mdb and the converter
        // the program finds there are the copies made here.
        forms::testing::setAppPath(dir.path());
        original = QStringLiteral(VEDIVAD_JET_FIXTURES "/") + fixture;
        // ASSERT_TRUE inside this void helper returns only from install, not from the calling
        // test, which then runs on.
        ASSERT_TRUE(QFile::copy(original, database()));
        ASSERT_TRUE(QFile::copy(VEDIVAD_MKDB, dir.filePath("vedivad-mkdb")));
    }
    QString database() const { return dir.filePath("Vedivad.mdb"); }
    // The files there, but the lock that one program per database holds from its start.
    QStringList files() const
    {
        // Hidden files are listed too, so a leftover such as a dot-file would make the comparison
        // fail; the list is sorted by name so it compares in a fixed order.
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        names.removeOne("Vedivad.mdb.lock");
        return names;
    }

    QTemporaryDir dir;
    QString original;
};

} // namespace

TEST_F(AccessStartTest, YesConvertsItAndTheMenuShowsItsCategoriesAndNotes)
{
    install("jet4-compressed.mdb");
    // The answers are used in the order queued: Yes to the question whether to convert, then OK to
    // the message that reports the result.
    forms::testing::queueMsgBoxAnswer(forms::vbYes);
    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    startProgram();

    const auto& messages = forms::testing::shownMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].title, "Vedivad");
    EXPECT_EQ(messages[0].buttons, forms::vbYesNo | forms::vbQuestion);
    EXPECT_TRUE(messages[0].prompt.contains("is an Access database")) << messages[0].prompt.toStdString();
    EXPECT_EQ(messages[1].title, "Vedivad");
    EXPECT_EQ(messages[1].buttons, forms::vbOKOnly);
    EXPECT_TRUE(messages[1].prompt.contains("3 categories and 4 notes came over.")) << messages[1].prompt.toStdString();

    frmVedivad& form = frmVedivad::instance();
    QStringList captions;
    // Items 0 and 1 are the two fixed menu items, so the categories start at index 2.
    for (int32_t i = 2; i <= form.mnuLevel2.UBound(); ++i)
        captions << form.mnuLevel2(i).Caption();
    EXPECT_EQ(captions, (QStringList{"Work (2)", QString::fromUtf8("Ünïcödé 日本語 ä € (1)"), "Empty category (0)"}));
    // The Access file is kept beside the converted database as Vedivad.mdb.access, byte for byte.
    EXPECT_EQ(bytesOf(database() + ".access"), bytesOf(original));
}

TEST_F(AccessStartTest, NoEndsTheProgramAndChangesNothing)
{
    install("jet4-compressed.mdb");
    // Answering No must end the program through ProgramEnded with exit code 0; if startProgram
    // returns, FAIL marks the test failed.
    forms::testing::queueMsgBoxAnswer(forms::vbNo);
    try {
        startProgram();
        FAIL() << "the program went on";
    } catch (const forms::testing::ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 0);
    }
    EXPECT_EQ(forms::testing::shownMessages().size(), 1u);
    EXPECT_FALSE(shell::testing::trayIconShown());
    EXPECT_EQ(files(), (QStringList{"Vedivad.mdb", "vedivad-mkdb"}));
    EXPECT_EQ(bytesOf(database()), bytesOf(original));
}

TEST_F(AccessStartTest, AFileThatCannotBeConvertedIsReportedWithItsReasonAndLeftAsItWas)
{
    // The fixture is refused by the converter; the DataError reaches the test out of startProgram,
    // and its text must name the reason.
    install("refused-password.mdb");
    forms::testing::queueMsgBoxAnswer(forms::vbYes);
    try {
        startProgram();
        FAIL() << "the program went on";
    } catch (const data::DataError& error) {
        EXPECT_TRUE(QString(error.what()).contains("protected by a password")) << error.what();
    }
    EXPECT_EQ(files(), (QStringList{"Vedivad.mdb", "vedivad-mkdb"}));
    EXPECT_EQ(bytesOf(database()), bytesOf(original));
}
