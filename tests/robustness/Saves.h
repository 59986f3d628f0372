#pragma once

#include "data/Recordset.h"

#include <QString>

namespace robustness {

// The body of save number `sequence`: it names the number, and its length varies up to
// several pages, so that saves move rows between pages and onto overflow pages.
inline QString SaveBody(qint64 sequence)
{
    return QStringLiteral("save %1 ").arg(sequence)
        + QString(int(sequence * 7919 % 9000), QChar(u'a' + int(sequence % 26)));
}

// The five fields a note window's save writes, each derived from the save's number: a note
// read back tells which save it holds, and whether all five came from that one save.
inline void WriteSave(data::Recordset& rs, qint64 sequence)
{
    rs.setField("Body", SaveBody(sequence));
    rs.setField("WindowTop", sequence);
    rs.setField("WindowLeft", sequence + 1);
    rs.setField("WindowHeight", sequence + 2);
    rs.setField("WindowWidth", sequence + 3);
}

// What the writer `name` stores as its note number i.
inline QString WriterBody(const QString& name, int i)
{
    return name + ' ' + QString::number(i);
}

} // namespace robustness
