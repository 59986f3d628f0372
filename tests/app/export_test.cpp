/*
 * Tests exporting notes. SafeFileName turns a name and a suffix into a file name that fits
 * MaxNameBytes. ExportNotes writes one text file per note, in a folder per category, and
 * Vedivad.json with every field. The executable's --export option must give the right exit code
 * and error text. Each file name ends with the note's id in parentheses, so notes with the same
 * title never share a file.
 */
#include "app/Export.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ProgramTest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using testsupport::ProgramTest;

namespace {

QString contentOf(const QString& path)
{
    QFile file(path);
    // A missing file reads as "<missing>", so the comparison shows what was absent.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// Every file under folder, by its path inside it.
QStringList filesUnder(const QString& folder)
{
    // Looks only one level deep, at the category folders and the files inside them; files directly
    // under folder, such as Vedivad.json, are left out.
    QStringList files;
    for (const QString& category : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        for (const QString& file : QDir(folder + "/" + category).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            files.append(category + "/" + file);
    return files;
}

class ExportTest : public ProgramTest {
protected:
    QTemporaryDir out;
};

} // namespace

TEST(SafeFileName, IsSafeOnEveryFileSystem)
{
    struct Case {
        QString name, suffix, safe;
    };
    // Six characters of 3 UTF-8 bytes each, 18 bytes a copy.
    const QString cjk = QString::fromUtf8("日本語のメモ"); // 3 bytes a character
    // Worked lengths: 300 x plus " (12).txt" (9 bytes) is cut to 246 x, making 255 bytes. Twenty
    // CJK copies, 360 bytes, keep (255 − 4) / 3 = 83 characters, 249 bytes, plus ".txt". 253 y
    // plus " .zzz" is 258 bytes; cutting to 255 leaves " ." at the end, and that goes too.
    const Case cases[] = {
        {"Work", "", "Work"},
        {"ä € 日本", " (7).txt", "ä € 日本 (7).txt"},
        {"a/b\\c:d*e?f\"g<h>i|j", "", "a_b_c_d_e_f_g_h_i_j"},
        {QString("tab\there\nnew\x7f") + QChar(0x85), "", "tab_here_new__"},
        {"  ends with dots and spaces. . ", "", "ends with dots and spaces"},
        {".hidden", "", "_hidden"},
        {"..", "", "_"},
        {".", "", "_"},
        {"", " (3).txt", "_ (3).txt"},
        {"   ", "", "_"},
        {"CON", "", "CON_"},
        {"nul", ".txt", "nul_.txt"},
        {"Com1.notes", "", "Com1_.notes"},
        {"LPT9 ", "", "LPT9_"},
        {"CON (4)", ".txt", "CON (4).txt"},
        {"CONSOLE", "", "CONSOLE"},
        {QString(300, 'x'), " (12).txt", QString(255 - 9, 'x') + " (12).txt"},
        // Cut on a character's boundary, never inside one.
        {cjk.repeated(20), ".txt", cjk.repeated(20).left((255 - 4) / 3) + ".txt"},
        // A cut that leaves a trailing space or dot takes that too.
        {QString(253, 'y') + " .zzz", "", QString(253, 'y')},
    };
    // Reserved device names gain "_" after their base (CON, nul, Com1.notes, LPT9), but not when
    // other text follows the base, as in "CON (4)" and CONSOLE.
    for (const Case& c : cases) {
        const QString safe = modVedivad::SafeFileName(c.name, c.suffix);
        EXPECT_EQ(safe, c.safe) << c.name.toStdString();
        // The limit is on UTF-8 bytes, not characters.
        EXPECT_LE(safe.toUtf8().size(), modVedivad::MaxNameBytes) << c.name.toStdString();
    }
}

TEST_F(ExportTest, WritesATextFilePerNoteInAFolderPerCategoryAndAllFieldsAsJson)
{
    const qint64 work = db.addCategory("Work: 2026/Q1");
    db.addCategory("Empty");
    testsupport::NoteRow first{
        work, "Plan", "line one\nline two", QDateTime(QDate(1899, 12, 30), QTime(6, 30, 15)), 100, 200, 3000, 4000};
    const qint64 plan = db.addNote(first);
    const qint64 cjk = db.addNote({work, "日本語 ä €", "本文"});
    // Category 999 does not exist, so the note goes to "Without category"; its "?" becomes "_".
    const qint64 orphan = db.addNote({999, "Lost?", "no category"});

    modVedivad::ExportNotes(out.path());

    // ":" and "/" in the category name become "_"; the space stays.
    const QString planFile = QStringLiteral("Work_ 2026_Q1/Plan (%1).txt").arg(plan);
    const QString cjkFile = QStringLiteral("Work_ 2026_Q1/日本語 ä € (%1).txt").arg(cjk);
    const QString orphanFile = QStringLiteral("Without category/Lost_ (%1).txt").arg(orphan);
    EXPECT_EQ(filesUnder(out.path()), (QStringList{orphanFile, planFile, cjkFile}));
    // A text file is the title, an empty line, the body, and a final newline.
    EXPECT_EQ(contentOf(out.filePath(planFile)), "Plan\n\nline one\nline two\n");
    EXPECT_EQ(contentOf(out.filePath(cjkFile)), "日本語 ä €\n\n本文\n");

    const QJsonObject all = QJsonDocument::fromJson(contentOf(out.filePath("Vedivad.json")).toUtf8()).object();
    const QJsonArray categories = all["categories"].toArray();
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0].toObject(), (QJsonObject{{"UniqueID", work}, {"Name", "Work: 2026/Q1"}}));
    EXPECT_EQ(categories[1].toObject()["Name"], "Empty");
    const QJsonArray notes = all["notes"].toArray();
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[0].toObject(),
              (QJsonObject{{"UniqueID", plan},
                           {"CatID", work},
                           {"DateID", "1899-12-30T06:30:15"},
                           {"Title", "Plan"},
                           {"Body", "line one\nline two"},
                           {"WindowTop", 100},
                           {"WindowLeft", 200},
                           {"WindowHeight", 3000},
                           {"WindowWidth", 4000},
                           {"File", planFile}}));
    EXPECT_EQ(notes[2].toObject()["CatID"], 999);
    EXPECT_EQ(notes[2].toObject()["File"], orphanFile);
}

TEST_F(ExportTest, ASecondExportIntoTheSameFolderNeverWritesOverAnotherNotesFile)
{
    const qint64 cat = db.addCategory("Notes");
    const qint64 first = db.addNote({cat, "Same", "first body"});
    modVedivad::ExportNotes(out.path());
    const qint64 second = db.addNote({cat, "Same", "second body"});
    db.exec(QStringLiteral("UPDATE tblVedivad SET Body = 'first, changed' WHERE UniqueID = %1").arg(first));
    modVedivad::ExportNotes(out.path());

    // Two notes share a title, yet each keeps its own file: the second export writes first's
    // changed body into the first's file and gives the second note its own.
    EXPECT_EQ(filesUnder(out.path()),
              (QStringList{QStringLiteral("Notes/Same (%1).txt").arg(first),
                           QStringLiteral("Notes/Same (%1).txt").arg(second)}));
    EXPECT_EQ(contentOf(out.filePath(QStringLiteral("Notes/Same (%1).txt").arg(first))), "Same\n\nfirst, changed\n");
    EXPECT_EQ(contentOf(out.filePath(QStringLiteral("Notes/Same (%1).txt").arg(second))), "Same\n\nsecond body\n");
}

TEST_F(ExportTest, TheProgramExportsFromTheCommandLineAndSaysWhyItCouldNot)
{
    // The program reads the database beside its real executable: a copy of it beside the test's.
    const QString program = db.dir() + "/Vedivad";
    ASSERT_TRUE(QFile::copy(VEDIVAD_EXE, program));
    db.addNote({db.addCategory("Work"), "Plan", "body"});
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* said;
    };
    // Exit codes: 0 on success, 2 when DIR is missing, 1 when the folder cannot be made. An empty
    // expected text means standard error must be empty; otherwise it must start with that text.
    const Case cases[] = {
        {{"--export", out.filePath("notes")}, 0, ""},
        {{"--export"}, 2, "vedivad: --export needs a DIR"},
        {{"--export", "/proc/no such folder"},
         1,
         "Vedivad: the notes could not be exported: Could not make the folder \"/proc/no such folder\""},
    };
    for (const Case& c : cases) {
        QProcess run;
        run.start(program, c.arguments);
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        const QString said = QString::fromLocal8Bit(run.readAllStandardError());
        EXPECT_TRUE(*c.said ? said.startsWith(c.said) : said.isEmpty()) << said.toStdString();
    }
    // The first note in this database gets id 1, hence "Plan (1).txt".
    EXPECT_TRUE(QFile::exists(out.filePath("notes/Work/Plan (1).txt")));
    EXPECT_TRUE(QFile::exists(out.filePath("notes/Vedivad.json")));

    // With the database gone, the export must fail with code 1 and name Vedivad.mdb.
    QFile::remove(db.path());
    QProcess run;
    run.start(program, {"--export", out.filePath("again")});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(run.readAllStandardError()).contains("Vedivad.mdb"));
}
