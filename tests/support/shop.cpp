/*
 * Builds test records on conn under the service's account, with account() swapping a zero account
 * for userid. service is declared before conn and so is made first, with its database in place
 * before the connection opens. breakWith runs native text straight on the connection's handle;
 * refuse installs a trigger named refuse through it and remembers the table so that dropRefusal
 * can drop that trigger.
 */
#include "shop.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace tavelro::test {

Shop::Shop(db::Backend backend)
    : service(backend)
{
}

qint64 Shop::addStore(const QString &ming)
{
    return conn.Insert(QStringLiteral("hy_dian"), { { "userid", userid }, { "ming", ming } });
}

qint64 Shop::addEmployee(const QString &bianhao, const QString &ming, qint64 store)
{
    db::Connection::Values values { { "userid", userid },
                                    { "bianhao", bianhao },
                                    { "ming", ming } };
    // A store of 0 leaves did out of the insert rather than writing a zero.
    if (store)
        values.push_back({ "did", store });
    return conn.Insert(QStringLiteral("hy_yuangong"), values);
}

qint64 Shop::addGoodsCategory(const QString &lei, qint64 owner)
{
    return conn.Insert(QStringLiteral("hy_splei"),
                       { { "userid", account(owner) }, { "lei", lei } });
}

qint64 Shop::addGoods(const QString &ming, qint64 leiid, bool kept, qint64 owner)
{
    db::Connection::Values values { { "userid", account(owner) },
                                    { "ming", ming },
                                    { "jiru", kept ? 1 : 0 } };
    if (leiid)
        values.push_back({ "leiid", leiid });
    return conn.Insert(QStringLiteral("hy_shangpin"), values);
}

qint64 Shop::addCardType(const QString &ming, db::Connection::Values columns)
{
    columns.insert(columns.begin(), { { "userid", userid }, { "ming", ming } });
    return conn.Insert(QStringLiteral("hy_hylei"), columns);
}

qint64 Shop::addMember(qint64 lid, const QString &bianhao, db::Connection::Values columns)
{
    columns.insert(columns.begin(),
                   { { "userid", userid }, { "lid", lid }, { "bianhao", bianhao } });
    return conn.Insert(QStringLiteral("hy_hy"), columns);
}

void Shop::setOption(const QString &group, const QString &name, bool on)
{
    // Exactly one row must change: the option must already exist among the account's copied
    // defaults, and no matching row fails the test.
    QCOMPARE(
        conn.ExecuteSql(db::Sql("update hy_shezhi set canshu=? where lei=? and ming=? and userid=?",
                                { on ? 1 : 0, group, name, userid })),
        1);
}

void Shop::setRight(const QString &right, int quan)
{
    // Deleting first makes the call a replacement, so -1 leaves the right with no row at all.
    conn.ExecuteSql(db::Sql("delete from hy_quan where ming=? and userid=?", { right, userid }));
    if (quan >= 0)
        conn.Insert(QStringLiteral("hy_quan"),
                    { { "userid", userid }, { "ming", right }, { "quan", quan } });
}

qint64 Shop::count(const char *table)
{
    return rowCount(conn, table);
}

bool tellsRefusal(const QString &text, const QString &raised)
{
    // Both must hold: the text opens with the system's fixed words, and the raised text appears
    // nowhere in it.
    return text.startsWith(QStringLiteral("数据库拒绝了本次操作")) && !text.contains(raised);
}

void Shop::breakWith(const QString &statement)
{
    QSqlQuery q(conn.handle());
    QVERIFY2(q.exec(conn.nativeText(statement)), qPrintable(q.lastError().text()));
}

void Shop::refuse(const QString &event, const QString &table, const QString &when)
{
    if (conn.backend() == db::Backend::Postgres) {
        breakWith(QStringLiteral("create or replace function refuse_row() returns trigger "
                                 "language plpgsql as $$ begin raise exception 'refused'; end $$"));
        // PostgreSQL needs the condition in parentheses: with event "update", table "hy_hy" and
        // when "new.hao = '139'" the text reads "create trigger refuse before update on hy_hy for
        // each row when (new.hao = '139') execute function refuse_row()".
        breakWith(QStringLiteral("create trigger refuse before %1 on %2 for each row %3"
                                 "execute function refuse_row()")
                      .arg(event, table,
                           when.isEmpty() ? QString() : QStringLiteral("when (%1) ").arg(when)));
    } else {
        // SQLite triggers fire for each row without saying so, and take the condition bare before
        // begin.
        breakWith(QStringLiteral("create trigger refuse before %1 on %2 %3begin select "
                                 "raise(abort, 'refused'); end")
                      .arg(event, table,
                           when.isEmpty() ? QString() : QStringLiteral("when %1 ").arg(when)));
    }
    m_refused = table;
}

void Shop::dropRefusal()
{
    const bool pg = conn.backend() == db::Backend::Postgres;
    // A PostgreSQL trigger is named within its table, so the drop names the last table refused;
    // SQLite's drop needs no table.
    breakWith(QStringLiteral("drop trigger refuse")
              + (pg ? QStringLiteral(" on ") + m_refused : QString()));
}

} // namespace tavelro::test
