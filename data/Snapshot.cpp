/*
 * Keeps one result's rows as parallel arrays: keys and firstCells grow together in appendRow, and
 * a row's cells are added to the shared cells vector by fill(). Text and blob bytes are appended
 * to one byte store by store(). Cells then point into it by offset and size.
 */
#include "data/Snapshot.h"

#include "data/JetSql.h"

namespace data {

int Table::columnIndex(QStringView field) const
{
    // Linear scan; the first name matching case-insensitively wins.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QByteArray Table::quotedName() const
{
    return QuoteIdentifier(name);
}

QByteArray Table::quotedKey() const
{
    // Needs keyColumn set; at -1 this indexes out of range.
    return QuoteIdentifier(columns[keyColumn].name);
}

qsizetype Snapshot::rowCount() const
{
    return keys.size();
}

void Snapshot::appendRow(qint64 key)
{
    keys.append(key);
    firstCells.append(-1);
}

bool Snapshot::isRead(qsizetype index) const
{
    return firstCells[index] >= 0;
}

Cell* Snapshot::row(qsizetype index)
{
    // Meaningful only for a read row; otherwise firstCells holds -1.
    return cells.data() + firstCells[index];
}

const Cell* Snapshot::row(qsizetype index) const
{
    return cells.constData() + firstCells[index];
}

Cell* Snapshot::fill(qsizetype index)
{
    if (!isRead(index)) {
        // With 3 columns and 6 cells already, this row gets cells 6 to 8, all NULL by default.
        firstCells[index] = cells.size();
        cells.resize(cells.size() + table->columns.size());
    }
    return row(index);
}

Cell Snapshot::store(Cell::Type type, const char* data, qsizetype size)
{
    Cell cell;
    cell.type = type;
    cell.offset = bytes.size();
    cell.size = size;
    bytes.append(data, size);
    return cell;
}

} // namespace data
