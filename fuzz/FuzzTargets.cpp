/*
 * Fuzz entry points that check the Jet SQL translation, LIKE matching, date parsing and the Search
 * dialog's statement against one database, created once per process in a temporary directory. Each
 * target splits its bytes into inputs and treats a DataError during parsing or translation as an
 * acceptable refusal. When a property fails, it calls require, which throws PropertyBroken
 * carrying the input. SearchStatement replaces the notes inside a transaction and rolls the change
 * back.
 */
#include "fuzz/FuzzTargets.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/JetDate.h"
#include "data/JetLike.h"
#include "data/JetSql.h"
#include "data/Schema.h"
#include "search/SearchStatement.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>

namespace fuzz {

namespace {

// The thrown message names the property, then the input that broke it.
void require(bool property, const char* what, const QString& input)
{
    if (!property)
        throw PropertyBroken(std::string(what) + ": " + input.toStdString());
}

// A database of ours with one category and one note, for the statements to run on.
QString databaseFile()
{
    // Function-local static: the directory and its file last until the process ends, so later
    // calls find the file and skip creation.
    static QTemporaryDir dir;
    const QString path = dir.filePath("Vedivad.mdb");
    if (!QFileInfo::exists(path)) {
        data::CreateDatabase(path);
        data::Connection connection(path);
        connection.execute("INSERT INTO tblCat (Name) VALUES ('Work')", {});
        connection.execute(
            "INSERT INTO tblVedivad (CatID, DateID, Title, Body, WindowTop, WindowLeft, WindowHeight, WindowWidth)"
            " VALUES (1, '2008-03-01 17:30:00', 'Tax return', 'phone the bank', 0, 0, 2000, 2000)",
            {});
    }
    return path;
}

data::Connection& database()
{
    // One connection, shared by every target call, is opened on first use after databaseFile has
    // made the file.
    static data::Connection connection(databaseFile());
    return connection;
}

// The text as a LIKE pattern that matches exactly it: the pattern characters in [ ].
QString literalPattern(const QString& text)
{
    QString pattern;
    for (const QChar c : text)
        pattern += c == u'%' || c == u'_' || c == u'[' ? QString(u'[') + c + u']' : QString(c);
    return pattern;
}

bool likeMatches(const QString& pattern, const QByteArray& text)
{
    return data::LikePattern(pattern).matches(text.constData(), text.size());
}

// A moment the Search dialog's date pickers can hold (1/1/1601 to 12/31/9999), from 8 bytes.
QDateTime pickedDate(const uint8_t* bytes)
{
    // days counts the dates in the range. day % days picks an offset from 1/1/1601, and second %
    // 86400 picks a time of day: 90061 gives 3661, which is 01:01:01. The bytes are read in host
    // byte order.
    const qint64 first = QDate(1601, 1, 1).toJulianDay();
    const qint64 days = QDate(9999, 12, 31).toJulianDay() - first + 1;
    quint32 day = 0, second = 0;
    std::memcpy(&day, bytes, 4);
    std::memcpy(&second, bytes + 4, 4);
    return QDateTime(QDate::fromJulianDay(first + day % days), QTime(0, 0).addSecs(second % 86400));
}

} // namespace

int JetSql(const uint8_t* data, size_t size)
{
    // The whole input is the statement. Invalid UTF-8 becomes replacement characters rather than a
    // refusal.
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    data::JetSelect statement;
    std::shared_ptr<const data::Table> table;
    try {
        statement = data::TranslateSelect(sql);
        table = database().table(statement.table);
    } catch (const data::DataError&) {
        return 0; // refused, with a description: fine
    }
    // A statement naming a field its table lacks returns here, before anything runs, and is not
    // held against the translation.
    if (std::any_of(statement.fields.begin(), statement.fields.end(),
                    [&](const QString& field) { return table->columnIndex(field) < 0; }))
        return 0;
    try {
        data::Snapshot result = database().open(statement);
        // Opening and reading keys up to the count's lastKey must both succeed. Any DataError here
        // breaks the property.
        database().readKeys(result, statement, database().count(statement).lastKey);
    } catch (const data::DataError& error) {
        require(false, (std::string("a translated statement fails: ") + error.what()).c_str(), sql);
    }
    return 0;
}

int JetLike(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    // The first zero byte splits pattern from text. For "ab\0cd", zero is 2, so the pattern is
    // "ab" and the text is "cd". With no zero byte, zero equals size and the text is empty.
    const size_t zero = size_t(std::find(bytes, bytes + size, '\0') - bytes);
    const QString pattern = QString::fromUtf8(bytes, qsizetype(zero));
    const QByteArray text(bytes + std::min(zero + 1, size), qsizetype(size - std::min(zero + 1, size)));
    try {
        // Only a pattern that matches at all is checked for keeping its match when a % is added at
        // either end.
        if (likeMatches(pattern, text))
            require(likeMatches(pattern + u'%', text) && likeMatches(u'%' + pattern, text),
                    "a match is lost when % is added at an end", pattern);
    } catch (const data::DataError&) {
        // a malformed pattern, refused with a description
    }
    const QString textString = QString::fromUtf8(text);
    // A round trip through QString spots invalid UTF-8, because replaced bytes no longer compare
    // equal.
    if (textString.toUtf8() == text) { // well-formed UTF-8, as the database holds
        const QString literal = literalPattern(textString);
        require(likeMatches(literal, text), "a text does not match itself", textString);
        // Wrapped in %, the literal must also find the text between one extra leading byte and one
        // extra trailing byte.
        require(likeMatches(u'%' + literal + u'%', "x" + text + "y"), "a text is not found inside a longer one",
                textString);
    }
    return 0;
}

int JetDate(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const QString text = QString::fromUtf8(bytes, qsizetype(size));
    // Text that parses must survive storing and re-parsing. Separately, any stored form that
    // parses must be written back as exactly the same bytes.
    if (const auto date = data::ParseDateText(text)) {
        const QByteArray stored = data::StoredDateText(*date).toUtf8();
        require(data::ParseStoredDate(stored.constData(), stored.size()) == date, "a date is not stored as it was read",
                text);
        // DateText writes the year as it is; the dialect reads four digits (1000 on).
        if (date->date().year() >= 1000)
            require(data::ParseDateText(data::DateText(*date)) == date, "a date's text reads back as another", text);
    }
    if (const auto date = data::ParseStoredDate(bytes, qsizetype(size)))
        require(data::StoredDateText(*date).toUtf8() == QByteArray(bytes, qsizetype(size)),
                "a stored date reads back as another", text);
    return 0;
}

int SearchStatement(const uint8_t* data, size_t size)
{
    // A flag byte (which dates are ticked), 8 bytes per date, then the title and body texts
    // separated by a zero byte, cut to what the dialog's boxes take.
    uint8_t head[17] = {};
    // Inputs shorter than 17 bytes leave the rest of head zero, so missing date bytes read as
    // zero.
    std::memcpy(head, data, std::min(size, sizeof head));
    // Bit 0 ticks the start date, read from bytes 1 to 8. Bit 1 ticks the end date, read from
    // bytes 9 to 16.
    const QVariant begin = head[0] & 1 ? QVariant(pickedDate(head + 1)) : QVariant();
    const QVariant end = head[0] & 2 ? QVariant(pickedDate(head + 9)) : QVariant();
    const char* texts = reinterpret_cast<const char*>(data) + std::min(size, sizeof head);
    // Everything after the 17-byte head holds the texts. A shorter input gives zero here, and both
    // texts are empty.
    const size_t textsSize = size - std::min(size, sizeof head);
    const size_t zero = size_t(std::find(texts, texts + textsSize, '\0') - texts);
    const QString title = QString::fromUtf8(texts, qsizetype(zero)).left(255);
    const QString body
        = QString::fromUtf8(texts + std::min(zero + 1, textsSize), qsizetype(textsSize - std::min(zero + 1, textsSize)))
              .left(30000);

    const modVedivad::SearchStatement search = modVedivad::BuildSearchStatement(begin, end, title, body);
    // A note whose title and body are the very texts searched for, stored on the first date
    // ticked: the search finds it, unless the dates ticked are the wrong way round.
    const QDateTime stored = begin.isNull()
        ? end.isNull() ? QDateTime(QDate(2008, 3, 1), QTime(0, 0)) : end.toDateTime()
        : begin.toDateTime();
    // With both dates ticked and begin later than end, no date meets both bounds, so zero rows are
    // expected.
    const bool found = begin.isNull() || end.isNull() || begin.toDateTime() <= end.toDateTime();
    data::Connection& connection = database();
    // The notes are emptied and one is inserted inside a transaction, so the query sees exactly
    // that note.
    connection.begin();
    try {
        connection.execute("DELETE FROM tblVedivad", {});
        connection.execute("INSERT INTO tblVedivad (CatID, DateID, Title, Body) VALUES (1, ?, ?, ?)",
                           {data::StoredDateText(stored), title, body});
        const data::JetSelect statement = data::TranslateSelect(search.Statement);
        data::Snapshot result = connection.open(statement);
        connection.readKeys(result, statement, std::nullopt);
        // Rollback comes before require, so a broken property never leaves the transaction open.
        connection.rollback();
        require(result.rowCount() == (found ? 1 : 0),
                found ? "the note searched for is not found" : "a note outside the dates is found", search.Statement);
    } catch (const data::DataError& error) {
        connection.rollback();
        require(false, (std::string("the search fails: ") + error.what()).c_str(), search.Statement);
    }
    return 0;
}

} // namespace fuzz
