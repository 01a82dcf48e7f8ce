// The operation journal of 1,000,000 operations over 10,000 members and two years, opened as
// the operator opens it from the menu on one month (about 41,000 of its lines): the window built,
// the first page read, the month's totals read and the list painted; then 显示全部 pressed (the
// first page of every operation and their totals, painted), and the list scrolled to its end as
// the view asks for a page each time it reaches the last row in, with the processor time and the
// growth of the process's peak memory that costs. On the embedded back end and, when
// TAVELRO_TEST_PG names a server, on PostgreSQL. Prints the medians, the medians of the totals
// alone (the month's read with the span of its keys, 显示全部's and one kind's kept by the
// database, and 显示全部's summed over every row instead), and the plans of the first pages, a
// later page and the totals. Then 查询条件 in the window, each condition of its dialog alone and
// two at once over a day, a month, a year and all dates, asked one after another in one window, and
// on the shop of bench_scale (a million members with a journal row each) by card number, holder and
// operation number: one line per condition, then the plans of its totals and first page. Then
// 查询条件 as its dialog opens (the workstation's store and the logged-in operator chosen) with
// one condition more, its values chosen by how many members or operations they match: the first
// page painted and the totals alone, one line each, then the plans; last a surname three tenths
// of the members share, on none of the store's and operator's rows.
//
// With "accounts" as the part, the database holds beside that account 100 small ones, each with
// 20 members and 300 operations over the same two years, written among the large account's as a
// file shared by many shops has them. It prints the large account's month and 显示全部 and a small
// account's month and 显示全部, each opened and painted, with the plans of their pages; then
// what a posting costs whose commit has the journal analysed (as an import's has its tables, and
// the hourly upkeep a table grown far past its figures), beside the same posting without, and how
// long another till's postings wait meanwhile.
//
//     QT_QPA_PLATFORM=offscreen build/bin/bench_journal [rounds [embedded|postgres|both [part]]]
//
// part: `opening` (the opening, 显示全部 and the scrolling), `queries` (the journal shop's
// 查询条件), `dialog` (its 查询条件 as the dialog opens alone), `scale` (the million members') or
// `accounts` (the file of several accounts); all but `accounts` and `dialog` without one. With
// TAVELRO_BENCH_KEEP naming a folder the journal shop is kept for the program (see keepShop()),
// and the service's shop of a million members for later runs (see copyKeptScaleShop()).

#include "bench/backends.h"
#include "bench/measure.h"
#include "bench/plans.h"
#include "bench/rawsql.h"
#include "bench/scale/scaleshop.h"
#include "tests/accounts/operatorfixture.h"
#include "tests/support/testservice.h"

#include "foundation/db/cursor.h"
#include "foundation/db/model.h"
#include "foundation/db/setup/setup.h"
#include "foundation/db/transaction.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/shijianduandlg.h"
#include "reports/engine/journal.h"
#include "reports/windows/liushuichaxundlg.h"
#include "reports/windows/liushuiview.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSpinBox>
#include <QTextStream>
#include <atomic>
#include <chrono>
#include <thread>

using namespace tavelro;
using namespace Qt::StringLiterals;

using tavelro::bench::median;
using tavelro::bench::printPlan;
using tavelro::bench::processorMs;
using tavelro::bench::timed;

namespace {

constexpr int Members = 10000;
constexpr int Operations = 1000000;
const QDate Month(2024, 6, 1);
// The members of the shop of bench_scale, where a card or a holder is one in a million.
constexpr int ScaleMembers = 1000000;

// The file of several accounts: beside the large account, small ones with a few members and
// operations each. Their operations come three to every hundred of the large account's, each
// small account's in turn.
constexpr int SmallAccounts = 100;
constexpr int SmallMembers = 20;
constexpr int SmallOperations = 300;
constexpr int LargeInTurn = 100;
constexpr int SmallInTurn = 3;
static_assert(Operations / LargeInTurn * SmallInTurn == SmallAccounts * SmallOperations);

// An account as its workstation logs in to it.
struct Account
{
    qint64 userid = 0;
    qint64 did = 0;
    qint64 ygid = 0;
};

// The small accounts, each with its administrator, a store and its members, made before the
// journal.
QList<Account> addSmallAccounts(test::OperatorFixture &f)
{
    QList<Account> accounts;
    for (int k = 0; k < SmallAccounts; ++k) {
        Account a;
        a.userid
            = f.service.addAccount(u"shop%1"_s.arg(k), u"1370000%1"_s.arg(k, 4, 10, QChar(u'0')));
        a.did = f.conn.Insert(u"hy_dian"_s, { { "userid", a.userid }, { "ming", u"总店"_s } });
        a.ygid = f.conn
                     .GetRecordset(
                         db::Sql("select ygid from hy_yuangong where userid=?", { a.userid }))
                     .integer(u"ygid");
        f.conn.ExecuteSql(db::Sql(
            "with recursive n(i) as (select 0 union all select i+1 from n"
            " where i<?) insert into hy_hy (userid,lid,bianhao,ming,dianhua)"
            " select ?,(select min(lid) from hy_hylei where userid=?),"
            "'K'||i,'会员'||i,cast(? as text) || i from n",
            { SmallMembers - 1, a.userid, a.userid, u"136%1"_s.arg(k, 4, 10, QChar(u'0')) }));
        accounts << a;
    }
    return accounts;
}

// Five card types, three stores, ten employees, the members, then the journal set-wise: the
// operations follow each other about every 63 seconds from 1 January 2023, four kinds in turn,
// one member after another. With small accounts, theirs come among them, every 61 seconds
// together over the same two years.
void addJournal(test::OperatorFixture &f, const QList<Account> &small)
{
    const bool pg = f.conn.backend() == db::Backend::Postgres;
    bench::RawStatements raw(f.conn);
    const qint64 userid = f.service.userid;
    raw.begin();
    QList<qint64> types, stores, staff;
    for (int i = 0; i < 5; ++i)
        types << f.conn.Insert(u"hy_hylei"_s, { { "userid", userid }, { "ming", u"类别%1"_s.arg(i) } });
    for (int i = 0; i < 3; ++i)
        stores << f.conn.Insert(u"hy_dian"_s, { { "userid", userid }, { "ming", u"门店%1"_s.arg(i) } });
    for (int i = 0; i < 10; ++i)
        staff << f.conn.Insert(u"hy_yuangong"_s, { { "userid", userid },
                                                   { "bianhao", u"Y%1"_s.arg(i) },
                                                   { "ming", u"员工%1"_s.arg(i) } });
    QSqlQuery member = raw.prepared(
        u"insert into hy_hy (userid,lid,bianhao,ming,dianhua) values (?,?,?,?,?)"_s);
    for (int i = 0; i < Members; ++i)
        bench::RawStatements::exec(member, { userid, types.at(i % 5), u"K%1"_s.arg(i, 6, 10, QChar(u'0')),
                                             u"会员%1"_s.arg(i), u"139%1"_s.arg(i, 8, 10, QChar(u'0')) });
    const qint64 firstMember = f.conn.GetRecordset(db::Sql(
        "select min(hyid) as m from hy_hy where userid=?", { userid })).integer(u"m");
    const int rows = Operations + int(small.size()) * SmallOperations;
    const QString numbers = pg ? u"generate_series(0, %1) as n(i)"_s.arg(rows - 1) : u"n"_s;
    const QString count = pg ? QString()
                             : u"recursive n(i) as (select 0 union all select i+1 from n"
                               " where i<%1)"_s.arg(rows - 1);
    const QString kind = u"case %1 % 4 when 0 then '充值' when 1 then '消费' when 2 then '续卡'"
                         " else '计时消费' end"_s;
    QVariantList values;
    QString statement;
    if (small.isEmpty()) {
        const QString time = pg ? u"timestamp '2023-01-01' + i * interval '63 seconds'"_s
                                : u"datetime('2023-01-01', '+' || (i*63) || ' seconds')"_s;
        statement = (count.isEmpty() ? QString() : u"with "_s + count + u' ')
            + u"insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,mingxi,beizhu,"
              "shijian) select ?, ? + i % %1, ? + i % 3, ? + i % 10, 'OP' || i, %2,"
              " (i % 500 + 1) * 1000000, (i % 300 + 1) * 1000000, '', %3 from %4"_s
                  .arg(Members)
                  .arg(kind.arg(u"i"_s), time, numbers);
        values = { userid, firstMember, stores.first(), staff.first() };
    } else {
        // Row i of the journal is the large account's when it comes among the first hundred of
        // its turn (its own number l), else the small account s of the turn's next three.
        const int turn = LargeInTurn + SmallInTurn;
        const QString isLarge = u"i % %1 < %2"_s.arg(turn).arg(LargeInTurn);
        const QString l = u"(i / %1 * %2 + i % %1)"_s.arg(turn).arg(LargeInTurn);
        const QString s = u"(i / %1 * %2 + i % %1 - %3) % %4"_s.arg(turn)
                              .arg(SmallInTurn)
                              .arg(LargeInTurn)
                              .arg(small.size());
        const QString time = pg ? u"timestamp '2023-01-01' + i * interval '61 seconds'"_s
                                : u"datetime('2023-01-01', '+' || (i*61) || ' seconds')"_s;
        QStringList accounts;
        for (qsizetype k = 0; k < small.size(); ++k) {
            accounts << u"(cast(? as bigint),cast(? as bigint),cast(? as bigint),cast(? as bigint),"
                        "cast(? as bigint))"_s;
            const qint64 first
                = f.conn
                      .GetRecordset(db::Sql("select min(hyid) as m from hy_hy where userid=?",
                                            { small[k].userid }))
                      .integer(u"m");
            values << k << small[k].userid << first << small[k].did << small[k].ygid;
        }
        values << userid << firstMember << stores.first() << staff.first();
        const auto either = [&](const QString &large, const QString &other) {
            return u"case when %1 then %2 else %3 end"_s.arg(isLarge, large, other);
        };
        statement = u"with "_s + (count.isEmpty() ? QString() : count + u", "_s)
            + u"a(k,userid,hyid,did,ygid) as (values "_s + accounts.join(u',') + u")"_s
            + u" insert into hy_caiwumx "
              u"(userid,hyid,did,ygid,bianhao,lei,jine,mingxi,beizhu,shijian)"
              " select "_s
            + either(u"cast(? as bigint)"_s, u"a.userid"_s) + u", "_s
            + either(u"cast(? as bigint) + %1 % %2"_s.arg(l).arg(Members),
                     u"a.hyid + i % %1"_s.arg(SmallMembers))
            + u", "_s + either(u"cast(? as bigint) + %1 % 3"_s.arg(l), u"a.did"_s) + u", "_s
            + either(u"cast(? as bigint) + %1 % 10"_s.arg(l), u"a.ygid"_s) + u", "_s
            + either(u"'OP' || %1"_s.arg(l), u"'S' || i"_s) + u", "_s
            + either(kind.arg(l), kind.arg(u"i"_s)) + u", "_s
            + either(u"(%1 % 500 + 1) * 1000000"_s.arg(l), u"(i % 50 + 1) * 1000000"_s) + u", "_s
            + either(u"(%1 % 300 + 1) * 1000000"_s.arg(l), u"(i % 30 + 1) * 1000000"_s)
            + u", '', "_s + time + u" from "_s + numbers
            + u" left join a on a.k = case when not ("_s + isLarge + u") then "_s + s + u" end"_s;
    }
    QSqlQuery journal = raw.prepared(statement);
    bench::RawStatements::exec(journal, values);
    raw.plain(u"COMMIT"_s);
    // What the program runs after a bulk change.
    f.conn.analyze({ u"hy_caiwumx"_s, u"hy_hy"_s, u"hy_hylei"_s, u"hy_yuangong"_s, u"hy_dian"_s });
}

void scriptMonth(test::Seams &seams)
{
    seams.scriptDialog([](QDialog *d) {
        auto *dlg = qobject_cast<CShijianduanDlg *>(d);
        if (!dlg || !dlg->initialise())
            return int(QDialog::Rejected);
        dlg->m_radMonth->click();
        dlg->m_spnYear->setValue(Month.year());
        dlg->m_cboMonth->setCurrentText(Month.toString(u"MM"_s));
        dlg->accept();
        return dlg->result();
    });
}

// The journal opened as the menu command opens it, its period answered by the dialog's script.
CLiushuiView *openJournal(test::TestWorkspace &workspace)
{
    auto *view = new CLiushuiView(test::OperatorFixture::session());
    workspace.openView(view);
    view->resize(1200, 760);
    view->show();
    if (!view->OnInitialUpdate())
        qFatal("the journal did not open");
    view->repaint();
    return view;
}

CLiushuiView *openMonth(test::OperatorFixture &f, test::TestWorkspace &workspace)
{
    scriptMonth(f.seams);
    return openJournal(workspace);
}

// A small account's month holds a dozen lines.
void checkShown(CLiushuiView *view, int rows = 100)
{
    if (view->m_grid->rowCount() < rows || view->m_grid->footerRow() < 0)
        qFatal("nothing shown");
}

double openView(test::OperatorFixture &f, test::TestWorkspace &workspace, int rows = 100)
{
    CLiushuiView *view = nullptr;
    const double ms = timed([&] { view = openMonth(f, workspace); });
    checkShown(view, rows);
    workspace.views.clear();
    return ms;
}

// 显示全部 in the window opened on the month: the first page of every operation, their totals
// and the list painted.
double showAll(test::OperatorFixture &f, test::TestWorkspace &workspace)
{
    CLiushuiView *view = openMonth(f, workspace);
    const double ms = timed([&] {
        view->OnShowAll();
        view->repaint();
    });
    checkShown(view);
    workspace.views.clear();
    return ms;
}

// After 显示全部 the operator drags the scroll bar to the end: the view asks for the next page
// each time it reaches the last row in, until there is none.
struct Scrolled
{
    double ms = 0;
    double processorMs = 0;
    qint64 peakGrowthKb = 0;
};

Scrolled scrollToTheEnd(test::OperatorFixture &f, test::TestWorkspace &workspace)
{
    CLiushuiView *view = openMonth(f, workspace);
    Scrolled s;
    const qint64 before = bench::restartPeakMemory();
    const double cpu = processorMs();
    s.ms = timed([&] {
        view->OnShowAll();
        QAbstractItemModel *model = view->m_grid->model();
        while (model->canFetchMore({}))
            model->fetchMore({});
    });
    s.processorMs = processorMs() - cpu;
    s.peakGrowthKb = bench::memoryKb("VmHWM:") - before;
    if (view->m_grid->rowCount() < Operations)
        qFatal("the list showed %d rows of %d", view->m_grid->rowCount(), Operations);
    workspace.views.clear();
    return s;
}

// What the operator asks in 查询条件: the period and the fields. The dialog always names a
// store and an operator; a condition without them leaves its lists with no choice, so that each
// field is measured alone too.
struct Asked
{
    QString name = {};
    QDate from = {};
    QDate to = {};
    QString kahao = {};
    QString ming = {};
    QString lei = {};
    QString bianhao = {};
    QString store = {}; // the store's name in the dialog's list; empty: none chosen
    QString op = {}; // the operator's name
};

// The periods of the journal shop: a day, a month, a year and every date it holds.
struct Span
{
    QString name;
    QDate from;
    QDate to;
};
const QList<Span> Periods {
    { u"a day"_s, QDate(2024, 6, 15), QDate(2024, 6, 15) },
    { u"a month"_s, QDate(2024, 6, 1), QDate(2024, 6, 30) },
    { u"a year"_s, QDate(2024, 1, 1), QDate(2024, 12, 31) },
    { u"all dates"_s, QDate(2000, 1, 1), QDate(2030, 12, 31) },
};

void scriptQuery(test::Seams &seams, const Asked &asked)
{
    seams.scriptDialog([asked](QDialog *d) {
        auto *dlg = qobject_cast<CLiushuiChaxunDlg *>(d);
        if (!dlg || !dlg->initialise())
            return int(QDialog::Rejected);
        dlg->m_dtpFrom->setDate(asked.from);
        dlg->m_dtpTo->setDate(asked.to);
        dlg->m_edtKahao->setText(asked.kahao);
        dlg->m_edtMing->setText(asked.ming);
        dlg->m_edtBianhao->setText(asked.bianhao);
        dlg->m_cboLei->setCurrentIndex(dlg->m_cboLei->findText(asked.lei));
        dlg->m_cboDian->setCurrentIndex(dlg->m_cboDian->findText(asked.store));
        dlg->m_cboJingshou->setCurrentIndex(dlg->m_cboJingshou->findText(asked.op));
        dlg->m_btnOk->click();
        return dlg->result();
    });
}

struct Queried
{
    double page; // the first page painted
    double totals; // then the totals the window left for after it, read and painted
    int rows; // the rows the list shows
};

// 查询条件 in the open window: the dialog answered, the list's first page read and painted,
// then its totals where it reads them after the page.
Queried queried(test::OperatorFixture &f, CLiushuiView *view, const Asked &asked)
{
    scriptQuery(f.seams, asked);
    const double page = timed([&] {
        view->OnQuery();
        view->repaint();
    });
    const double totals = timed([&] {
        QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
        view->repaint();
    });
    const int footer = view->m_grid->footerRow();
    if (footer < 0 || view->m_grid->text(footer, 9).isEmpty())
        qFatal("no totals shown for %s", qPrintable(asked.name));
    return { page, totals, view->m_grid->rowCount() - 1 };
}

// Each query asked `rounds` times after one warm-up, in the order given, in one window as an
// operator asks them one after another on one connection: one line each.
void measureQueries(test::OperatorFixture &f, test::TestWorkspace &workspace, const QString &name,
                    const QList<Asked> &queries, int rounds)
{
    f.seams.scriptDialog([](QDialog *) { return int(QDialog::Rejected); });
    CLiushuiView *view = openJournal(workspace);
    for (const Asked &asked : queries) {
        std::vector<double> times, pages;
        int rows = 0;
        for (int r = -1; r < rounds; ++r) {
            const Queried q = queried(f, view, asked);
            rows = q.rows;
            if (r >= 0) {
                times.push_back(q.page + q.totals);
                pages.push_back(q.page);
            }
        }
        QTextStream(stdout) << name << ": 查询条件 " << asked.name << ": " << median(times)
                            << " ms (" << rows << " rows shown; the first page painted "
                            << median(pages) << " ms, the totals after it; " << rounds
                            << " rounds, medians)\n";
    }
    workspace.views.clear();
}

// The query the dialog hands the window for what the operator asked.
reports::JournalFilter filterOf(test::OperatorFixture &f, const Asked &asked)
{
    const qint64 userid = f.service.userid;
    reports::JournalQuery query;
    query.from = asked.from;
    query.to = asked.to;
    query.kahao = asked.kahao;
    query.ming = asked.ming;
    query.lei = asked.lei;
    query.bianhao = asked.bianhao;
    const auto keyOf = [&](const char *table, const char *key, const QString &ming) -> qint64 {
        if (ming.isEmpty())
            return 0;
        return f.conn
            .GetRecordset(db::Sql("select ") + db::Sql::identifier(QString::fromLatin1(key))
                          + db::Sql(" as k from ") + db::Sql::identifier(QString::fromLatin1(table))
                          + db::Sql(" where userid=? and ming=?", { userid, ming }))
            .integer(u"k");
    };
    query.did = keyOf("hy_dian", "did", asked.store);
    query.ygid = keyOf("hy_yuangong", "ygid", asked.op);
    return reports::journalFilter(query);
}

// 查询条件 as its dialog opens, on the workstation's store and the logged-in operator, with one
// condition more: each asked as measureQueries() asks them, the time to its first page painted,
// and its totals alone (whether the window reads them before its first page or after) in the
// same round. One line each.
void measureDialog(test::OperatorFixture &f, test::TestWorkspace &workspace, const QString &name,
                   const QList<Asked> &queries, int rounds)
{
    f.seams.scriptDialog([](QDialog *) { return int(QDialog::Rejected); });
    CLiushuiView *view = openJournal(workspace);
    for (const Asked &asked : queries) {
        const reports::JournalFilter filter = filterOf(f, asked);
        std::vector<double> painted, totals;
        int rows = 0;
        for (int r = -1; r < rounds; ++r) {
            const Queried q = queried(f, view, asked);
            const double t = timed([&] { reports::journalList(f.conn, f.service.userid, filter); });
            rows = q.rows;
            if (r >= 0) {
                painted.push_back(q.page);
                totals.push_back(t);
            }
        }
        QTextStream(stdout) << name << ": 查询条件 " << asked.name << ": " << median(painted)
                            << " ms, totals " << median(totals) << " ms (" << rows
                            << " rows shown, " << rounds << " rounds, medians)\n";
    }
    workspace.views.clear();
}

// The statements the window runs for a query, as its engine makes them: the totals its first
// page needs, the first page, and the totals read after it, under the route they took.
void printQueryPlans(test::OperatorFixture &f, const Asked &asked)
{
    reports::JournalList list = reports::journalPage(f.conn, f.service.userid, filterOf(f, asked));
    QTextStream(stdout) << asked.name << ": route " << reports::journalRouteName(list.route)
                        << "\n";
    for (const db::Sql &read : list.totalsRead)
        printPlan(f.conn, asked.name + u": totals"_s, read);
    printPlan(f.conn, asked.name + u": first page"_s,
              list.select + list.where
                  + db::Cursor::orderBy(reports::journalKey()) + db::Sql(" limit 501"));
    if (!list.totalsLeft.isEmpty())
        printPlan(f.conn, asked.name + u": totals after the first page"_s, list.totalsLeft);
}

// The service database's name, with every connection to it closed, so that the server copies it
// (or drops it); the next query connects again.
QString letGoOfDatabase(test::OperatorFixture &f)
{
    const QString database = f.service.databaseSetting().section(u'/', -1);
    f.conn.close();
    test::OperatorFixture::session().closeConnections();
    return database;
}

// With TAVELRO_BENCH_KEEP naming a folder, the journal shop is kept there to be opened by the
// program: the embedded file's data root as `embedded` (TAVELRO_HOME), the service's database
// as a copy named bench_journal_shop on the same server (TAVELRO_DB).
void keepShop(test::OperatorFixture &f)
{
    const QString keep = qEnvironmentVariable("TAVELRO_BENCH_KEEP");
    if (keep.isEmpty())
        return;
    if (f.service.backend() == db::Backend::Sqlite) {
        QTextStream(stdout) << "embedded: the shop kept in " << bench::keepEmbeddedShop(f.conn, f.service)
                            << " (account " << f.service.userid << ")\n";
        return;
    }
    const QString database = letGoOfDatabase(f);
    test::onServer(u"drop database if exists bench_journal_shop"_s);
    test::onServer(u"create database bench_journal_shop template "_s + database);
    QTextStream(stdout) << "PostgreSQL: the shop kept as the database bench_journal_shop (account "
                        << f.service.userid << ")\n";
}

QList<Asked> journalQueries()
{
    QList<Asked> queries;
    const auto each = [&](const QString &what, Asked asked, const QList<int> &periods) {
        for (const int p : periods) {
            asked.name = what + u", "_s + Periods.at(p).name;
            asked.from = Periods.at(p).from;
            asked.to = Periods.at(p).to;
            queries << asked;
        }
    };
    const QList<int> all { 0, 1, 2, 3 };
    const QList<int> wide { 0, 2, 3 };
    each(u"the period alone"_s, {}, all);
    each(u"a store"_s, { .store = u"门店1"_s }, wide);
    each(u"an operator"_s, { .op = u"员工3"_s }, wide);
    each(u"a kind"_s, { .lei = u"消费"_s }, wide);
    each(u"a card number"_s, { .kahao = u"K004321"_s }, wide);
    each(u"a holder's whole name"_s, { .ming = u"会员4321"_s }, wide);
    each(u"three characters of a holder"_s, { .ming = u"员432"_s }, wide);
    each(u"two characters of a holder"_s, { .ming = u"43"_s }, wide);
    each(u"an operation number"_s, { .bianhao = u"OP123456"_s }, wide);
    each(u"part of an operation number"_s, { .bianhao = u"23456"_s }, wide);
    each(u"a store and an operator"_s, { .store = u"门店1"_s, .op = u"员工3"_s }, wide);
    each(u"a store and a kind"_s, { .lei = u"消费"_s, .store = u"门店1"_s }, wide);
    each(u"a card number and a kind"_s, { .kahao = u"K004321"_s, .lei = u"消费"_s }, wide);
    each(u"a holder and a store"_s, { .ming = u"会员4321"_s, .store = u"门店1"_s }, wide);
    each(u"an operation number and an operator"_s, { .bianhao = u"23456"_s, .op = u"员工3"_s },
         wide);
    return queries;
}

// The dialog as it opens: the workstation's store and the logged-in operator (门店1 and 员工3,
// whose operations are a thirtieth of the journal's, on a third of each of a tenth of the
// members), and a condition whose values are chosen by how many members or operations they
// match, over a year and over all dates.
QList<Asked> dialogQueries()
{
    struct Shape
    {
        QString condition;
        QString shape;
        Asked asked;
    };
    const QList<Shape> shapes {
        { u"card-number part"_s, u"all (K00)"_s, { .kahao = u"K00"_s } },
        { u"card-number part"_s, u"a tenth (K001)"_s, { .kahao = u"K001"_s } },
        { u"card-number part"_s, u"few (K00432)"_s, { .kahao = u"K00432"_s } },
        { u"card-number part"_s, u"one (K004323)"_s, { .kahao = u"K004323"_s } },
        { u"card-number part"_s, u"none (K01)"_s, { .kahao = u"K01"_s } },
        { u"holder one character"_s, u"all (会)"_s, { .ming = u"会"_s } },
        { u"holder one character"_s, u"a third (1)"_s, { .ming = u"1"_s } },
        { u"holder one character"_s, u"none (王)"_s, { .ming = u"王"_s } },
        { u"holder two characters"_s, u"all (会员)"_s, { .ming = u"会员"_s } },
        { u"holder two characters"_s, u"a tenth (员4)"_s, { .ming = u"员4"_s } },
        { u"holder two characters"_s, u"few (43)"_s, { .ming = u"43"_s } },
        { u"holder two characters"_s, u"none (王小)"_s, { .ming = u"王小"_s } },
        { u"holder three characters"_s, u"a tenth (会员1)"_s, { .ming = u"会员1"_s } },
        { u"holder three characters"_s, u"few (员432)"_s, { .ming = u"员432"_s } },
        { u"holder three characters"_s, u"one (会员4323)"_s, { .ming = u"会员4323"_s } },
        { u"holder three characters"_s, u"none (王小明)"_s, { .ming = u"王小明"_s } },
        { u"operation-number part"_s, u"all (OP)"_s, { .bianhao = u"OP"_s } },
        { u"operation-number part"_s, u"a tenth (OP1)"_s, { .bianhao = u"OP1"_s } },
        { u"operation-number part"_s,
          u"two characters, a twentieth (99)"_s,
          { .bianhao = u"99"_s } },
        { u"operation-number part"_s, u"few (23456)"_s, { .bianhao = u"23456"_s } },
        { u"operation-number part"_s, u"one (OP600013)"_s, { .bianhao = u"OP600013"_s } },
        { u"operation-number part"_s, u"none (XY)"_s, { .bianhao = u"XY"_s } },
    };
    QList<Asked> queries;
    for (const int p : { 2, 3 }) {
        for (const Shape &s : shapes) {
            Asked asked = s.asked;
            asked.name = u"门店+经手人+"_s + s.condition + u" over "_s + Periods.at(p).name + u' '
                + s.shape;
            asked.from = Periods.at(p).from;
            asked.to = Periods.at(p).to;
            asked.store = u"门店1"_s;
            asked.op = u"员工3"_s;
            queries << asked;
        }
    }
    return queries;
}

// A surname a third of the shop's members share, none of whose operations are 员工3's: 王 put
// before the names of the members of every tenth number ending in 0, 1 or 2 (员工3's are those
// ending in 3). Asked as the dialog opens, it finds no row.
QList<Asked> commonSurnameQueries(test::OperatorFixture &f)
{
    f.conn.ExecuteSql(db::Sql("update hy_hy set ming=? || ming where userid=? and"
                              " substr(bianhao, 7, 1) in ('0','1','2')",
                              { u"王"_s, f.service.userid }));
    QList<Asked> queries;
    for (const int p : { 2, 3 })
        queries << Asked { .name = u"门店+经手人+holder one character over "_s + Periods.at(p).name
                               + u" three tenths of the members, none of the rows (王)"_s,
                           .from = Periods.at(p).from,
                           .to = Periods.at(p).to,
                           .ming = u"王"_s,
                           .store = u"门店1"_s,
                           .op = u"员工3"_s };
    return queries;
}

// With TAVELRO_BENCH_KEEP naming a folder, the service's shop of a million members is kept on the
// benchmarks' server as the database bench_journal_scale once filled, and a later run of the same
// day starts from a copy of it rather than fill it again (about twelve minutes): a fresh service
// database numbers its account, store and administrator as the kept one does. Its rows are of the
// day it was filled. Returns whether the shop was copied.
bool copyKeptScaleShop(test::OperatorFixture &f)
{
    if (qEnvironmentVariable("TAVELRO_BENCH_KEEP").isEmpty()
        || f.service.backend() != db::Backend::Postgres
        || !test::onServer(u"select 1 from pg_database where datname='bench_journal_scale'"_s))
        return false;
    const QString database = letGoOfDatabase(f);
    test::onServer(u"drop database if exists "_s + database + u" with (force)"_s);
    test::onServer(u"create database "_s + database
                   + u" template bench_journal_scale strategy file_copy"_s);
    QTextStream(stdout) << "PostgreSQL: the shop copied from the database bench_journal_scale\n";
    // Kept by an earlier schema, it is upgraded as a shop's is.
    QElapsedTimer upgrade;
    upgrade.start();
    const int kept = db::storedSchemaVersion(db::DbConfig::current());
    db::ensureDatabase(db::DbConfig::current());
    if (kept != db::schemaVersion())
        QTextStream(stdout) << "PostgreSQL: the copy upgraded from version " << kept << " in "
                            << upgrade.elapsed() << " ms\n";
    return true;
}

void keepScaleShop(test::OperatorFixture &f)
{
    if (qEnvironmentVariable("TAVELRO_BENCH_KEEP").isEmpty())
        return;
    if (f.service.backend() == db::Backend::Sqlite) {
        QTextStream(stdout) << "embedded: the shop kept in "
                            << bench::keepEmbeddedShop(f.conn, f.service) << " (account "
                            << f.service.userid << ")\n";
        return;
    }
    const QString database = letGoOfDatabase(f);
    test::onServer(u"create database bench_journal_scale template "_s + database
                   + u" strategy file_copy"_s);
    QTextStream(stdout) << "PostgreSQL: the shop kept as the database bench_journal_scale\n";
}

// The shop of bench_scale: a million members with a journal row each, all of today. The card,
// the holder and the operation number of one member, and parts of the holder's name.
void runScale(db::Backend backend, int rounds, const QString &name)
{
    test::OperatorFixture f(backend);
    f.logIn(test::OperatorFixture::Administrator);
    if (!copyKeptScaleShop(f)) {
        bench::ScaleShop::fill(f.conn, f.service, ScaleMembers, QDate::currentDate());
        keepScaleShop(f);
    }
    test::TestWorkspace workspace;
    // As the shop spells them: a character beyond the list's end is none.
    const int i = 23456;
    const QString chars = bench::NameChars.mid(i % 50, 1) + bench::NameChars.mid((i / 50) % 50, 1)
        + bench::NameChars.mid((i / 2500) % 50, 1);
    const QString card = u"K%1"_s.arg(1000000 + i);
    const QString number = f.conn
                               .GetRecordset(db::Sql("select c.bianhao from hy_caiwumx c join hy_hy"
                                                     " h on h.hyid=c.hyid where h.userid=? and"
                                                     " h.bianhao=?",
                                                     { f.service.userid, card }))
                               .text(u"bianhao");
    // The dialog opens on the workstation's store and the logged-in operator, which hold every
    // row of this shop.
    const QString store
        = f.conn.GetRecordset(db::Sql("select ming from hy_dian where did=?", { f.service.did }))
              .text(u"ming");
    const QString op = f.conn
                           .GetRecordset(db::Sql("select ming from hy_yuangong where ygid=?",
                                                 { f.service.adminYgid }))
                           .text(u"ming");
    const QDate today = QDate::currentDate();
    QList<Asked> queries;
    const QList<Span> periods { { u"today"_s, today, today },
                                { u"all dates"_s, QDate(2000, 1, 1), today.addYears(1) } };
    for (const Span &p : periods) {
        const auto add = [&](const QString &what, Asked asked) {
            asked.name = what + u", "_s + p.name;
            asked.from = p.from;
            asked.to = p.to;
            queries << asked;
            asked.name = u"门店+经手人+"_s + asked.name;
            asked.store = store;
            asked.op = op;
            queries << asked;
        };
        add(u"a card number of a million members"_s, { .kahao = card });
        add(u"a holder's whole name of a million members"_s, { .ming = u"会员%1"_s.arg(i) + chars });
        add(u"three characters of a holder of a million members"_s, { .ming = chars });
        add(u"two characters of a holder of a million members"_s, { .ming = chars.left(2) });
        add(u"one character of a holder of a million members"_s, { .ming = chars.left(1) });
        add(u"an operation number of a million members"_s, { .bianhao = number });
        // The tails a tenth of the members reach: card numbers K1100000 to K1199999, and the
        // holders numbered 1, 10 to 19, 100 to 199 and so on (111,111 of them).
        add(u"a card part a tenth of a million members hold (K11)"_s, { .kahao = u"K11"_s });
        add(u"a holder text a tenth of a million members hold (会员1)"_s, { .ming = u"会员1"_s });
    }
    measureQueries(f, workspace, name, queries, rounds);
    for (const Asked &asked : std::as_const(queries))
        printQueryPlans(f, asked);
}

// The plans of an account's journal pages and totals as the window reads them: the month's first
// page and totals, 显示全部's first page and a page after half its operations, its kept totals,
// one kind's and the sum over every row.
void printPlans(db::Connection &conn, qint64 userid, const QString &whose)
{
    const QDateTime from(Month, QTime(0, 0));
    const db::Sql page = db::Cursor::orderBy(reports::journalKey()) + db::Sql(" limit 501");
    const reports::JournalList month
        = reports::journalList(conn, userid, { .from = from, .to = from.addMonths(1) });
    printPlan(conn, whose + u"the month's first page"_s, month.select + month.where + page);
    for (const db::Sql &read : month.totalsRead)
        printPlan(conn, whose + u"the month's totals"_s, read);
    const reports::JournalList all = reports::journalList(conn, userid, {});
    printPlan(conn, whose + u"显示全部's first page"_s, all.select + all.where + page);
    printPlan(conn, whose + u"显示全部's page after half the operations"_s,
              all.select + all.where
                  + db::Sql(" and a.cwmxid>?", { (all.totals.first + all.totals.last) / 2 })
                  + page);
    printPlan(conn, whose + u"显示全部's totals"_s,
              reports::journalKindTotalsSelect(userid, QString()));
    printPlan(conn, whose + u"one kind's totals"_s,
              reports::journalKindTotalsSelect(userid, u"消费"_s));
    printPlan(conn, whose + u"显示全部's totals summed over every row"_s,
              reports::journalTotalsSelect(userid, db::Sql()));
}

void runOneAccount(test::OperatorFixture &f, const QString &name, int rounds)
{
    test::TestWorkspace workspace;
    const QDateTime from(Month, QTime(0, 0));
    const reports::JournalFilter month { .from = from, .to = from.addMonths(1) };
    std::vector<double> opened, totals;
    for (int r = -1; r < rounds; ++r) {
        const double o = openView(f, workspace);
        const double t = timed([&] { reports::journalList(f.conn, f.service.userid, month); });
        if (r >= 0) {
            opened.push_back(o);
            totals.push_back(t);
        }
    }
    QTextStream(stdout) << name << ": journal of " << Operations << " operations over " << Members
                        << " members, one month opened and painted: " << median(opened)
                        << " ms; of which the month's totals and the span of its keys: "
                        << median(totals) << " ms (" << rounds << " rounds, medians)\n";

    std::vector<double> shown, allTotals, kindTotals, allSums;
    for (int r = -1; r < rounds; ++r) {
        const double o = showAll(f, workspace);
        const double t
            = timed([&] { reports::journalKindTotals(f.conn, f.service.userid, QString()); });
        const double k
            = timed([&] { reports::journalKindTotals(f.conn, f.service.userid, u"消费"_s); });
        const double s
            = timed([&] { reports::journalTotals(f.conn, f.service.userid, db::Sql()); });
        if (r >= 0) {
            shown.push_back(o);
            allTotals.push_back(t);
            kindTotals.push_back(k);
            allSums.push_back(s);
        }
    }
    QTextStream(stdout) << name << ": 显示全部, first page and totals painted: " << median(shown)
                        << " ms; of which the totals kept by the database: " << median(allTotals)
                        << " ms (one kind's: " << median(kindTotals)
                        << " ms; summed over every row instead: " << median(allSums) << " ms) ("
                        << rounds << " rounds, medians)\n";
    // Each round reads a million rows: three at most.
    std::vector<double> scrolled, processor;
    qint64 peakKb = 0;
    for (int r = 0; r < std::min(rounds, 3); ++r) {
        const Scrolled s = scrollToTheEnd(f, workspace);
        scrolled.push_back(s.ms);
        processor.push_back(s.processorMs);
        peakKb = std::max(peakKb, s.peakGrowthKb);
    }
    QTextStream(stdout) << name << ": 显示全部 then scrolled to the end: " << median(scrolled)
                        << " ms (" << median(processor)
                        << " ms of processor time here), peak memory +" << peakKb / 1024
                        << " MB (median of " << scrolled.size() << ")\n";
    printPlans(f.conn, f.service.userid, QString());
}

// The session's workstation logged in to the account as its administrator.
void logInTo(const Account &a)
{
    Session &session = test::OperatorFixture::session();
    session.setUserid(a.userid);
    session.setStoreId(a.did);
    session.setOperator({ a.ygid, u"pelto"_s, test::OperatorFixture::Administrator });
}

// A posting of one journal row of the account, timed from its start until its commit returns;
// `analysed` marks the journal for analysis after the commit, as an import marks its tables.
double posting(db::Connection &conn, qint64 userid, bool analysed)
{
    return timed([&] {
        db::Transaction t(conn);
        conn.Insert(u"hy_caiwumx"_s,
                    { { "userid", userid }, { "lei", u"充值"_s }, { "bianhao", u"BENCH"_s } });
        if (analysed)
            conn.analyze({ u"hy_caiwumx"_s });
        t.commit();
    });
}

// Another till of the shop posting all the while on a connection of its own: the longest any of
// its postings took.
class Neighbour
{
public:
    explicit Neighbour(qint64 userid)
        : m_thread([this, userid] {
            db::CAdoConn conn;
            while (!m_stop) {
                const double ms = posting(conn, userid, false);
                m_longest = std::max(m_longest.load(), ms);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        })
    {
    }
    double stop()
    {
        m_stop = true;
        m_thread.join();
        return m_longest;
    }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<double> m_longest { 0 };
    std::thread m_thread;
};

// What the posting whose commit has the journal analysed costs its till, beside the same posting
// without; and the longest another till's posting waited meanwhile, beside its longest while
// the same postings ran without analysis.
void measureAnalysis(test::OperatorFixture &f, const QString &name, int rounds)
{
    const qint64 userid = f.service.userid;
    std::vector<double> plain, analysed, waitedPlain, waitedAnalysed;
    for (int r = -1; r < rounds; ++r) {
        for (const bool analyse : { false, true }) {
            Neighbour neighbour(userid);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const double ms = posting(f.conn, userid, analyse);
            // Long enough for an analysis still running beside to end.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const double waited = neighbour.stop();
            if (r < 0)
                continue;
            (analyse ? analysed : plain).push_back(ms);
            (analyse ? waitedAnalysed : waitedPlain).push_back(waited);
        }
    }
    QTextStream(stdout) << name << ": a posting whose commit has the journal of "
                        << test::rowCount(f.conn, "hy_caiwumx")
                        << " rows analysed: " << median(analysed)
                        << " ms, the same posting without: " << median(plain)
                        << " ms; another till's longest posting meanwhile: "
                        << median(waitedAnalysed)
                        << " ms, without the analysis: " << median(waitedPlain) << " ms (" << rounds
                        << " rounds, medians)\n";
}

// The large account and a small one of the file of several accounts: each one's month and
// 显示全部 as its workstation opens them, and the plans of their pages.
void runAccounts(test::OperatorFixture &f, const QList<Account> &small, const QString &name,
                 int rounds)
{
    test::TestWorkspace workspace;
    const Account large { f.service.userid, f.service.did, f.service.adminYgid };
    const Account &one = small.at(small.size() / 2);
    const struct
    {
        const Account &account;
        QString whose;
        int monthRows;
    } accounts[]
        = { { large, u"the large account's "_s, 100 }, { one, u"a small account's "_s, 1 } };
    for (const auto &a : accounts) {
        logInTo(a.account);
        std::vector<double> opened, shown;
        for (int r = -1; r < rounds; ++r) {
            const double o = openView(f, workspace, a.monthRows);
            const double s = showAll(f, workspace);
            if (r >= 0) {
                opened.push_back(o);
                shown.push_back(s);
            }
        }
        QTextStream(stdout) << name << ", " << SmallAccounts
                            << " small accounts beside the large one: " << a.whose
                            << "month opened and painted: " << median(opened)
                            << " ms, 显示全部: " << median(shown) << " ms (" << rounds
                            << " rounds, medians)\n";
    }
    measureAnalysis(f, name, rounds);
    for (const auto &a : accounts)
        printPlans(f.conn, a.account.userid, a.whose);
}

// Which parts run: the opening, 显示全部 and the scrolling, the journal shop's 查询条件, the
// million members' 查询条件; or the file of several accounts alone.
bool Opening = true;
bool Queries = true;
bool Scale = true;
bool Accounts = false;
bool Dialog = false;

void runJournal(db::Backend backend, int rounds, const QString &name)
{
    test::OperatorFixture f(backend);
    f.logIn(test::OperatorFixture::Administrator);
    const QList<Account> small = Accounts ? addSmallAccounts(f) : QList<Account>();
    addJournal(f, small);
    if (Accounts) {
        runAccounts(f, small, name, rounds);
        return;
    }
    keepShop(f);
    if (Queries) {
        test::TestWorkspace workspace;
        const QList<Asked> queries = journalQueries();
        measureQueries(f, workspace, name, queries, rounds);
        for (const Asked &asked : queries)
            printQueryPlans(f, asked);
    }
    if (Queries || Dialog) {
        test::TestWorkspace workspace;
        const QList<Asked> queries = dialogQueries();
        measureDialog(f, workspace, name, queries, rounds);
        for (const Asked &asked : queries)
            printQueryPlans(f, asked);
        const QList<Asked> surname = commonSurnameQueries(f);
        measureDialog(f, workspace, name, surname, rounds);
        for (const Asked &asked : surname)
            printQueryPlans(f, asked);
    }
    if (Opening)
        runOneAccount(f, name, rounds);
}

void run(db::Backend backend, int rounds)
{
    const QString name = backend == db::Backend::Sqlite ? u"embedded"_s : u"PostgreSQL"_s;
    if (Opening || Queries || Dialog || Accounts)
        runJournal(backend, rounds, name);
    if (Scale)
        runScale(backend, rounds, name);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString part = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!part.isEmpty()) {
        Opening = part == u"opening";
        Queries = part == u"queries";
        Scale = part == u"scale";
        Accounts = part == u"accounts";
        Dialog = part == u"dialog";
    }
    return bench::runOnBackends(argc, argv, 5, run);
}
