#pragma once

#include <QString>

namespace testsupport {

// The connection string the program builds when it lives in `folder`.
inline QString connectionStringFor(const QString& folder)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + "\\Vedivad.mdb;Persist Security Info=False";
}

} // namespace testsupport
