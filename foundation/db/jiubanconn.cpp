#include "jiubanconn.h"

#include "adoconn.h"
#include "dberror.h"

#include "foundation/platform/paths.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <mdbtools.h>
#include <vector>

Q_LOGGING_CATEGORY(lcOldEdition, "tavelro.db.oldedition")

using namespace Qt::StringLiterals;

namespace tavelro::db {

namespace {

const QString kServerFailure = u"无法找到青禾坊会员2.0数据库,或本地sql错误!"_s;
const QString kFileFailure = u"异常错误,关键文件可能被删除,重新安装可解决此问题!"_s;

// The older edition ran beside its SQL Server on the shop's own computer. FreeTDS, unlike that
// server's own client, knows no "(local)", so this computer goes by its loopback address.
QString serverAddress(const QString &server)
{
    static const QRegularExpression local(u"^(\\(local\\)|\\.)(?=$|[\\\\,])"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    QString address = server.trimmed();
    return address.replace(local, u"127.0.0.1"_s);
}

QString nextName()
{
    static QAtomicInteger<quint64> counter;
    return u"tavelro-oldedition-%1"_s.arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

CAdoConnJiubanSql::CAdoConnJiubanSql() = default;

CAdoConnJiubanSql::~CAdoConnJiubanSql()
{
    close();
}

void CAdoConnJiubanSql::close()
{
    if (m_name.isEmpty())
        return;
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

QString CAdoConnJiubanSql::odbcValue(const QString &value)
{
    // What could end a value or open a braced one, and blanks at either end, which drivers drop.
    static const QString reserved = u";{}"_s;
    const bool plain = std::none_of(value.begin(), value.end(),
                                    [](QChar c) { return reserved.contains(c); })
        && value == value.trimmed();
    if (plain)
        return value;
    return u'{' + QString(value).replace(u'}', u"}}"_s) + u'}';
}

QString CAdoConnJiubanSql::fillForm(const QString &form, const QString &driver,
                                    const QString &server, const QString &uid, const QString &pwd)
{
    static const QRegularExpression field(u"\\$(DRIVER|SERVER|UID|PWD)"_s);
    QString text;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = field.globalMatch(form); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        text += form.mid(from, m.capturedStart() - from);
        const QString name = m.captured(1);
        const QString &value = name == u"DRIVER"_s ? driver
            : name == u"SERVER"_s                  ? server
            : name == u"UID"_s                     ? uid
                                                   : pwd;
        text += odbcValue(value);
        from = m.capturedEnd();
    }
    return text + form.mid(from);
}

QString CAdoConnJiubanSql::connectionText() const
{
    const QString driver
        = platform::setting(u"OldEditionOdbcDriver"_s, u"FreeTDS"_s).toString();
    const QString form = platform::setting(u"OldEditionOdbcText"_s,
                                           u"DRIVER=$DRIVER;SERVER=$SERVER;DATABASE=qhfhy;"
                                           "UID=$UID;PWD=$PWD;ClientCharset=UTF-8;"_s)
                             .toString();
    return fillForm(form, driver, serverAddress(m_strServer), m_strUid, m_strPwd);
}

bool CAdoConnJiubanSql::Connect()
{
    m_bConnected = 1;
    close();
    m_name = nextName();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QODBC"_s, m_name);
        // The whole text goes in as the database name: Qt appends a user name or password given
        // apart without quoting them.
        db.setDatabaseName(connectionText());
        db.setConnectOptions(u"SQL_ATTR_LOGIN_TIMEOUT=8"_s);
        if (db.open())
            m_connectError.clear();
        else
            error = db.lastError().text();
    }
    if (error.isEmpty())
        return true;
    // The driver's text names the server and login, never the password. The operator reads the
    // failure the connect reported, each time the connection is used again.
    qCWarning(lcOldEdition) << "connect failed:" << m_strServer << m_strUid << error;
    m_connectError = kServerFailure;
    reportConnectFailure(kServerFailure);
    m_bConnected = 0;
    return false;
}

Recordset CAdoConnJiubanSql::GetRecordset(const Sql &sql)
{
    if (m_name.isEmpty())
        Connect();
    if (!m_connectError.isEmpty())
        throw DbError(m_connectError);
    // Only literal text and bound values go to the older server: the dialect's nodes speak this
    // system's back ends, not SQL Server.
    const Sql::Rendered r = sql.render(Backend::Sqlite);
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.setForwardOnly(true);
    // Money columns come as their exact text, not as a double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = q.prepare(r.text);
    for (int i = 0; ok && i < r.values.size(); ++i)
        q.bindValue(i, r.values.at(i));
    if (!ok || !q.exec()) {
        const QSqlError e = q.lastError();
        qCWarning(lcOldEdition).noquote() << "statement failed:" << r.text << e.text();
        // ODBC names its failures by SQLSTATE, as the service back end does.
        throw DbError(failureText(e.nativeErrorCode(), Backend::Postgres), e.nativeErrorCode(),
                      r.text);
    }
    Recordset rows = Recordset::fromQuery(q);
    q.finish();
    return rows;
}

struct CAdoConnJiuban::File
{
    explicit File(MdbHandle *handle) : mdb(handle) { }
    ~File() { mdb_close(mdb); }
    MdbHandle *mdb;
};

CAdoConnJiuban::CAdoConnJiuban()
    : CAdoConnJiuban(platform::dataPath(u"QHF_HY_Data\\Data\\qhsys.mdb"_s))
{
}

CAdoConnJiuban::CAdoConnJiuban(QString path) : m_path(std::move(path)) { }

CAdoConnJiuban::~CAdoConnJiuban() = default;

bool CAdoConnJiuban::Connect()
{
    // The file's password only guards opening it in Access; its pages are not encrypted, and
    // libmdb reads them without it.
    m_tried = true;
    m_file.reset();
    MdbHandle *mdb = QFileInfo(m_path).isFile()
        ? mdb_open(QFile::encodeName(m_path).constData(), MDB_NOFLAGS)
        : nullptr;
    if (mdb && mdb_read_catalog(mdb, MDB_TABLE)) {
        m_file = std::make_unique<File>(mdb);
        m_connectError.clear();
        return true;
    }
    if (mdb)
        mdb_close(mdb);
    m_connectError = u"无法打开文件 %1"_s.arg(QDir::toNativeSeparators(m_path));
    qCWarning(lcOldEdition) << "cannot open" << m_path;
    reportConnectFailure(kFileFailure);
    return false;
}

QString CAdoConnJiuban::firstValue(const QString &table, const QString &column)
{
    if (!m_tried)
        Connect();
    if (!m_file)
        throw DbError(m_connectError);
    QByteArray tableName = table.toUtf8();
    MdbTableDef *def = mdb_read_table_by_name(m_file->mdb, tableName.data(), MDB_TABLE);
    if (!def)
        throw DbError(u"找不到表 %1"_s.arg(table));
    const std::unique_ptr<MdbTableDef, void (*)(MdbTableDef *)> owned(def, mdb_free_tabledef);
    mdb_read_columns(def);
    mdb_rewind_table(def);
    std::vector<char> buffer(MDB_BIND_SIZE + 1, '\0');
    int length = 0;
    QByteArray columnName = column.toUtf8();
    if (mdb_bind_column_by_name(def, columnName.data(), buffer.data(), &length) < 0)
        throw DbError(u"表 %1 中找不到列 %2"_s.arg(table, column));
    if (!mdb_fetch_row(def))
        throw DbError(u"表 %1 中没有记录"_s.arg(table));
    return QString::fromUtf8(buffer.data(), qMin<qsizetype>(qstrlen(buffer.data()), length));
}

} // namespace tavelro::db
