/*
 * Implements a recordset over a Snapshot whose rows are the UniqueIDs of a translated SELECT.
 * RecordCount can answer through count() without reading any keys. requireRows reads the keys the
 * first time a walk needs them, capped at the counted highest UniqueID so the count and the walk
 * agree. Each row's values are read when the walk reaches it, and a row found gone is marked
 * deleted and skipped. setField writes an edit both into the snapshot cell and into m_pending;
 * Update then writes the pending edits with an INSERT or UPDATE inside a transaction, and moving
 * to another row or AddNew calls it first.
 */
#include "data/Recordset.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/JetDate.h"
#include "data/StoredText.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace data {

namespace {

[[noreturn]] void doesNotFit(const Table& table, const Column& column, const QVariant& value, const QString& why)
{
    QString shown = value.toString();
    // A value longer than 40 UTF-16 units shows its first 40 units, or 39 when the 40th unit
    // starts a surrogate pair.
    if (shown.size() > 40)
        shown = shown.left(shown[39].isHighSurrogate() ? 39 : 40) + QStringLiteral("..."); // never half a character
    refuse(QStringLiteral("The value \"%1\" does not fit the field %2 of table %3: %4.")
               .arg(shown, column.name, table.name, why));
}

// Turns a snapshot cell back into a value. Text in a Date field is parsed back into a date and
// refused when it is not one; other text goes through StoredText.
QVariant cellValue(const Snapshot& snapshot, const Column& column, const Cell& cell)
{
    // offset has meaning only for Text and Blob cells; for the other types bytes is computed but
    // never read.
    const char* bytes = snapshot.bytes.constData() + cell.offset;
    switch (cell.type) {
    case Cell::Type::Null:
        return QVariant();
    case Cell::Type::Integer:
        return QVariant(cell.integer);
    case Cell::Type::Real:
        return QVariant(cell.real);
    case Cell::Type::Blob:
        return QVariant(QByteArray(bytes, cell.size));
    case Cell::Type::Text:
        if (column.kind == Column::Kind::Date) {
            const auto date = ParseStoredDate(bytes, cell.size);
            if (!date)
                refuse(
                    QStringLiteral("The field %1 of table %2 holds \"%3\", which is not a date (database file \"%4\").")
                        .arg(column.name, snapshot.table->name, QString::fromUtf8(bytes, cell.size),
                             snapshot.table->file));
            return *date;
        }
        return StoredText(QByteArrayView(bytes, cell.size));
    }
    return QVariant();
}

// The value in the form the field stores; a value that does not fit is an error.
QVariant storedValue(const Table& table, const Column& column, const QVariant& value)
{
    // A null value clears the field, whatever its kind.
    if (value.isNull())
        return QVariant();
    switch (column.kind) {
    case Column::Kind::Integer: {
        bool ok = false;
        qint64 number = 0;
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            // As VB's CLng: to the nearest, halves to even.
            const double real = std::nearbyint(value.toDouble());
            // The magnitude test keeps the conversion to qint64 in range; e.g. 2.5 becomes 2 and
            // 3.5 becomes 4, and the 32-bit check below then narrows the range further.
            ok = std::isfinite(real) && std::abs(real) < 1e18;
            number = ok ? qint64(real) : 0;
            break;
        }
        case QMetaType::QString:
            // Text is trimmed first, so " 42 " gives 42, while "4.2" and "" fail.
            number = value.toString().trimmed().toLongLong(&ok);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // A bool converts as well: true is stored as 1. Any type not listed leaves ok false
            // and is refused.
            number = value.toLongLong(&ok);
            break;
        default:
            break;
        }
        if (!ok)
            doesNotFit(table, column, value, QStringLiteral("a whole number is expected"));
        // Stored numbers must stay in the 32-bit range; 3000000000 is refused.
        if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
            doesNotFit(table, column, value, QStringLiteral("it is out of the range of a 32-bit whole number"));
        return number;
    }
    case Column::Kind::Date: {
        // A date-time is taken as it is, a date is taken at midnight, and text is taken when
        // ParseDateText reads it; any other type leaves date invalid and is refused.
        QDateTime date;
        if (value.typeId() == QMetaType::QDateTime)
            date = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            date = QDateTime(value.toDate(), QTime(0, 0));
        else if (value.typeId() == QMetaType::QString)
            date = ParseDateText(value.toString()).value_or(QDateTime());
        if (!date.isValid() || date.date().year() < 100 || date.date().year() > 9999)
            doesNotFit(table, column, value, QStringLiteral("a date between the years 100 and 9999 is expected"));
        return StoredDateText(date);
    }
    case Column::Kind::Text: {
        // Byte arrays can convert to QString but are refused, so binary data is not turned into
        // text.
        if (!value.canConvert<QString>() || value.typeId() == QMetaType::QByteArray)
            doesNotFit(table, column, value, QStringLiteral("text is expected"));
        const QString text = value.toString();
        // The cheap UTF-16 size test comes first: the character count can only be lower, so text
        // within the limit in UTF-16 units never needs toUcs4.
        if (column.maxLength > 0 && text.size() > column.maxLength) {
            // Counted as the database counts them: a character beyond the 16-bit range (an
            // emoji) is one, not the two units QString holds it in.
            const qsizetype characters = text.toUcs4().size();
            if (characters > column.maxLength)
                doesNotFit(table, column, value,
                           QStringLiteral("it is %1 characters long, and the field holds at most %2")
                               .arg(characters)
                               .arg(column.maxLength));
        }
        return text;
    }
    case Column::Kind::Other:
        break;
    }
    // Other kinds store the value unchanged.
    return value;
}

} // namespace

// Clears every piece of walk and edit state along with installing the new snapshot, so nothing
// from an earlier statement carries over; no rows are read here.
void Recordset::reset(std::shared_ptr<Connection> connection, Snapshot snapshot, JetSelect statement)
{
    m_connection = std::move(connection);
    m_statement = std::move(statement);
    m_rowsRead = false;
    // Dropping the old count means the next RecordCount counts afresh and requireRows reads the
    // keys uncapped.
    m_counted.reset();
    m_movedLast = false;
    m_snapshot = std::move(snapshot);
    m_deleted.clear();
    m_position = 0;
    m_liveRows = 0;
    m_adding = false;
    m_pending.clear();
}

void Recordset::requireOpen() const
{
    if (!m_connection)
        refuse(QStringLiteral(
            "The recordset is closed: its data control has not been refreshed, or its last refresh failed."));
}

void Recordset::requireRows()
{
    requireOpen();
    if (m_rowsRead)
        return;
    // When RecordCount ran first, the keys stop at its lastKey, so rows added since then do not
    // appear and the walk matches the count.
    m_connection->readKeys(m_snapshot, m_statement, m_counted ? std::optional(m_counted->lastKey) : std::nullopt);
    m_rowsRead = true;
    // m_deleted and m_liveRows start from the keys just read; rows found gone later lower
    // m_liveRows.
    m_deleted = QVector<bool>(m_snapshot.rowCount(), false);
    m_liveRows = long(m_snapshot.rowCount());
    // A MoveLast made before the keys were read takes effect here, placing the position on the
    // last key.
    m_position = m_movedLast ? std::max<qsizetype>(0, m_snapshot.rowCount() - 1) : 0;
}

bool Recordset::Eof()
{
    requireRows();
    // The current row is read here at the latest, so a walk never stands on a row found gone.
    while (m_position < m_snapshot.rowCount() && foundGone(m_position))
        m_position = nextRow(m_position);
    return m_position >= m_snapshot.rowCount();
}

bool Recordset::foundGone(qsizetype row)
{
    // A row already marked deleted, already read, or read successfully now is not gone; only a row
    // whose key the database no longer has is marked, and only once.
    if (m_deleted[row] || m_snapshot.isRead(row) || m_connection->readRow(m_snapshot, row))
        return false;
    m_deleted[row] = true;
    --m_liveRows;
    return true;
}

// Skips rows marked deleted and returns rowCount when none is left; rows not yet read are not
// checked here, because Eof does that.
qsizetype Recordset::nextRow(qsizetype row) const
{
    do
        ++row;
    while (row < m_snapshot.rowCount() && m_deleted[row]);
    return row;
}

long Recordset::RecordCount()
{
    requireOpen();
    // Once the keys are read, the live count reflects deletions and additions. Before that,
    // count() answers without reading keys, and its result is kept so requireRows can cap the keys
    // at its lastKey.
    if (m_rowsRead)
        return m_liveRows;
    if (!m_counted)
        m_counted = m_connection->count(m_statement);
    return m_counted->rows;
}

void Recordset::MoveNext()
{
    // Not Eof(): moving past a row does not read it.
    requireRows();
    if (m_position >= m_snapshot.rowCount())
        refuse(QStringLiteral("Cannot move to the next row: the recordset of table %1 is already at its end (EOF).")
                   .arg(m_snapshot.table->name));
    // Pending edits are written before the row is left.
    storePendingChanges();
    m_position = nextRow(m_position);
}

void Recordset::MoveLast()
{
    // RecordCount may run count() instead of reading keys, so an empty result is refused without
    // any walk.
    if (RecordCount() == 0)
        refuse(QStringLiteral("Cannot move to the last row: the result from table %1 holds no rows.")
                   .arg(m_snapshot.table->name));
    // The keys are not read yet, so the move is only remembered; requireRows sets the position
    // when it reads the keys.
    if (!m_rowsRead) {
        m_movedLast = true;
        return;
    }
    storePendingChanges();
    m_position = m_snapshot.rowCount() - 1;
    // Backs over rows marked deleted. m_liveRows above zero means at least one row is not marked,
    // so the loop stops inside the snapshot.
    while (m_deleted[m_position])
        --m_position;
}

const Cell* Recordset::currentRow()
{
    // Eof also reads the current row from the database when it has not been read yet.
    if (Eof())
        refuse(QStringLiteral("There is no current row: the recordset of table %1 is at its end (EOF).")
                   .arg(m_snapshot.table->name));
    // After Delete the position stays on the deleted row, and Eof does not step off a row marked
    // deleted, so reading or writing that row is refused here.
    if (m_deleted[m_position])
        refuse(QStringLiteral("The current row of table %1 has been deleted.").arg(m_snapshot.table->name));
    return m_snapshot.row(m_position);
}

int Recordset::column(const QString& name) const
{
    const Table& table = *m_snapshot.table;
    const int index = table.columnIndex(name);
    if (index < 0)
        refuse(QStringLiteral("The field %1 is not in table %2 of the database file \"%3\".")
                   .arg(name, table.name, table.file));
    return index;
}

QVariant Recordset::Field(const QString& name)
{
    const Cell* row = currentRow();
    const int index = column(name);
    return cellValue(m_snapshot, m_snapshot.table->columns[index], row[index]);
}

void Recordset::setField(const QString& name, const QVariant& value)
{
    // Called only for its checks: a current row must exist and must not be deleted.
    currentRow();
    const Table& table = *m_snapshot.table;
    const int index = column(name);
    // UniqueID is the key every row read, update and delete selects by.
    if (index == table.keyColumn)
        refuse(QStringLiteral("The field %1 of table %2 is numbered by the database; it cannot be written.")
                   .arg(table.columns[index].name, table.name));
    // The value is converted and checked before anything changes, so a refused value leaves both
    // the row and the pending list as they were.
    const QVariant stored = storedValue(table, table.columns[index], value);
    // The snapshot cell changes at once, so Field returns the new value even before Update.
    setCell(m_position, index, stored);
    // A second write to the same field replaces its pending value, so each field appears in the
    // SQL only once.
    const auto known = std::find_if(m_pending.begin(), m_pending.end(),
                                    [index](const auto& change) { return change.first == index; });
    if (known != m_pending.end())
        known->second = stored;
    else
        m_pending.append({index, stored});
}

void Recordset::setCell(qsizetype row, int column, const QVariant& stored)
{
    Cell cell;
    // Dispatches on the types storedValue produces: null, qint64, double and byte array; any other
    // type, such as a QString or an unchanged value of an Other field, is stored as its text.
    switch (stored.typeId()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::LongLong:
        cell.type = Cell::Type::Integer;
        cell.integer = stored.toLongLong();
        break;
    case QMetaType::Double:
        cell.type = Cell::Type::Real;
        cell.real = stored.toDouble();
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = stored.toByteArray();
        cell = m_snapshot.store(Cell::Type::Blob, bytes.constData(), bytes.size());
        break;
    }
    default: {
        const QByteArray text = stored.toString().toUtf8();
        cell = m_snapshot.store(Cell::Type::Text, text.constData(), text.size());
    }
    }
    m_snapshot.row(row)[column] = cell;
}

void Recordset::AddNew()
{
    // The keys must be read first, so the new row is appended after them.
    requireRows();
    // Edits on the row being left are written first; m_pending is then cleared for the new row.
    storePendingChanges();
    m_snapshot.appendRow(0); // numbered when stored
    m_deleted.append(false);
    m_position = m_snapshot.rowCount() - 1;
    // fill gives the new row its cells, which setField then writes into.
    m_snapshot.fill(m_position);
    ++m_liveRows;
    m_adding = true;
    m_pending.clear();
}

void Recordset::Update()
{
    currentRow();
    // An existing row with no edits costs no SQL, while a new row with no fields set is still
    // inserted with DEFAULT VALUES.
    if (!m_adding && m_pending.isEmpty())
        return;
    const Table& table = *m_snapshot.table;
    const QByteArray key = table.quotedKey();
    QVector<QVariant> values;
    QByteArrayList names;
    // names and values are built in the same order, so each ? binds the value of its own field.
    for (const auto& [index, value] : std::as_const(m_pending)) {
        names.append(QuoteIdentifier(table.columns[index].name));
        values.append(value);
    }

    if (m_adding) {
        QByteArray sql = "INSERT INTO " + table.quotedName();
        if (names.isEmpty())
            sql += " DEFAULT VALUES";
        else
            sql += " (" + names.join(", ") + ") VALUES (" + QByteArrayList(names.size(), "?").join(", ") + ")";
        qint64 uniqueId = 0;
        m_connection->transaction([&] {
            m_connection->execute(sql, values);
            // The new UniqueID is read inside the same transaction, right after the INSERT.
            uniqueId = m_connection->lastInsertId();
        });
        // From now on the row is the database's, its new UniqueID included, read at next use.
        m_snapshot.keys[m_position] = uniqueId;
        m_snapshot.firstCells[m_position] = -1;
    } else {
        // The UniqueID is bound after the field values; with fields a and b the text reads SET "a"
        // = ?, "b" = ? WHERE key = ?.
        const qint64 uniqueId = m_snapshot.keys[m_position];
        values.append(uniqueId);
        const QByteArray sql
            = "UPDATE " + table.quotedName() + " SET " + names.join(" = ?, ") + " = ? WHERE " + key + " = ?";
        m_connection->transaction([&] {
            // Exactly one row must change; zero rows means the row was deleted elsewhere.
            if (m_connection->execute(sql, values) != 1)
                refuse(
                    QStringLiteral(
                        "The row with UniqueID %1 of table %2 is no longer in the database, so it cannot be updated.")
                        .arg(uniqueId)
                        .arg(table.name));
        });
    }
    // Reached only when the write did not throw, so a failed write keeps the edits pending.
    m_adding = false;
    m_pending.clear();
}

void Recordset::Delete()
{
    currentRow();
    // A row that was added but never stored has no database row, so only the snapshot marks it.
    if (!m_adding) {
        const Table& table = *m_snapshot.table;
        const qint64 uniqueId = m_snapshot.keys[m_position];
        const QByteArray sql = "DELETE FROM " + table.quotedName() + " WHERE " + table.quotedKey() + " = ?";
        m_connection->transaction([&] {
            if (m_connection->execute(sql, {uniqueId}) != 1)
                refuse(
                    QStringLiteral(
                        "The row with UniqueID %1 of table %2 is no longer in the database, so it cannot be deleted.")
                        .arg(uniqueId)
                        .arg(table.name));
        });
    }
    // The position stays on the deleted row; currentRow refuses it until the recordset moves.
    m_deleted[m_position] = true;
    --m_liveRows;
    m_adding = false;
    m_pending.clear();
}

void Recordset::storePendingChanges()
{
    // Only an added row or a row with edits triggers Update, so moving over unchanged rows writes
    // nothing.
    if (m_adding || !m_pending.isEmpty())
        Update();
}

} // namespace data
