// vedivad-mkdb as a person runs it.
#include "tests/data/DataTest.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct MkdbRun {
    int exitCode;
    QString errors;
};

MkdbRun mkdb(const QStringList& arguments)
{
    QProcess process;
    process.start(VEDIVAD_MKDB, arguments);
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(Mkdb, MakesADatabaseWithBothTablesAndEveryField)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vedivad.mdb");
    const MkdbRun run = mkdb({path});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    testsupport::TestDatabase reader;   // only for its plain sqlite3 reading
    reader.exec("ATTACH '" + path + "' AS made");
    EXPECT_EQ(reader.rows("SELECT name FROM made.pragma_table_info('tblCat')"), (QVector<QVector<QVariant>>{{"UniqueID"}, {"Name"}}));
    EXPECT_EQ(reader.rows("SELECT name FROM made.pragma_table_info('tblVedivad')"),
              (QVector<QVector<QVariant>>{{"UniqueID"}, {"CatID"}, {"DateID"}, {"Title"}, {"Body"}, {"WindowTop"}, {"WindowLeft"}, {"WindowHeight"}, {"WindowWidth"}}));
    EXPECT_EQ(reader.rows("SELECT name FROM made.pragma_index_info('idxVedivadCatID')"), (QVector<QVector<QVariant>>{{"CatID"}}));

    data::DataControl control;
    control.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.path() + "\\Vedivad.mdb;Persist Security Info=False");
    control.setRecordSource("SELECT * FROM [tblCat]");
    control.Refresh();
    EXPECT_TRUE(control.recordset().Eof());
}

TEST(Mkdb, RefusesAnExistingFileWithAMessageAndNonZeroExit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vedivad.mdb");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("my notes");
    }
    const MkdbRun run = mkdb({path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("already exists; it was left as it is")) << run.errors.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "my notes");

    EXPECT_EQ(mkdb({}).exitCode, 2) << "no path: usage";
}

} // namespace
