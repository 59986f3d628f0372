// Where the program must end (the session ends, an unexpected error): every open note is
// saved, and the text of a note that cannot be saved comes back at the next start.
#include "add/frmAdd.h"
#include "app/frmVedivad.h"
#include "data/DataError.h"
#include "notes/frmJotlet.h"
#include "platform/forms/ErrorBoundary.h"
#include "tests/support/ProgramTest.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class RecoveryTest : public testsupport::ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        forms::testing::setScreenSize(15360, 11520);
        const qint64 work = db.addCategory("Work");
        const QDateTime stored(QDate(2008, 3, 1), QTime(12, 0));
        typedId = db.addNote({work, "Typed", "old", stored, 300, 400, 2000, 3000});
        untouchedId = db.addNote({work, "Untouched", "same", stored, 600, 700, 2000, 3000});
        startProgram();
        int32_t work0 = 0;
        modVedivad::ShowCategory(work0);
        modVedivad::NoteWindows.at(0)->txtBody.setText("old and new");
    }

    void refuseSaves()
    {
        db.exec(
            "CREATE TRIGGER refuse_saves BEFORE UPDATE ON tblVedivad BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    }

    // Runs what ends the program; returns its exit code.
    static int endedWith(const std::function<void()>& ending)
    {
        try {
            ending();
        } catch (const forms::testing::ProgramEnded& ended) {
            return ended.exitCode;
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    // The program started again over the same folder; it is to show that many boxes.
    void restart(int boxes)
    {
        forms::testing::reset();
        forms::testing::setScreenSize(15360, 11520);
        for (int i = 0; i < boxes; ++i)
            forms::testing::queueMsgBoxAnswer(forms::vbOK);
        shell::testing::reset();
        modVedivad::ResetProgramState();
        startProgram();
    }

    QString body(qint64 id) const
    {
        return db.scalar(QString("SELECT Body FROM tblVedivad WHERE UniqueID = %1").arg(id)).toString();
    }
    QString recoveryPath() const { return db.dir() + "/Vedivad.mdb.recovery"; }

    qint64 typedId = 0, untouchedId = 0;
};

TEST_F(RecoveryTest, SessionEndSavesEveryNoteWithoutAQuestion)
{
    EXPECT_EQ(endedWith([] { modVedivad::EndProgram(0); }), 0);
    EXPECT_EQ(body(typedId), "old and new");
    EXPECT_TRUE(forms::testing::shownMessages().empty());
    EXPECT_FALSE(QFile::exists(recoveryPath()));
    EXPECT_EQ(QFileInfo(db.path() + "-wal").size(), 0) << "the database is closed whole";
}

TEST_F(RecoveryTest, AnUnexpectedErrorSavesEveryNoteBeforeTheEnd)
{
    forms::guard([] { throw data::DataError("something unexpected"); });
    EXPECT_EQ(forms::testing::programEnds(), 1);
    EXPECT_EQ(forms::testing::guardedErrors(), std::vector<QString>{"something unexpected"});
    EXPECT_EQ(body(typedId), "old and new");
}

TEST_F(RecoveryTest, TextThatCannotBeSavedAtTheEndComesBackAtTheNextStart)
{
    refuseSaves();
    EXPECT_EQ(endedWith([] { modVedivad::EndProgram(0); }), 0);
    EXPECT_TRUE(forms::testing::shownMessages().empty()) << "no box at the end of a session";
    EXPECT_EQ(body(typedId), "old");
    ASSERT_TRUE(QFile::exists(recoveryPath()));
    EXPECT_EQ(QFileInfo(recoveryPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0)
        << "notes are private";

    // Still failing at the next start: the file stays, the program goes on.
    restart(1);
    ASSERT_EQ(forms::testing::shownMessages().size(), 1u);
    EXPECT_TRUE(forms::testing::shownMessages()[0].prompt.contains("disk is full"));
    EXPECT_TRUE(QFile::exists(recoveryPath()));
    EXPECT_TRUE(shell::testing::trayIconShown());
    EXPECT_EQ(body(typedId), "old");

    db.exec("DROP TRIGGER refuse_saves");
    restart(1);
    EXPECT_EQ(body(typedId), "old and new");
    EXPECT_EQ(body(untouchedId), "same");
    ASSERT_EQ(forms::testing::shownMessages().size(), 1u);
    EXPECT_EQ(forms::testing::shownMessages()[0].prompt,
              "When Vedivad last ended, it could not save the text of these notes and kept it. It is stored now:\n\n"
              "\"Typed\": back in its note");
    EXPECT_FALSE(QFile::exists(recoveryPath())) << "removed once all is stored";
}

TEST_F(RecoveryTest, TextOfANoteThatIsGoneComesBackInTheCategoryRecovered)
{
    refuseSaves();
    endedWith([] { modVedivad::EndProgram(0); });
    db.exec("DROP TRIGGER refuse_saves");
    db.exec(QString("DELETE FROM tblVedivad WHERE UniqueID = %1").arg(typedId));

    restart(1);

    const auto rows = db.rows("SELECT c.Name, n.Title, n.Body, n.WindowTop, n.WindowLeft FROM tblVedivad n "
                              "JOIN tblCat c ON c.UniqueID = n.CatID WHERE n.Title = 'Typed'");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QVector<QVariant>{"Recovered", "Typed", "old and new", 300, 400}));
    EXPECT_TRUE(
        forms::testing::shownMessages()[0].prompt.contains("\"Typed\": in a new note of the category \"Recovered\""));
    EXPECT_EQ(frmVedivad::instance().mnuLevel2(3).Caption(), "Recovered (1)");
    EXPECT_FALSE(QFile::exists(recoveryPath()));
}

TEST_F(RecoveryTest, KeptTextIsAddedToWhatTheFileHoldsAlready)
{
    refuseSaves();
    endedWith([] { modVedivad::EndProgram(0); });
    restart(1); // cannot store it yet
    int32_t work0 = 0;
    modVedivad::ShowCategory(work0);
    modVedivad::NoteWindows.at(1)->txtBody.setText("same, changed");
    endedWith([] { modVedivad::EndProgram(0); });

    QFile file(recoveryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll())["notes"].toArray().size(), 2 + 2)
        << "two windows each time, the second time with the first time's notes kept";
}

// Kept text goes back only into the note it was typed into: the same database file, and a row
// with its UniqueID, title and creation stamp. A backup put in place, or another file, holds
// other notes under the same numbers: the text then comes back as a new note of "Recovered".
struct KeptFor {
    const char* name;
    // What happened before the next start, to the database and to the recovery file.
    std::function<void(testsupport::TestDatabase&, const QString&)> meanwhile;
    bool backInItsNote;
};

class KeptTextTest : public RecoveryTest, public ::testing::WithParamInterface<KeptFor> { };

void ReplaceInEveryKeptNote(const QString& recoveryPath, const char* field, const QJsonValue& value)
{
    QFile file(recoveryPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray notes = document["notes"].toArray();
    for (qsizetype i = 0; i < notes.size(); ++i) {
        QJsonObject note = notes[i].toObject();
        note[field] = value;
        notes[i] = note;
    }
    document["notes"] = notes;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(document).toJson());
}

void PrintTo(const KeptFor& kept, std::ostream* os)
{
    *os << kept.name;
}

TEST_P(KeptTextTest, GoesBackOnlyIntoTheSameNote)
{
    refuseSaves();
    endedWith([] { modVedivad::EndProgram(0); });
    db.exec("DROP TRIGGER refuse_saves");
    GetParam().meanwhile(db, recoveryPath());
    const auto before = db.rows(QString("SELECT Title, Body FROM tblVedivad WHERE UniqueID = %1").arg(typedId));

    restart(1);

    ASSERT_EQ(forms::testing::shownMessages().size(), 1u);
    const QString& told = forms::testing::shownMessages()[0].prompt;
    const auto recovered
        = db.rows("SELECT n.Body FROM tblVedivad n JOIN tblCat c ON c.UniqueID = n.CatID WHERE c.Name = 'Recovered'");
    if (GetParam().backInItsNote) {
        EXPECT_EQ(body(typedId), "old and new");
        EXPECT_TRUE(told.contains("back in its note")) << told.toStdString();
        EXPECT_TRUE(recovered.isEmpty());
    } else {
        EXPECT_EQ(db.rows(QString("SELECT Title, Body FROM tblVedivad WHERE UniqueID = %1").arg(typedId)), before)
            << "another note under the same number is left alone";
        EXPECT_TRUE(told.contains("in a new note of the category \"Recovered\"")) << told.toStdString();
        EXPECT_EQ(recovered, (QVector<QVector<QVariant>>{{"old and new"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Notes, KeptTextTest,
    ::testing::Values(
        KeptFor{"the same note", [](testsupport::TestDatabase&, const QString&) {}, true},
        KeptFor{"another note under its number",
                [](testsupport::TestDatabase& db, const QString&) {
                    db.exec("UPDATE tblVedivad SET Title = 'Passwords', DateID = '2011-05-06 07:08:09', Body = "
                            "'secret' WHERE Title = 'Typed'");
                },
                false},
        KeptFor{"the same title, created at another time",
                [](testsupport::TestDatabase& db, const QString&) {
                    db.exec(
                        "UPDATE tblVedivad SET DateID = '2011-05-06 07:08:09', Body = 'other' WHERE Title = 'Typed'");
                },
                false},
        KeptFor{"another database file",
                [](testsupport::TestDatabase&, const QString& recovery) {
                    ReplaceInEveryKeptNote(recovery, "Database", "/elsewhere/Vedivad.mdb");
                },
                false}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::erase(name, ',');
        return name;
    });

// A recovery file that cannot be read is never written over, nor is one set aside before.
TEST_F(RecoveryTest, EveryUnreadableRecoveryFileIsKept)
{
    refuseSaves();
    for (const QByteArray& unreadable : {QByteArray("first {"), QByteArray("second {")}) {
        QFile file(recoveryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(unreadable);
        file.close();
        endedWith([] { modVedivad::EndProgram(0); });
        restart(1); // the kept text cannot be stored yet: the saves are still refused
        int32_t work0 = 0;
        modVedivad::ShowCategory(work0);
        modVedivad::NoteWindows.at(0)->txtBody.setText("old and new");
        QFile::remove(recoveryPath());
    }
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    EXPECT_EQ(read(recoveryPath() + ".unreadable"), "first {");
    EXPECT_EQ(read(recoveryPath() + ".unreadable.2"), "second {");
}

// Text that cannot be written anywhere is never reported as kept: the end says so on the
// standard error and ends with a failure.
TEST_F(RecoveryTest, TextThatCannotBeKeptEndsWithAFailure)
{
    refuseSaves();
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit before = limit;
    limit.rlim_cur = 16; // every file the end writes is cut short, as on a full disk
    setrlimit(RLIMIT_FSIZE, &limit);
    // Into a pipe, which the limit does not cut.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int stderrWas = ::dup(2);
    ::dup2(pipeEnds[1], 2);
    const int exitCode = endedWith([] { modVedivad::EndProgram(0); });
    ::dup2(stderrWas, 2);
    ::close(stderrWas);
    ::close(pipeEnds[1]);
    setrlimit(RLIMIT_FSIZE, &before);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(said.find("could NOT keep"), std::string::npos) << said;
    EXPECT_NE(said.find("old and new"), std::string::npos) << "the text itself is on the standard error";
    EXPECT_FALSE(QFile::exists(recoveryPath()));
}

// What is typed into the Add dialog is kept against a crash within 2 seconds, and comes back
// at the next start; once the dialog is closed, nothing of it is kept.
TEST_F(RecoveryTest, TheAddDialogsTextIsKeptWhileItIsOpen)
{
    QByteArray keptWhileOpen;
    forms::testing::onNextModal([&](forms::Form& form) {
        auto& dialog = dynamic_cast<frmAdd&>(form);
        dialog.txtTitle.setText("Call Ann");
        dialog.txtBody.setText("about Sunday");
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(recoveryPath()); }, 2000));
        QFile file(recoveryPath());
        if (file.open(QIODevice::ReadOnly))
            keptWhileOpen = file.readAll();
        dialog.imgCancel.Click();
    });
    modVedivad::NewJotlet();
    ASSERT_TRUE(keptWhileOpen.contains("about Sunday")) << keptWhileOpen.toStdString();
    EXPECT_FALSE(QFile::exists(recoveryPath())) << "cancelled: nothing is kept";

    // Had the program crashed with the dialog open, the next start stores it.
    QFile file(recoveryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(keptWhileOpen);
    file.close();
    restart(1);
    EXPECT_EQ(db.rows("SELECT n.Title, n.Body FROM tblVedivad n JOIN tblCat c ON c.UniqueID = n.CatID WHERE c.Name = "
                      "'Recovered'"),
              (QVector<QVector<QVariant>>{{"Call Ann", "about Sunday"}}));
}

// A table of what is typed into the Add dialog when the program must end, and what the next
// start stores of it (nothing when it is blank).
struct TypedInTheDialog {
    const char* what;
    QString title, category, body;
    QVector<QVariant> stored; // category, title, body, place and size of the new note
};

void PrintTo(const TypedInTheDialog& typed, std::ostream* os)
{
    *os << typed.what;
}

class AddDialogAtTheEnd : public RecoveryTest, public ::testing::WithParamInterface<TypedInTheDialog> { };

TEST_P(AddDialogAtTheEnd, KeepsItsTextForANewNoteAtTheNextStart)
{
    int ends = -1;
    forms::testing::onNextModal([&](forms::Form& form) {
        auto& dialog = dynamic_cast<frmAdd&>(form);
        dialog.txtTitle.setText(GetParam().title);
        dialog.cmbCategory.setText(GetParam().category);
        dialog.txtBody.setText(GetParam().body);
        ends = endedWith([] { modVedivad::EndProgram(0); }); // the session ends, the dialog open
    });
    modVedivad::NewJotlet();
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(body(typedId), "old and new") << "the open note is saved as ever";

    const bool kept = !GetParam().stored.isEmpty();
    EXPECT_EQ(QFile::exists(recoveryPath()), kept);
    restart(kept ? 1 : 0);
    const auto rows
        = db.rows("SELECT c.Name, n.Title, n.Body, n.WindowTop, n.WindowLeft, n.WindowHeight, n.WindowWidth "
                  "FROM tblVedivad n JOIN tblCat c ON c.UniqueID = n.CatID WHERE c.Name = 'Recovered'");
    if (!kept) {
        EXPECT_TRUE(rows.isEmpty());
        EXPECT_TRUE(forms::testing::shownMessages().empty());
        return;
    }
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], GetParam().stored);
    ASSERT_EQ(forms::testing::shownMessages().size(), 1u);
    EXPECT_TRUE(forms::testing::shownMessages()[0].prompt.contains(
        "\"" + GetParam().stored[1].toString() + "\": in a new note of the category \"Recovered\""));
    EXPECT_FALSE(QFile::exists(recoveryPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Typed, AddDialogAtTheEnd,
    ::testing::Values(
        TypedInTheDialog{"title, category and body",
                         "Call Ann",
                         "Home",
                         "about\nSunday",
                         {"Recovered", "Call Ann", "Category: Home\n\nabout\nSunday", 0, 0, 2000, 2000}},
        TypedInTheDialog{"a body alone", "", "", "a thought", {"Recovered", "Untitled", "a thought", 0, 0, 2000, 2000}},
        TypedInTheDialog{"blanks only", "  ", "Home", " ", {}}));

} // namespace
