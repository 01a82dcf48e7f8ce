// The upgrade that gives a service database the set of the characters of the members' names
// gathers the members there already beside the tills, a range of keys at a time, while a till in
// a worker process goes on renaming members: to other characters, to no name and to a name
// again. Once both are done the set holds exactly the characters of every member's name as it
// stands: none missing, and none of a name the member no longer has. A rename that lands while
// its member's range is gathered is the case that matters; the worker renames members at random
// all through the upgrade, so that hundreds of them do.

#include "workerprocess.h"

#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/setup/setup.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

constexpr int Members = 10000;
constexpr int Ranges = 5;

// "userid character hyid" for each character beyond ASCII of each member's name, in lower case.
QSet<QString> charactersOfTheNames(db::Connection &c)
{
    QSet<QString> out;
    for (db::Recordset rs = c.GetRecordset(db::Sql("select userid,hyid,ming from hy_hy"));
         !rs.atEnd(); rs.next()) {
        for (const char32_t ch : rs.text(u"ming").toLower().toUcs4()) {
            if (ch > 127)
                out.insert(u"%1 %2 %3"_s.arg(rs.integer(u"userid"))
                               .arg(QString::fromUcs4(&ch, 1))
                               .arg(rs.integer(u"hyid")));
        }
    }
    return out;
}

QSet<QString> theSet(db::Connection &c)
{
    QSet<QString> out;
    for (db::Recordset rs = c.GetRecordset(db::Sql("select userid,gram,hyid from hy_hy_chars"));
         !rs.atEnd(); rs.next())
        out.insert(u"%1 %2 %3"_s.arg(rs.integer(u"userid"))
                       .arg(rs.text(u"gram"))
                       .arg(rs.integer(u"hyid")));
    return out;
}

QByteArray described(const char *what, const QSet<QString> &rows)
{
    QStringList some(rows.cbegin(), rows.cend());
    some.sort();
    return u"%1 rows %2: %3"_s.arg(rows.size())
        .arg(QLatin1StringView(what), some.mid(0, 10).join(u", "))
        .toUtf8();
}

qsizetype renamesIn(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().count("ok\n") : 0;
}

// One upgrade beside a till renaming members at random. The set must hold the names as they
// stand whatever the upgrade did; `racedBeside` tells whether it gathered the members beside the
// till, in its ranges with renames landing between the first and the last of them. Held up
// beyond its lock's timeout by the till (a busy machine slows the till's transactions), the
// upgrade rightly leaves the gathering to its step under its own lock, and no rename races it.
void upgradeBesideRenames(const test::TestService &service, db::CAdoConn &c, bool &racedBeside)
{
    racedBeside = false;
    QCOMPARE(test::backBeforeTheNameChars(c), QString());
    c.close();

    QTemporaryDir dir;
    const QString renames = dir.filePath(u"renames"_s);
    std::unique_ptr<QProcess> till = test::startWorker(
        service, u"rename"_s, { service.databaseSetting(), QString::number(service.userid) },
        renames);
    const auto stopTill = qScopeGuard([&till] {
        till->closeWriteChannel();
        till->waitForFinished(30000);
    });
    const QDeadlineTimer patience(30000);
    while (renamesIn(renames) == 0 && till->state() != QProcess::NotRunning
           && !patience.hasExpired())
        till->waitForFinished(10);
    QVERIFY2(renamesIn(renames) > 0, "the till renamed nobody");

    QList<qsizetype> renamedAtRange;
    db::setRowsFilledAtOnce(Members / Ranges);
    db::setAfterRangeFilled([&](const QString &table, qint64) {
        if (table == u"hy_hy")
            renamedAtRange << renamesIn(renames);
    });
    {
        const auto restore = qScopeGuard([] {
            db::setAfterRangeFilled({});
            db::setRowsFilledAtOnce(20000);
        });
        db::ensureDatabase(db::DbConfig::current());
    }
    QCOMPARE(db::storedSchemaVersion(db::DbConfig::current()), db::schemaVersion());
    const bool renamedThroughout = till->state() == QProcess::Running;
    till->closeWriteChannel();
    QVERIFY(till->waitForFinished(30000));
    QFile output(renames);
    QVERIFY(output.open(QIODevice::ReadOnly));
    const QByteArray said = output.readAll();
    QVERIFY2(renamedThroughout && till->exitCode() == 0 && !said.contains("error"),
             said.right(500).constData());

    const QSet<QString> expected = charactersOfTheNames(c);
    const QSet<QString> set = theSet(c);
    QVERIFY2((expected - set).isEmpty(), described("missing", expected - set).constData());
    QVERIFY2((set - expected).isEmpty(), described("stale", set - expected).constData());
    QVERIFY(expected.size() > Members);
    racedBeside = renamedAtRange.size() >= Ranges && renamedAtRange.last() > renamedAtRange.first();
    if (!racedBeside)
        qInfo("gathered under the upgrade's lock or without a rename beside it: %lld ranges",
              qlonglong(renamedAtRange.size()));
}

} // namespace

class TestNameCharsRace : public QObject
{
    Q_OBJECT

private slots:
    void theSetHoldsTheNamesAsTheyStandAfterRenamesBesideTheFill()
    {
        if (!test::postgresAvailable())
            QSKIP("the set is the service back end's; TAVELRO_TEST_PG names no server");
        test::TestService service(db::Backend::Postgres);
        db::CAdoConn c;
        // Two characters beyond ASCII and a letter each, so that a rename mostly takes some of
        // the member's characters away.
        c.GetRecordset(db::Sql("select 1 as n")); // connected, for its handle
        QSqlQuery fill(c.handle());
        QVERIFY2(
            fill.prepare(c.nativeText(
                u"insert into hy_hy (userid,lid,bianhao,ming) select ?,1,'r'||g,"
                "substr(?,1+g%20,1)||substr(?,1+g/20%20,1)||'x' from generate_series(1,?) g"_s)),
            qPrintable(fill.lastError().text()));
        const QString letters = u"张三李四王五赵六钱七孙八周九吴十郑冬ÄÖЯЖ"_s;
        for (const QVariant &v :
             { QVariant(service.userid), QVariant(letters), QVariant(letters), QVariant(Members) })
            fill.addBindValue(v);
        QVERIFY2(fill.exec(), qPrintable(fill.lastError().text()));

        // The race is what this proves: an upgrade that fell back is tried again, from the
        // version before the set, a few times.
        constexpr int Tries = 5;
        for (int attempt = 1;; ++attempt) {
            bool racedBeside = false;
            upgradeBesideRenames(service, c, racedBeside);
            if (QTest::currentTestFailed() || racedBeside)
                return;
            if (attempt == Tries)
                QSKIP("the upgrade gathered the names under its own lock each time: the till "
                      "held it up past its lock's timeout");
        }
    }
};

QTEST_GUILESS_MAIN(TestNameCharsRace)
#include "tst_namecharsrace.moc"
