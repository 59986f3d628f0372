// A search as the Search dialog makes it (a date range, two title words, three body words)
// over the generated database of 100,000 notes: from the dialog's four inputs to every
// matching row read through the data engine, beside plain sqlite3 stepping through the
// engine's own translation of the same statement on the same file.

#include "bench/BenchDatabase.h"
#include "data/DataControl.h"
#include "data/JetLike.h"
#include "data/JetSql.h"
#include "search/SearchStatement.h"
#include "tests/support/ConnectionString.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>

namespace {

const QVariant Begin = QDateTime(QDate(2008, 1, 1), QTime(0, 0));
const QVariant End = QDateTime(QDate(2010, 12, 31), QTime(0, 0));
const QString TitleWords = "meeting budget";
const QString BodyWords = "phone bank loan";

// The translated statement run on a connection set up as the engine sets up its own.
class PlainSearch {
public:
    PlainSearch(const QString& path, const QString& statement, bool show = true)
    {
        bench::check(
            sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
            m_db, "open");
        bench::check(sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-256",
                                  nullptr, nullptr, nullptr),
                     m_db, "pragma");
        data::RegisterJetLike(m_db);
        const data::JetSelect translated = data::TranslateSelect(statement);
        m_sql = "SELECT * FROM " + data::QuoteIdentifier(translated.table) + " WHERE " + translated.where + " ORDER BY "
            + data::QuoteIdentifier("UniqueID");
        m_parameters = translated.parameters;
        if (show)
            std::printf("Translated: %s\n", m_sql.constData());
    }
    ~PlainSearch() { sqlite3_close(m_db); }

    long run()
    {
        sqlite3_stmt* statement = nullptr;
        bench::check(sqlite3_prepare_v2(m_db, m_sql.constData(), int(m_sql.size()), &statement, nullptr), m_db,
                     "prepare");
        for (int i = 0; i < m_parameters.size(); ++i) {
            if (m_parameters[i].typeId() != QMetaType::QString)
                throw std::runtime_error("a search binds text only");
            const QByteArray text = m_parameters[i].toString().toUtf8();
            sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        return bench::stepAll(m_db, statement, m_sink);
    }

    qint64 sink() const { return m_sink; }

private:
    sqlite3* m_db = nullptr;
    QByteArray m_sql;
    QVector<QVariant> m_parameters;
    qint64 m_sink = 0;
};

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vedivad.mdb");
    bench::generate(path);
    std::printf("Generated %d notes: %.1f MB\n", bench::Notes, QFileInfo(path).size() / 1e6);

    data::DataControl adoControl;
    adoControl.setConnectionString(testsupport::connectionStringFor(dir.path()));
    const QString statement = modVedivad::BuildSearchStatement(Begin, End, TitleWords, BodyWords).Statement;
    std::printf("Statement: %s\n", qPrintable(statement));

    // What the search does after OK, up to the point where windows would be opened: the
    // statement built, run, and every row's fields that a note window takes read; beside it
    // the translated statement stepped through with plain sqlite3.
    PlainSearch plain(path, statement);
    long engineRows = 0, plainRows = 0;
    qint64 engineSink = 0;
    const bench::Timings search = bench::compare(
        11,
        [&] {
            const modVedivad::SearchStatement Search
                = modVedivad::BuildSearchStatement(Begin, End, TitleWords, BodyWords);
            adoControl.setRecordSource(Search.Statement);
            adoControl.Refresh();
            data::Recordset& rs = adoControl.recordset();
            engineRows = 0;
            while (!rs.Eof()) {
                engineSink += rs.Field("UniqueID").toLongLong() + rs.Field("Title").toString().size()
                    + rs.Field("Body").toString().size() + rs.Field("WindowTop").toLongLong()
                    + rs.Field("WindowLeft").toLongLong() + rs.Field("WindowHeight").toLongLong()
                    + rs.Field("WindowWidth").toLongLong();
                rs.MoveNext();
                ++engineRows;
            }
        },
        [&] { plainRows = plain.run(); });
    if (engineRows != plainRows)
        throw std::runtime_error("the engine and plain sqlite3 found different rows");

    std::printf("\nThe search finds %ld notes.\n", engineRows);
    std::printf("%-52s %10s %11s %7s   %s\n", "figure (median of 11)", "engine ms", "sqlite3 ms", "ratio", "goal");
    std::printf("%-52s %10.3f %11.3f %6.2fx   %s\n", "search: dates, 2 title words, 3 body words, rows read",
                search.engine, search.plain, search.engine / search.plain, "under 100 ms, within 1.2x");

    // A paragraph pasted into the body box: words that no note holds, so that every term is
    // tried on every note. The time should grow with the distinct words only.
    std::printf("\n%-52s %10s %11s %7s %10s\n", "body words, none found (median of 3)", "engine ms", "sqlite3 ms",
                "ratio", "x 1 word");
    double oneWord = 0;
    for (const auto& [words, distinct] : {std::pair{1, 1}, {100, 100}, {1000, 1000}, {5000, 1000}}) {
        QStringList body;
        for (int i = 0; i < words; ++i)
            body << QStringLiteral("zq%1").arg(i % distinct);
        const QString pasted
            = modVedivad::BuildSearchStatement(QVariant(), QVariant(), QString(), body.join(u' ')).Statement;
        PlainSearch plainPasted(path, pasted, false);
        const bench::Timings timings = bench::compare(
            3,
            [&] {
                adoControl.setRecordSource(pasted);
                adoControl.Refresh();
                if (!adoControl.recordset().Eof())
                    throw std::runtime_error("a word that no note holds was found");
            },
            [&] { plainPasted.run(); });
        if (words == 1)
            oneWord = timings.engine;
        const QString label = QStringLiteral("%1 words, %2 distinct").arg(words).arg(distinct);
        std::printf("%-52s %10.1f %11.1f %6.2fx %9.1fx\n", qPrintable(label), timings.engine, timings.plain,
                    timings.engine / timings.plain, timings.engine / oneWord);
    }
    return plain.sink() + engineSink == 42 ? 1 : 0; // keeps the reads from being optimised away
}
