#pragma once
// A fresh service for one test: the four databases with their schema and initial data, one shop
// account with its built-in administrator and a store for this workstation. On the embedded back
// end it lives in a temporary folder; on the service back end in a new PostgreSQL database on the
// server named by TAVELRO_TEST_PG, dropped afterwards.
//
// A test class that runs on both back ends declares
//     void initTestCase_data() { tavelro::test::addBackendRows(); }
//     void init() { tavelro::test::skipRowWithoutServer(); }
// and builds its service with TestService service(test::currentBackend()).

#include "foundation/db/sql.h"
#include "foundation/util/decimal.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tavelro::db {
class Connection;
}

namespace tavelro::test {

// The exact number a test compares with ("10.5"); the text must be one.
Decimal dec(const char *text);
// The rows of a table, over every account.
qint64 rowCount(db::Connection &conn, const char *table);
// On the service back end: the connections to the test's database that wait for a lock, as a
// test sees another workstation held up by its own.
qint64 lockWaiters(db::Connection &conn);

// Puts the embedded file back at the schema before the sets of the members' and timings' numbers'
// characters and pairs, all in its main file, so that the next start upgrades it. Returns the
// statement that failed, or nothing.
QString backBeforeTheNumbersSets(db::Connection &conn);
// Puts the service database back at the schema before the set of the characters of the members'
// names, so that the next set-up upgrades it. Returns the statement that failed, or nothing.
QString backBeforeTheNameChars(db::Connection &conn);

// Damages the embedded file as a failing disk would: 40 bytes flipped at the start of the page
// that holds the table's last rows in key order (its header and first cell pointers, so SQLite
// notices). Returns false when it found no such page. No connection may hold the file open.
bool damageTablePage(const QString &file, const QString &table);

// The embedded file held locked as another program can hold it until the object goes. Everything:
// a connection in exclusive locking mode inside a transaction, so no other connection reads it,
// the program's own neither. Writes: a transaction begun exclusive in the usual locking mode, so
// others read the file but none writes it.
class FileLockedElsewhere
{
public:
    enum class Against { Everything, Writes };
    explicit FileLockedElsewhere(const QString &file, Against against = Against::Everything);
    ~FileLockedElsewhere();
    Q_DISABLE_COPY_MOVE(FileLockedElsewhere)

    // Whether the lock is held.
    bool held() const { return m_held; }

private:
    QString m_name;
    bool m_held = false;
};

// A row for each back end: the embedded one and the service one, which needs the server that
// TAVELRO_TEST_PG names (a URL of a PostgreSQL login that may create databases). The environment
// variable TAVELRO_TEST_BACKEND ("sqlite" or "postgresql") keeps that one alone, so that CTest runs
// a long test's back ends in processes of their own.
void addBackendRows();
bool postgresAvailable();
// Runs one statement on the maintenance database of the server TAVELRO_TEST_PG names (making
// and dropping databases cannot run inside them); returns whether it gave a row. Throws DbError.
bool onServer(const QString &statement, const QVariantList &values = {});
// Called before a row runs (in init(), or first in a test function): a service row without a
// server is skipped, and fails when the environment variable CI is set, so that a CI run that
// lost its server does not pass. Returns true then: the caller returns at once.
bool skipRowWithoutServer(db::Backend backend);
bool skipRowWithoutServer(); // of the running row of a test that called addBackendRows()
// The back end of the running row of a test that called addBackendRows().
db::Backend currentBackend();

class TestService
{
public:
    // Copied: the database is a copy of a template the set-up made once (on the service back end
    // for the run, on the embedded one for the process). Made: the set-up runs on an empty
    // database, as on a new server or a new workstation.
    enum class Schema { Copied, Made };
    explicit TestService(db::Backend backend, Schema schema = Schema::Copied);
    ~TestService();
    TestService(const TestService &) = delete;
    TestService &operator=(const TestService &) = delete;

    db::Backend backend() const { return m_backend; }
    QString dataRoot() const { return m_dir.path(); }
    // The database setting that points at this service ("" for embedded, or a URL).
    QString databaseSetting() const { return m_setting; }

    // The account every fresh service has.
    qint64 userid = 0;
    qint64 adminYgid = 0;
    qint64 did = 0;
    QString xuhao = QStringLiteral("TEST-WORKSTATION");
    QString adminNumber = QStringLiteral("pelto");
    QString adminPassword = QStringLiteral("pelto");

    // Adds another account with its administrator (no store); returns its id.
    qint64 addAccount(const QString &userName, const QString &phone);

private:
    db::Backend m_backend;
    QTemporaryDir m_dir;
    QString m_setting;
    QString m_pgDatabase;
};

} // namespace tavelro::test
