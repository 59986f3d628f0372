// vedivad-mkdb --from, over the Access files that the tests' own Jet writer made (tests/jet),
// which mdb-export and mdb-reader read alike (JetFixtures.ReadAlikeByMdbExportAndMdbReader).
#include "data/Connection.h"
#include "tests/support/PrintQString.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Folder of the Access fixture files, taken from the VEDIVAD_JET_FIXTURES macro; its
// expected-conversion.json names each fixture file to convert.
const QString Fixtures = QStringLiteral(VEDIVAD_JET_FIXTURES);

// Exit code and UTF-8 standard output and error of one converter run; exitCode is -1 when the
// process did not end normally, as on a crash.
struct Outcome {
    int exitCode;
    QString out, err;
};

Outcome mkdb(const QStringList& arguments)
{
    QProcess process;
    process.start(VEDIVAD_MKDB, arguments);
    // Waits up to 60 seconds; output is read only after this, in one piece.
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Whole contents of a file, or an empty array when it cannot be opened, so a missing file never
// equals a non-empty expectation.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows of a table of the converted database, as the fixtures' expected.json writes them.
QJsonArray rowsOf(const QString& path, const QString& table)
{
    // Return codes are not checked: a failed open or prepare leaves no usable statement, the loop
    // reads no rows, and the caller's size check reports it.
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                    nullptr); // its last close removes the log
    sqlite3_stmt* statement = nullptr;
    // Rows come in UniqueID order, so index i lines up with the i-th expected row.
    sqlite3_prepare_v2(db, ("SELECT * FROM " + table + " ORDER BY UniqueID").toUtf8().constData(), -1, &statement,
                       nullptr);
    QJsonArray rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QJsonObject row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(statement, i));
            // Integers become JSON integers and NULL becomes null; every other column type, reals
            // and blobs included, is compared as its text.
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_NULL:
                row.insert(name, QJsonValue::Null);
                break;
            case SQLITE_INTEGER:
                row.insert(name, qint64(sqlite3_column_int64(statement, i)));
                break;
            // The length comes from sqlite3_column_bytes, so text holding a zero byte is kept
            // whole.
            default:
                row.insert(name,
                           QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                                             sqlite3_column_bytes(statement, i)));
            }
        }
        rows.append(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

} // namespace

TEST(Conversion, EveryCategoryAndNoteOfEachFixtureComesOverFieldByField)
{
    // The JSON maps each fixture file name to its tables, and each table to an array of expected
    // rows.
    const QJsonObject expected = QJsonDocument::fromJson(bytesOf(Fixtures + "/expected-conversion.json")).object();
    // Requiring at least five fixtures keeps an empty or unreadable JSON file from passing with no
    // turns of the loop.
    ASSERT_GE(expected.size(), 5);
    QTemporaryDir dir;
    for (const QString& fixture : expected.keys()) {
        const QString converted = dir.filePath(fixture);
        // Each fixture converts into its own file in the temporary folder, under the fixture's
        // name.
        const Outcome run = mkdb({"--from", Fixtures + "/" + fixture, converted});
        ASSERT_EQ(run.exitCode, 0) << fixture.toStdString() << run.err.toStdString();
        const QJsonObject tables = expected[fixture].toObject();
        // The summary counts the expected rows: with 2 rows under tblCat and 4 under tblVedivad,
        // the output must be exactly "2 categories and 4 notes came over." and a newline.
        EXPECT_EQ(run.out,
                  QStringLiteral("%1 categories and %2 notes came over.\n")
                      .arg(tables["tblCat"].toArray().size())
                      .arg(tables["tblVedivad"].toArray().size()));
        for (const QString& table : {QStringLiteral("tblCat"), QStringLiteral("tblVedivad")}) {
            const QJsonArray want = tables[table].toArray();
            const QJsonArray got = rowsOf(converted, table);
            ASSERT_EQ(got.size(), want.size()) << fixture.toStdString() << " " << table.toStdString();
            for (qsizetype i = 0; i < want.size(); ++i) {
                // Only fields named in the expected row are compared, so columns beyond them in
                // the converted table are not checked.
                for (const QString& field : want[i].toObject().keys())
                    EXPECT_EQ(got[i].toObject()[field], want[i].toObject()[field])
                        << fixture.toStdString() << " " << table.toStdString() << " row " << i << " "
                        << field.toStdString();
            }
        }
        // A database of Vedivad's own: the engine opens it.
        EXPECT_NO_THROW(data::Connection{converted}) << fixture.toStdString();
    }
}

TEST(Conversion, AFileThatCannotBeReadWhollyIsRefusedAndNothingIsWritten)
{
    struct Case {
        const char* fixture;
        const char* said;
    };
    // Each refused fixture is copied and converted onto itself; the run must end with code 1, say
    // why and say that nothing was written.
    for (const Case& c :
         {Case{"refused-password.mdb", "protected by a password"}, Case{"refused-encrypted.mdb", "is encrypted"},
          Case{"refused-no-notes-table.mdb", "has no table tblVedivad"}, Case{"refused-damaged.mdb", "is damaged"}}) {
        QTemporaryDir dir;
        const QString copy = dir.filePath("Vedivad.mdb");
        ASSERT_TRUE(QFile::copy(Fixtures + "/" + c.fixture, copy));
        const QByteArray before = bytesOf(copy);
        const Outcome run = mkdb({"--from", copy, copy});
        EXPECT_EQ(run.exitCode, 1) << c.fixture;
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Nothing was written")) << run.err.toStdString();
        // Hidden files are listed too, so any file the run left beside the copy would break the
        // equality.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vedivad.mdb"}) << c.fixture;
        EXPECT_EQ(bytesOf(copy), before) << c.fixture;
    }
}

TEST(Conversion, InPlaceTheOriginalStaysUnchangedBesideTheNewDatabaseAndIsNeverOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vedivad.mdb");
    ASSERT_TRUE(QFile::copy(Fixtures + "/jet4-compressed.mdb", path));
    const QByteArray access = bytesOf(path);

    // Converting in place keeps the Access original as Vedivad.mdb.access and puts the new
    // database under the old name.
    ASSERT_EQ(mkdb({"--from", path, path}).exitCode, 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"Vedivad.mdb", "Vedivad.mdb.access"}));
    // The 16-byte SQLite header, its terminating zero included, marks the new file as SQLite.
    EXPECT_TRUE(bytesOf(path).startsWith(QByteArray("SQLite format 3\0", 16)));
    EXPECT_EQ(bytesOf(path + ".access"), access);
    EXPECT_EQ(rowsOf(path, "tblVedivad").size(), 4);

    // Another Access file of that name: the kept original is never written over.
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(Fixtures + "/jet3.mdb", path));
    // A second in-place run, with the .access name already taken, must end with code 1 and leave
    // both files as they were: the new Access copy at the path and the first original beside it.
    const Outcome again = mkdb({"--from", path, path});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("Vedivad.mdb.access\" is there already")) << again.err.toStdString();
    EXPECT_EQ(bytesOf(path + ".access"), access);
    EXPECT_EQ(bytesOf(path), bytesOf(Fixtures + "/jet3.mdb"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"Vedivad.mdb", "Vedivad.mdb.access"}));
}
