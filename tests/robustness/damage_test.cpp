// A damaged file, or one that is not ours: a clear message, and the file is never written,
// "repaired" or replaced behind the user's back.
#include "tests/robustness/Files.h"

#include "data/DataControl.h"
#include "data/DataError.h"
#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using robustness::connectionStringFor;
using robustness::contentOf;

constexpr int PageSize = 4096;

void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

// A Vedivad database of many pages, written through the engine and closed, so that the
// whole of it is in the one file.
QByteArray soundDatabase()
{
    QTemporaryDir dir;
    data::CreateDatabase(dir.filePath("Vedivad.mdb"));
    {
        data::DataControl control;
        control.setConnectionString(connectionStringFor(dir.path()));
        control.BeginTrans();
        control.setRecordSource("SELECT * FROM [tblVedivad]");
        control.Refresh();
        for (int i = 0; i < 300; ++i) {
            control.recordset().AddNew();
            control.recordset().setField("CatID", i % 7);
            control.recordset().setField("Title", QStringLiteral("note %1").arg(i));
            control.recordset().setField("Body", QString(1000, QChar(u'a' + i % 26)));
            control.recordset().Update();
        }
        control.CommitTrans();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vedivad.mdb"});
    return contentOf(dir.filePath("Vedivad.mdb"));
}

QByteArray foreignDatabase()
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(dir.filePath("other.db").toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE contacts (name TEXT, phone TEXT); INSERT INTO contacts VALUES ('Ann', '555')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return contentOf(dir.filePath("other.db"));
}

QByteArray garbled(QByteArray content, qsizetype from, qsizetype length)
{
    for (qsizetype i = from; i < from + length; ++i)
        content[i] = char((i * 7919) ^ 0x5a);
    return content;
}

TEST(DamagedDatabase, IsReportedClearlyAndNeverWritten)
{
    const QByteArray sound = soundDatabase();
    ASSERT_GT(sound.size(), 20 * PageSize);
    const struct {
        const char* what;
        QByteArray content;
        QString says;   // %1 the file
    } cases[] = {
        {"empty", "", "The file \"%1\" is not a Vedivad database (it is not an SQLite database file)"},
        {"cut inside its header", sound.left(60), "the database file \"%1\" is damaged"},
        {"cut in half", sound.left(sound.size() / 2), "the database file \"%1\" is damaged"},
        {"cut at an odd length", sound.left(sound.size() - 1000), "the database file \"%1\" is damaged"},
        {"garbled pages of notes", garbled(sound, 10 * PageSize, 3 * PageSize), "the database file \"%1\" is damaged"},
        {"garbled list of tables", garbled(sound, 100, PageSize - 100), "the database file \"%1\" is damaged"},
        {"garbled header", garbled(sound, 16, 84), "the database file \"%1\" is damaged"},
        {"a stranger's SQLite file", foreignDatabase(), "The database file \"%1\" has no table tblCat: it is not a Vedivad database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("Vedivad.mdb");
        write(path, c.content);

        QString error;
        {
            data::DataControl control;
            control.setConnectionString(connectionStringFor(dir.path()));
            // The start-up's first read, then every note, as far as the program gets.
            for (const char* sql : {"SELECT * FROM [tblCat]", "SELECT * FROM [tblVedivad]"}) {
                control.setRecordSource(sql);
                try {
                    control.Refresh();
                } catch (const data::DataError& e) {
                    error = QString::fromStdString(e.what());
                    break;
                }
            }
        }
        EXPECT_TRUE(error.contains(QString(c.says).arg(path))) << error.toStdString();
        EXPECT_TRUE(contentOf(path) == c.content) << "the file is left exactly as it was";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vedivad.mdb"}) << "nothing is left beside it";
    }
}

} // namespace
