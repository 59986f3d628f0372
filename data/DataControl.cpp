#include "data/DataControl.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/JetSql.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace data {

namespace {

bool isSetting(const QString& key)
{
    static const QStringList settings
        = {"Provider", "Data Source", "Persist Security Info", "User ID", "Password", "Mode"};
    return settings.contains(key, Qt::CaseInsensitive) || key.startsWith(u"Jet OLEDB:", Qt::CaseInsensitive);
}

// The file a Data Source names. Its last backslash separates the file's name from its
// folder. The folder is taken as it stands where a folder of that name exists (the
// program's folder, whose name may hold a backslash); otherwise its backslashes are
// separators, as in a Windows path, where a doubled one is harmless.
QString DataSourcePath(const QString& dataSource)
{
    const qsizetype last = dataSource.lastIndexOf(u'\\');
    if (last < 0)
        return QDir::cleanPath(dataSource);
    QString folder = dataSource.left(last);
    if (!QFileInfo(folder).isDir())
        folder.replace(u'\\', u'/');
    return QDir::cleanPath(folder + u'/' + dataSource.mid(last + 1));
}

// The database file named by a connection string. A part that is no setting of its own
// belongs to the value before it: a folder's name may hold a ";".
QString DatabasePath(const QString& connectionString)
{
    QString provider, dataSource;
    QString* value = nullptr;
    for (const QString& part : connectionString.split(u';')) {
        const qsizetype equals = part.indexOf(u'=');
        const QString key = equals < 0 ? QString() : part.left(equals).trimmed();
        if (isSetting(key)) {
            value = key.compare(u"Provider", Qt::CaseInsensitive) == 0  ? &provider
                : key.compare(u"Data Source", Qt::CaseInsensitive) == 0 ? &dataSource
                                                                        : nullptr;
            if (value)
                *value = part.mid(equals + 1).trimmed();
        } else if (value) {
            *value += u';' + part;
        } else if (!part.trimmed().isEmpty()) {
            refuse(QStringLiteral("The connection string \"%1\" holds \"%2\", which is no setting of it.")
                       .arg(connectionString, part));
        }
    }
    if (provider.compare(u"Microsoft.Jet.OLEDB.4.0", Qt::CaseInsensitive) != 0)
        refuse(QStringLiteral(
                   "The connection string \"%1\" names the provider \"%2\"; only Microsoft.Jet.OLEDB.4.0 is served.")
                   .arg(connectionString, provider));
    if (dataSource.isEmpty())
        refuse(QStringLiteral("The connection string \"%1\" names no Data Source.").arg(connectionString));
    return DataSourcePath(dataSource);
}

} // namespace

DataControl::DataControl() = default;
DataControl::~DataControl() = default;

QString DataControl::ConnectionString() const
{
    return m_connectionString;
}

void DataControl::setConnectionString(const QString& connectionString)
{
    if (connectionString != m_connectionString)
        m_connection.reset();
    m_connectionString = connectionString;
}

QString DataControl::RecordSource() const
{
    return m_recordSource;
}

void DataControl::setRecordSource(const QString& sql)
{
    m_recordSource = sql;
}

Connection& DataControl::connection()
{
    if (!m_connection)
        m_connection = std::make_shared<Connection>(DatabasePath(m_connectionString));
    return *m_connection;
}

void DataControl::Refresh()
{
    // A refresh that fails leaves no earlier result behind to be written to by mistake.
    m_recordset.reset(nullptr, Snapshot(), JetSelect());
    JetSelect statement = TranslateSelect(m_recordSource);
    Snapshot result = connection().open(statement);
    m_recordset.reset(m_connection, std::move(result), std::move(statement));
}

void DataControl::BeginTrans()
{
    connection().begin();
}

void DataControl::CommitTrans()
{
    if (!m_connection)
        throw DataError("There is no transaction to commit: the data control has no connection.");
    m_connection->commit();
}

void DataControl::RollbackTrans()
{
    if (!m_connection)
        throw DataError("There is no transaction to roll back: the data control has no connection.");
    m_connection->rollback();
}

void DataControl::Close()
{
    m_recordset.reset(nullptr, Snapshot(), JetSelect());
    m_connection.reset();
}

Recordset& DataControl::recordset()
{
    return m_recordset;
}

} // namespace data
