#include "data/Snapshot.h"

namespace data {

int Table::columnIndex(QStringView field) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

qsizetype Snapshot::rowCount() const
{
    return table && !table->columns.isEmpty() ? cells.size() / table->columns.size() : 0;
}

Cell* Snapshot::row(qsizetype index)
{
    return cells.data() + index * table->columns.size();
}

const Cell* Snapshot::row(qsizetype index) const
{
    return cells.constData() + index * table->columns.size();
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

void Snapshot::copyRow(qsizetype index, const Snapshot& from, qsizetype fromRow)
{
    Cell* target = row(index);
    const Cell* source = from.row(fromRow);
    for (qsizetype i = 0; i < table->columns.size(); ++i) {
        const Cell& cell = source[i];
        const bool stored = cell.type == Cell::Type::Text || cell.type == Cell::Type::Blob;
        target[i] = stored ? store(cell.type, from.bytes.constData() + cell.offset, cell.size) : cell;
    }
}

} // namespace data
