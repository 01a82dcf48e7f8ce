#pragma once
// The connections to what a shop's older edition left behind: its SQL Server database "qhfhy",
// reached through ODBC, and its local Access file, whose table lian keeps that server's password.
// Neither belongs to the family of Connection: they only read, have no account and no schema of
// this system. A failed connect reports its text once (see setConnectFailureReporter()); a failed
// query throws DbError.

#include "recordset.h"
#include "sql.h"

#include <QString>
#include <memory>

namespace tavelro::db {

class CAdoConnJiubanSql
{
public:
    CAdoConnJiubanSql();
    ~CAdoConnJiubanSql();
    Q_DISABLE_COPY_MOVE(CAdoConnJiubanSql)

    // Opens (again) the connection with the server, login and password below; sets m_bConnected
    // and reports "无法找到青禾坊会员2.0数据库,或本地sql错误!" when it cannot.
    bool Connect();
    // Runs a query and returns all of its rows. Throws DbError, also when the connect failed.
    Recordset GetRecordset(const Sql &sql);

    int m_bConnected = 0; // 1 after a successful connect, 0 after a failed one
    QString m_strServer;
    QString m_strUid;
    QString m_strPwd;

    // The ODBC connection text for the members above: the form of the setting "OldEditionOdbcText"
    // with $DRIVER (the setting "OldEditionOdbcDriver", FreeTDS by default), $SERVER, $UID and $PWD
    // filled in, each value as odbcValue() gives it.
    QString connectionText() const;
    // Fills a form in one pass, so a value that happens to contain "$PWD" stays as it is.
    static QString fillForm(const QString &form, const QString &driver, const QString &server,
                            const QString &uid, const QString &pwd);
    // A value as an ODBC connection text takes it: braced, with '}' doubled, whenever it holds a
    // character that could end it or start another keyword; as it is otherwise, since some
    // drivers do not take braces.
    static QString odbcValue(const QString &value);

private:
    void close();

    QString m_name;
    QString m_connectError;
};

class CAdoConnJiuban
{
public:
    // The file is the older edition's qhsys.mdb below the data root.
    CAdoConnJiuban();
    explicit CAdoConnJiuban(QString path);
    ~CAdoConnJiuban();
    Q_DISABLE_COPY_MOVE(CAdoConnJiuban)

    // Opens (again) the file; reports "异常错误,关键文件可能被删除,重新安装可解决此问题!" when
    // it cannot.
    bool Connect();
    // The text of a column in the first row of a table. Connects first when the object never
    // connected. Throws DbError when the file is not open, the table or column is missing or the
    // table has no row.
    QString firstValue(const QString &table, const QString &column);

    QString path() const { return m_path; }

private:
    struct File;
    QString m_path;
    std::unique_ptr<File> m_file;
    bool m_tried = false;
    QString m_connectError;
};

} // namespace tavelro::db
