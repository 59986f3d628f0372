/*
 * Reads the category and note tables of an Access notes file (Jet 3 or Jet 4) through libmdb into
 * data::ImportedTable values, after checking the file's header directly. ReadAccessFile first
 * calls requireReadable, which passes to data::refuse any file that is not whole pages, not Jet 3
 * or 4, encrypted, or protected by a password. Only after that does it open the file, read its
 * catalog, widen the bind size, and read tblCat and tblVedivad with fixed field lists. Each
 * refusal message is built by describe and says that nothing was written.
 */
#include "tools/AccessFile.h"

#include "data/DataError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mdbtools.h>
#include <memory>
#include <vector>

namespace {

// These are the values of the version byte at offset 0x14 of the header.
constexpr int Jet3 = 0, Jet4 = 1;

QString describe(const QString& path, const QString& what)
{
    return QStringLiteral("The Access file \"%1\" cannot be converted: %2. Nothing was written.").arg(path, what);
}

// The start of the database definition page is obscured with RC4 under a fixed key.
QByteArray rc4(const QByteArray& key, QByteArray data)
{
    // Key scheduling: the state starts as the identity permutation and is shuffled with the key
    // bytes repeated.
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xff;
        std::swap(s[i], s[j]);
    }
    // Each data byte is XORed with the next keystream byte, so the same call both obscures and
    // reveals.
    for (qsizetype n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[n] = static_cast<char>(data[n] ^ s[(s[i] + s[j]) & 0xff]);
    }
    return data;
}

// Builds the value from the highest byte down, reading four bytes as little-endian.
quint32 little32(const QByteArray& bytes, int offset)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Refuses what libmdb would read wrongly or not at all: another version, an encrypted file,
// a password, a file that is not whole pages.
void requireReadable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        data::refuse(describe(path, file.errorString()));
    // 256 bytes: the plain first 0x18 bytes, plus the obscured region that starts at 0x18.
    const QByteArray head = file.read(0x80 + 128);
    if (!head.startsWith(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20)) || head.size() < 0x80 + 128)
        data::refuse(describe(path, QStringLiteral("it is not an Access 97 to 2003 (Jet 3 or Jet 4) database")));
    const int version = head[0x14];
    if (version != Jet3 && version != Jet4)
        data::refuse(describe(path, QStringLiteral("its version (%1) is not Jet 3 or Jet 4").arg(version)));
    const qint64 pageSize = version == Jet3 ? 2048 : 4096;
    // Besides not being whole pages, a file with fewer than four pages (8192 bytes for Jet 3,
    // 16384 for Jet 4) is refused.
    if (file.size() % pageSize != 0 || file.size() < 4 * pageSize)
        data::refuse(describe(path, QStringLiteral("it is damaged (it is cut short)")));
    // Only the bytes from 0x18 onward are obscured: 126 of them for Jet 3 and 128 for Jet 4. The
    // plain header is kept in front so the offsets below stay those of the file.
    const QByteArray plain
        = head.left(0x18) + rc4(QByteArray("\xc7\xda\x39\x6b", 4), head.mid(0x18, version == Jet3 ? 126 : 128));
    if (little32(plain, 0x3e) != 0)
        data::refuse(describe(path, QStringLiteral("it is encrypted. Decrypt it with Access first")));
    // The password field is 20 bytes for Jet 3 and 40 bytes for Jet 4.
    QByteArray password = plain.mid(0x42, version == Jet3 ? 20 : 40);
    if (version == Jet4) {
        // Jet 4 masks the password with the whole days of the file's creation date.
        double created;
        // The creation date is a double at offset 0x72; memcpy reads it without an unaligned
        // access.
        std::memcpy(&created, plain.constData() + 0x72, sizeof created);
        const qint32 mask = static_cast<qint32>(std::floor(created));
        for (qsizetype i = 0; i < password.size(); ++i)
            password[i] = static_cast<char>(password[i] ^ reinterpret_cast<const char*>(&mask)[i % 4]);
    }
    // Any nonzero byte left after unmasking means a password is set.
    if (password.count('\0') != password.size())
        data::refuse(
            describe(path, QStringLiteral("it is protected by a password. Remove the password with Access first")));
}

// Jet's dates: days since 30 December 1899, the time of day as the fraction; before that day
// the whole days count back while the fraction still counts forward (-1.25: 29 Dec 1899 6:00).
QDateTime fromJetDate(double value)
{
    // For -1.25, days is -1 and the fraction is 0.25, which is 21600 seconds, giving 29 Dec 1899
    // 6:00.
    const double days = std::trunc(value);
    const qint64 seconds = std::llround(std::fabs(value - days) * 86400.0);
    return QDateTime(QDate(1899, 12, 30).addDays(static_cast<qint64>(days)), QTime(0, 0)).addSecs(seconds);
}

// Lets unique_ptr release the libmdb handle and the table definition by their own free functions.
struct Closer {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

data::ImportedTable readTable(MdbHandle* mdb, const QString& path, const char* name, const QStringList& fields)
{
    std::unique_ptr<MdbTableDef, Closer> table(mdb_read_table_by_name(mdb, const_cast<gchar*>(name), MDB_TABLE));
    if (!table)
        data::refuse(describe(
            path, QStringLiteral("it has no table %1, so it holds no Vedivad notes").arg(QLatin1String(name))));
    mdb_read_columns(table.get());
    data::ImportedTable result;
    result.fields = fields;
    struct Bound {
        MdbColumn* column;
        std::vector<char> buffer;
        int length = 0;
    };
    // One binding per requested field, in the same order, so each row's values follow fields.
    std::vector<Bound> bound(fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        for (unsigned int c = 0; c < table->num_cols; ++c) {
            auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            // Names match case-insensitively; if several columns match, the last one is bound.
            if (fields[i].compare(QString::fromUtf8(column->name), Qt::CaseInsensitive) == 0)
                bound[i].column = column;
        }
        if (!bound[i].column)
            data::refuse(
                describe(path, QStringLiteral("its table %1 has no field %2").arg(QLatin1String(name), fields[i])));
        const int type = bound[i].column->col_type;
        // Text is bound whole, however long a memo is; numbers and dates are short.
        bound[i].buffer.resize(type == MDB_TEXT || type == MDB_MEMO ? mdb->bind_size : 256);
        // mdb_bind_column numbers columns from 1, hence the +1 on col_num.
        mdb_bind_column(table.get(), bound[i].column->col_num + 1, bound[i].buffer.data(), &bound[i].length);
    }
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        QVector<QVariant> row;
        for (Bound& field : bound) {
            const int type = field.column->col_type;
            if (field.length == 0)
                row.append(QVariant()); // NULL; Jet's empty text comes over as NULL too
            else if (type == MDB_TEXT || type == MDB_MEMO)
                row.append(QString::fromUtf8(field.buffer.data(), field.length));
            else if (type == MDB_DATETIME)
                row.append(fromJetDate(mdb_get_double(mdb->pg_buf, field.column->cur_value_start)));
            else
                row.append(QString::fromUtf8(field.buffer.data(), field.length).toLongLong());
        }
        result.rows.append(row);
    }
    return result;
}

} // namespace

AccessTables ReadAccessFile(const QString& path)
{
    requireReadable(path);
    std::unique_ptr<MdbHandle, Closer> mdb(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!mdb || !mdb_read_catalog(mdb.get(), MDB_TABLE))
        data::refuse(describe(path, QStringLiteral("it is damaged (its list of tables cannot be read)")));
    // A memo is never longer, as UTF-8, than twice the file.
    mdb_set_bind_size(mdb.get(), std::max<size_t>(MDB_BIND_SIZE, 2 * static_cast<size_t>(QFileInfo(path).size())));
    AccessTables tables;
    // Categories are read before notes; a missing table or field in either one refuses the whole
    // file.
    tables.categories = readTable(mdb.get(), path, "tblCat", {"UniqueID", "Name"});
    tables.notes = readTable(
        mdb.get(), path, "tblVedivad",
        {"UniqueID", "CatID", "DateID", "Title", "Body", "WindowTop", "WindowLeft", "WindowHeight", "WindowWidth"});
    return tables;
}
