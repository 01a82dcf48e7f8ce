// The member list: the newest 100 until it is widened, members kept whose card type or
// salesperson is gone, the tree and the search replacing each other, the reminders' narrowing, the
// delete rule with its right, the export's columns, the menu command with the card dialog, and
// the import from Excel with its chooser.

#include "tests/accounts/operatorfixture.h"
#include "tests/support/workbooks.h"
#include "tests/support/listwindows.h"
#include "tests/support/xlsxparts.h"

#include "members/engine/excelimport.h"
#include "members/engine/memberlist.h"
#include "members/engine/reminders.h"
#include "members/windows/exceldaorudlg.h"
#include "members/windows/hytixingdlg.h"
#include "members/windows/hyxinxidlg.h"
#include "members/windows/hyxinxiview.h"
#include "members/windows/registration.h"

#include "foundation/ui/chaxundlg.h"
#include "foundation/db/excelconn.h"
#include "foundation/platform/paths.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/waitdlg.h"
#include "foundation/util/decimal.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

using namespace tavelro;
using namespace Qt::StringLiterals;
using test::scriptSearch;
using test::treeItem;

namespace {

using F = test::OperatorFixture;

// Exercises the member list CHyxinxiView over rows inserted straight into hy_hylei, hy_hy and
// related tables; addType adds a bare type with only a name and its daoqi flag. Each test then
// opens the view with OnInitialUpdate and reads the grid back, where column 3 holds the card
// number and cells returns the columns from the type onwards. Searches, reminders, the import
// chooser and the card dialog are answered by scripts on the fixture's seams, and message boxes
// are recorded or answered there. The import test also installs its own handler through
// platform::setMessageHandler to see whether the please-wait box was up behind each box. Each test
// runs once per back-end row and is skipped where no server is reachable.
qint64 addType(F &f, const QString &ming, int daoqi = 0)
{
    return f.conn.Insert(u"hy_hylei"_s,
                         { { "userid", f.service.userid }, { "ming", ming }, { "daoqi", daoqi } });
}

// Holds only the values a test varies. addMember fills the rest with fixed values, yufu 5.5 and
// expiry 2030-01-31, which the cell checks expect.
struct Member
{
    QString bianhao;
    QString ming;
    qint64 lid = 0;
    qint64 ygid = 0; // 0: no salesperson
    // Whole points, stored as a Decimal.
    int jifen = 0;
    // A card with 1 here shows 是 in the 作废 column.
    int zuofei = 0;
};

qint64 addMember(F &f, const Member &m)
{
    db::Connection::Values values { { "userid", f.service.userid },
                                    { "bianhao", m.bianhao },
                                    { "ming", m.ming },
                                    { "lid", m.lid },
                                    { "jifen", QVariant::fromValue(Decimal::fromInt(m.jifen)) },
                                    { "yufu", QVariant::fromValue(*Decimal::parse(u"5.5"_s)) },
                                    { "zuofei", m.zuofei },
                                    { "daoqi", QDate(2030, 1, 31) } };
    // ygid is added only when set, so a member without a salesperson carries no ygid value at all;
    // its 经手人 cell shows empty.
    if (m.ygid)
        values.emplace_back("ygid", m.ygid);
    return f.conn.Insert(u"hy_hy"_s, values);
}

// The column of the card numbers, top to bottom.
QStringList cardNumbers(const CHyxinxiView &view)
{
    // Column 0 numbers the rows from 1, and the type sits in column 2, so the card number is
    // column 3.
    return test::gridColumn(*view.m_grid, 3);
}

QStringList cells(const CHyxinxiView &view, int r)
{
    QStringList texts;
    // The columns run from 2 to the last, 14 texts in all, from the type to 备注, the same columns
    // the export writes.
    for (int c = 2; c < view.m_grid->columnCount(); ++c)
        texts << view.m_grid->text(r, c);
    return texts;
}

} // namespace

class TestHyxinxiView : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs once per back end.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase() { members::registerWindows(); }

    // 120 members of two types: the opening shows the newest 100 in ascending order; a category,
    // a search and 显示全部 read all of them, and stay wide once cleared by the tree's root.
    void newestHundredUntilWidened_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // Opening shows m021 to m120, the newest 100 of 120, in ascending order.
        QTest::newRow("opening") << QString() << 100 << u"m021"_s << u"m120"_s;
        QTest::newRow("显示全部") << u"all"_s << 120 << u"m001"_s << u"m120"_s;
        // 金卡 holds the even numbers, 60 members from m002 to m120.
        QTest::newRow("category") << u"category"_s << 60 << u"m002"_s << u"m120"_s;
        // Searching for m00 matches m001 to m009, which is nine rows.
        QTest::newRow("search") << u"search"_s << 9 << u"m001"_s << u"m009"_s;
        // Choosing 金卡 and then the root leaves all 120, not the newest 100 again.
        QTest::newRow("category, then the root") << u"root"_s << 120 << u"m001"_s << u"m120"_s;
    }
    void newestHundredUntilWidened()
    {
        QFETCH(QString, action);
        QFETCH(int, rows);
        QFETCH(QString, first);
        QFETCH(QString, last);
        F f;
        const qint64 gold = addType(f, u"金卡"_s);
        const qint64 silver = addType(f, u"银卡"_s);
        for (int i = 1; i <= 120; ++i)
            addMember(f, { u"m%1"_s.arg(i, 3, 10, QChar(u'0')), u"会员"_s, i % 2 ? silver : gold });
        CHyxinxiView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());

        if (action == u"all")
            view.m_btnShowAll->click();
        if (action == u"category" || action == u"root")
            view.OnTreeSelChanged(treeItem(view, u"金卡"_s));
        if (action == u"root")
            view.OnTreeSelChanged(treeItem(view, CHyxinxiView::AllCategories));
        if (action == u"search") {
            scriptSearch(f.seams, u"按照卡号(编号)查找"_s, u"m00"_s);
            view.OnSearch();
        }
        const QStringList numbers = cardNumbers(view);
        QCOMPARE(numbers.size(), rows);
        QCOMPARE(numbers.first(), first);
        QCOMPARE(numbers.last(), last);
        // Column 0 starts at 1 whichever card comes first.
        QCOMPARE(view.m_grid->text(0, 0), u"1"_s);
    }

    // A member without a salesperson and one whose salesperson or card type was deleted stay
    // listed with empty cells; another account's member is not.
    void membersKeepTheirRowWhenNamesAreGone()
    {
        F f;
        const qint64 gold = addType(f, u"金卡"_s, 1);
        const qint64 gone = addType(f, u"旧卡"_s);
        const qint64 seller = f.conn.Insert(
            u"hy_yuangong"_s,
            { { "userid", f.service.userid }, { "bianhao", u"9"_s }, { "ming", u"离职"_s } });
        // a1 has the operator as salesperson and 12 points, so its 经手人 shows 营业员.
        addMember(f, { u"a1"_s, u"张三"_s, gold, f.operatorYgid, 12 });
        // a2 is voided, and its salesperson is deleted below.
        addMember(f, { u"a2"_s, u"李四"_s, gold, seller, 0, 1 });
        // a3's type is deleted below, so its type cell and 设置到期 cell come out empty.
        addMember(f, { u"a3"_s, u"王五"_s, gone });
        f.conn.ExecuteSql(db::Sql("delete from hy_yuangong where ygid=?", { seller }));
        f.conn.ExecuteSql(db::Sql("delete from hy_hylei where lid=?", { gone }));
        // A member of another account must not appear in this list.
        const qint64 other = f.service.addAccount(u"other"_s, u"13900000000"_s);
        f.conn.Insert(u"hy_hy"_s, { { "userid", other }, { "bianhao", u"x1"_s } });

        CHyxinxiView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        QCOMPARE(cardNumbers(view), (QStringList { u"a1"_s, u"a2"_s, u"a3"_s }));
        const QString expiry = u"2030-01-31"_s;
        // Columns: type, number, holder, phone, address, birth date, points, balance, consumed,
        // 设置到期, expiry, 作废, 经手人, 备注. 设置到期 shows 是 because 金卡 was added with daoqi 1.
        QCOMPARE(cells(view, 0),
                 (QStringList { u"金卡"_s,
                                u"a1"_s,
                                u"张三"_s,
                                {},
                                {},
                                {},
                                u"12"_s,
                                u"5.5"_s,
                                u"0"_s,
                                u"是"_s,
                                expiry,
                                u"否"_s,
                                u"营业员"_s,
                                {} }));
        QCOMPARE(cells(view, 1),
                 (QStringList { u"金卡"_s,
                                u"a2"_s,
                                u"李四"_s,
                                {},
                                {},
                                {},
                                u"0"_s,
                                u"5.5"_s,
                                u"0"_s,
                                u"是"_s,
                                expiry,
                                u"是"_s,
                                {},
                                {} }));
        QCOMPARE(cells(view, 2),
                 (QStringList { {},
                                u"a3"_s,
                                u"王五"_s,
                                {},
                                {},
                                {},
                                u"0"_s,
                                u"5.5"_s,
                                u"0"_s,
                                {},
                                expiry,
                                u"否"_s,
                                {},
                                {} }));
    }

    // A category and a search replace each other; a quote in the searched text is searched for.
    // A reminder narrows on top of either and stays until it is cleared or 显示全部.
    void treeSearchAndReminderCombine()
    {
        F f;
        const qint64 gold = addType(f, u"金卡"_s);
        const qint64 silver = addType(f, u"银卡"_s);
        addMember(f, { u"1"_s, u"O'Neil"_s, gold });
        addMember(f, { u"2"_s, u"O'Neil"_s, silver, 0, 0, 1 });
        addMember(f, { u"3"_s, u"ONeil"_s, gold, 0, 0, 1 });
        CHyxinxiView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());

        view.OnTreeSelChanged(treeItem(view, u"金卡"_s));
        // 金卡 holds members 1 and 3.
        QCOMPARE(cardNumbers(view), (QStringList { u"1"_s, u"3"_s }));
        scriptSearch(f.seams, u"按照持卡人查找"_s, u"O'N"_s);
        view.OnSearch();
        // The search replaces the category. O'N finds 1 and 2 in both types but not ONeil, so the
        // quote is matched as a character.
        QCOMPARE(cardNumbers(view), (QStringList { u"1"_s, u"2"_s }));

        // The fragment narrows whatever the list shows: voided cards within the search leave only
        // 2.
        view.showReminder(db::Sql(" and a.zuofei=1"));
        QCOMPARE(cardNumbers(view), (QStringList { u"2"_s }));
        view.OnTreeSelChanged(treeItem(view, u"金卡"_s));
        // Choosing the category replaces the search but keeps the reminder, so 金卡 and voided gives
        // 3.
        QCOMPARE(cardNumbers(view), (QStringList { u"3"_s }));
        view.showReminder({});
        // An empty fragment clears the reminder and leaves 金卡's 1 and 3.
        QCOMPARE(cardNumbers(view), (QStringList { u"1"_s, u"3"_s }));

        view.showReminder(db::Sql(" and a.zuofei=1"));
        view.m_btnShowAll->click();
        // 显示全部 drops both the category and the reminder.
        QCOMPARE(cardNumbers(view), (QStringList { u"1"_s, u"2"_s, u"3"_s }));
    }

    // Deleting takes 会员信息 at the click and is refused while the journal, a redemption or an
    // open timed session names the member; a settled session does not hold it.
    void deleteKeepsMembersThatAreNamed_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("use");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("deleted");
        const QString question = u"确定要删除会员:张三?"_s;
        // Each row gives the operator level, the table whose row names the member (or an open or
        // settled hy_jishi row), the boxes expected in order, and whether the member is gone.
        QTest::newRow("free") << F::Administrator << QString() << QStringList { question } << true;
        QTest::newRow("journal row") << F::Administrator << u"hy_caiwumx"_s
                                     << QStringList { question, members::kMemberInUse } << false;
        QTest::newRow("redemption") << F::Administrator << u"hy_hyjifencl"_s
                                    << QStringList { question, members::kMemberInUse } << false;
        QTest::newRow("open timed session")
            << F::Administrator << u"open"_s << QStringList { question, members::kMemberInUse }
            << false;
        QTest::newRow("settled timed session")
            << F::Administrator << u"settled"_s << QStringList { question } << true;
        // An ordinary operator with 会员信息 at 0 sees only the refusal, before any question is asked.
        QTest::newRow("without the right")
            << F::Ordinary << QString() << QStringList { u"对不起您没有此权限!"_s } << false;
    }
    // The list's own reminders: at opening a near birthday is counted and 查看 lists its member;
    // 过期提醒 from ▲会员提醒 lists the expired cards; 显示全部 takes the reminder away.
    void remindersNarrowTheList()
    {
        F f;
        // With the clock fixed at 2026-12-28, a birthday on 2 January is 5 days ahead across the
        // year end, inside the 7-day window saved below.
        f.seams.fixClock(QDateTime(QDate(2026, 12, 28), QTime(9, 0)));
        const qint64 lid = addType(f, u"年卡"_s, 1);
        const qint64 born = addMember(f, { u"b01"_s, u"寿星"_s, lid });
        // srmd is set from birthdayKey of the same date as chusheng.
        f.conn.ExecuteSql(
            db::Sql("update hy_hy set chusheng=?,srmd=? where hyid=?",
                    { QDate(1990, 1, 2), members::birthdayKey(QDate(1990, 1, 2)), born }));
        const qint64 expired = addMember(f, { u"e01"_s, u"过期"_s, lid });
        f.conn.ExecuteSql(
            db::Sql("update hy_hy set daoqi=? where hyid=?", { QDate(2026, 12, 1), expired }));
        addMember(f, { u"n01"_s, u"平常"_s, lid });
        // The birthday reminder is saved with 前 and 7, the window the shown text counts in.
        members::saveReminderSetting(f.conn, f.service.userid, members::ReminderKind::Shengri,
                                     { u"前"_s, 7 });

        QString shown;
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CHytixingDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            shown = dlg->m_lblText->text();
            // Accepting the reminder box stands for 查看 and narrows the list to its member.
            return int(QDialog::Accepted); // 查看
        });
        CHyxinxiView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        // QTRY_COMPARE waits, since the narrowing may come after OnInitialUpdate returns.
        QTRY_COMPARE(cardNumbers(view), QStringList { u"b01"_s });
        QCOMPARE(shown, u"7天以内有1名会员即将过生日!"_s);

        const QList<QAction *> actions = view.m_mnuTixing->actions();
        // Three actions under ▲会员提醒; the third is 过期提醒.
        QCOMPARE(actions.size(), 3);
        actions.at(2)->trigger(); // 过期提醒
        QCOMPARE(cardNumbers(view), QStringList { u"e01"_s });
        view.m_btnShowAll->click();
        // 显示全部 brings back all three members.
        QCOMPARE(cardNumbers(view), (QStringList { u"b01"_s, u"e01"_s, u"n01"_s }));
    }

    // The tree beside the grid and the bottom row in the list's own order, also after the base
    // laid out its controls when the list opened, and after hiding the tree.
    void controlsKeepTheirPlaces()
    {
        F f;
        CHyxinxiView view(theApp.m_session);
        view.resize(1000, 700);
        QVERIFY(view.OnInitialUpdate());
        QVERIFY(!view.m_grid->geometry().intersects(view.m_tree->geometry()));
        const QList<QPushButton *> row { view.m_btnAdd,          view.m_btnEdit,
                                         view.m_btnTixing,       view.m_btnSendSms,
                                         view.m_btnDelete,       view.m_btnShowAll,
                                         view.m_btnImportExport, view.m_btnHelp };
        // Each button ends to the left of where the next one starts, so the row keeps this order
        // without overlap.
        for (int i = 1; i < row.size(); ++i)
            QVERIFY2(row[i - 1]->geometry().right() < row[i]->geometry().left(),
                     qPrintable(row[i]->text()));
        view.OnToggleTree();
        // With the tree hidden, the grid moves to x 10.
        QCOMPARE(view.m_grid->geometry().left(), 10);
    }

    void deleteKeepsMembersThatAreNamed()
    {
        QFETCH(QString, level);
        QFETCH(QString, use);
        QFETCH(QStringList, texts);
        QFETCH(bool, deleted);
        F f;
        const qint64 hyid = addMember(f, { u"1"_s, u"张三"_s, addType(f, u"金卡"_s) });
        const qint64 userid = f.service.userid;
        // hy_jishi rows carry jiesuan 0 when open and 1 when settled; any other use inserts a bare
        // row naming the member into that table.
        if (use == u"open" || use == u"settled")
            f.conn.Insert(
                u"hy_jishi"_s,
                { { "userid", userid }, { "hyid", hyid }, { "jiesuan", use == u"open" ? 0 : 1 } });
        else if (!use.isEmpty())
            f.conn.Insert(use, { { "userid", userid }, { "hyid", hyid } });
        // The login comes after the data is in place, and then 会员信息 is set to 0. The administrator
        // rows still delete, so the 0 stops only the ordinary operator.
        f.logIn(level);
        f.setRight(u"会员信息"_s, 0);
        CHyxinxiView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());

        // Yes to the deletion question.
        f.seams.answer(platform::IdYes);
        view.OnDelete();
        QCOMPARE(f.seams.texts(), texts);
        const bool gone
            = f.conn.GetRecordset(db::Sql("select hyid from hy_hy where hyid=?", { hyid }))
                  .isEmpty();
        QCOMPARE(gone, deleted);
        // After a delete the list is empty, so row 0's number cell reads empty.
        QCOMPARE(view.m_grid->text(0, 3), deleted ? QString() : u"1"_s);
    }

    // The export: its own two headers, the rows as the list reads them now, flags as 是 or 否 and
    // a missing salesperson as an empty cell.
    void exportWritesTheFourteenColumns()
    {
        F f;
        f.logIn(F::Administrator);
        const qint64 gold = addType(f, u"金卡"_s);
        // The quote in b'1 must come out as a plain character in the sheet.
        addMember(f, { u"b'1"_s, u"张三"_s, gold, f.operatorYgid, 3 });
        addMember(f, { u"b2"_s, u"李四"_s, gold, 0, 0, 1 });
        CHyxinxiView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        // 显示全部 comes first, so the export holds both members.
        view.m_btnShowAll->click();

        const QString path = view.exportExcel();
        QVERIFY(!path.isEmpty());
        const QList<QStringList> rows = test::xlsxSheetRows(path);
        // One header row and two members.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0],
                 (QStringList { u"会员类别"_s, u"会员编号"_s, u"持卡人"_s, u"联系电话"_s, u"地址"_s,
                                u"出生日期"_s, u"积分"_s, u"卡内余额(次)"_s, u"消费余额(次)"_s,
                                u"设置到期"_s, u"到期日期"_s, u"作废"_s, u"经手人"_s, u"备注"_s }));
        QCOMPARE(rows[1].mid(0, 3), (QStringList { u"金卡"_s, u"b'1"_s, u"张三"_s }));
        // Points 3, balance 5.5, consumed 0, and 设置到期 否 because addType left daoqi at 0.
        QCOMPARE(rows[1].mid(6, 4), (QStringList { u"3"_s, u"5.5"_s, u"0"_s, u"否"_s }));
        QCOMPARE(rows[1].mid(11, 2), (QStringList { u"否"_s, u"营业员"_s }));
        QCOMPARE(rows[2].value(6), u"0"_s);
        QCOMPARE(rows[2].value(11), u"是"_s);
        // b2 has no salesperson, so its 经手人 cell is empty.
        QCOMPARE(rows[2].value(12), QString());
    }

    // 从EXCEL导入 from the menu: the right first, then the chooser, the question, the import under
    // the please-wait box (still up while a stop is told, gone before the success), the outcome
    // under its caption, and the list filled again after a success.
    void importFromTheMenu_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("workbook"); // "" cancels the chooser
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages"); // caption: text [while the box is up]
        QTest::addColumn<QStringList>("list");
        const QString question = u"询问信息: 确定要从EXCEL中导入会员信息?"_s;
        // K001 already exists and is skipped; A1 and A2 are imported.
        const QString done = u"完成信息: 数据导入成功!\n导入 2 个会员,跳过 1 个已有会员。"_s;
        QTest::newRow("imported") << F::Administrator << u"good"_s << int(platform::IdYes)
                                  << QStringList { question, done }
                                  << QStringList { u"K001"_s, u"A1"_s, u"A2"_s };
        // The stop workbook ends with a row that has only a number. Its stop text is expected
        // while the please-wait box is still up.
        QTest::newRow("stopped") << F::Administrator << u"stop"_s << int(platform::IdYes)
                                 << QStringList { question,
                                                  u"报错信息: "_s
                                                      + members::importStopText(
                                                          members::kImportNoHolder, 3, 2)
                                                      + u" [box]"_s }
                                 << QStringList { u"K001"_s };
        // A text file named .xls: the box is shown under the program title, with %1 replaced below
        // by notAWorkbook(path).
        QTest::newRow("not a workbook")
            << F::Administrator << u"text"_s << int(platform::IdYes)
            << QStringList { question, platform::ProgramTitle + u": %1 [box]"_s }
            << QStringList { u"K001"_s };
        // Answering no ends the import after the question, and the list keeps only K001.
        QTest::newRow("declined") << F::Administrator << u"good"_s << int(platform::IdNo)
                                  << QStringList { question } << QStringList { u"K001"_s };
        // Cancelling the chooser shows no box at all.
        QTest::newRow("chooser cancelled") << F::Administrator << QString() << int(platform::IdYes)
                                           << QStringList() << QStringList { u"K001"_s };
        QTest::newRow("without the right")
            << F::Ordinary << u"good"_s << int(platform::IdYes)
            << QStringList { u"提示信息: 对不起您没有此权限!"_s } << QStringList { u"K001"_s };
    }
    void importFromTheMenu()
    {
        QFETCH(QString, level);
        QFETCH(QString, workbook);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, list);
        F f;
        addMember(f, { u"K001"_s, u"老王"_s, addType(f, u"金卡"_s) });
        f.logIn(level);
        f.setRight(u"会员信息"_s, 0);
        QTemporaryDir dir;
        QString path = dir.filePath(u"members.xls"_s);
        if (workbook == u"text") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A plain text line, not a workbook.
            file.write("K002,someone\n");
        } else if (!workbook.isEmpty()) {
            // good has A1 and A2 as new members and K001 as a duplicate; the other sheet ends with
            // a number and no holder.
            const QList<QVariantList> rows = workbook == u"good"
                ? QList<QVariantList> { { u"A1"_s, u"张三"_s },
                                        { u"K001"_s, u"老王"_s },
                                        { u"A2"_s, u"李四"_s, u"13900000002"_s } }
                : QList<QVariantList> { { u"A1"_s, u"张三"_s }, { u"A2"_s } };
            QVERIFY(test::writeWorkbook(path, test::WorkbookKind::Xls, test::importSheet(rows)));
        }

        CHyxinxiView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        view.m_btnShowAll->click();
        bool chooserRun = false;
        // The chooser is given the path and its OK; an empty workbook name stands for a cancelled
        // chooser.
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CExcelDaoruDlg *>(d);
            chooserRun = dlg != nullptr;
            if (!dlg || workbook.isEmpty())
                return int(QDialog::Rejected);
            dlg->m_edtPath->setText(path);
            dlg->OnOK();
            return dlg->result();
        });
        // Each box as "caption: text", marked when the please-wait box is up behind it.
        QStringList seen;
        // The handler returned here is put back after the trigger, so later tests get the usual
        // recording again.
        const platform::MessageHandler recorder
            = platform::setMessageHandler([&](const platform::MessageRequest &r) {
                  const QList<CWaitDlg *> boxes = view.findChildren<CWaitDlg *>();
                  // up is true only when the first CWaitDlg child is visible and shows the
                  // import's own text.
                  const bool up = !boxes.isEmpty() && boxes.first()->isVisible()
                      && boxes.first()->text() == u"正在导入数据,请稍候..."_s;
                  seen << r.caption + u": "_s + r.text + (up ? u" [box]"_s : QString());
                  // Yes/No questions get the row's answer, and every other box gets OK.
                  return r.buttons == platform::Buttons::YesNo ? answer : int(platform::IdOk);
              });
        // The threads the import's changes were announced from.
        QList<QThread *> announcers;
        QObject probe;
        // A direct connection runs the lambda on whichever thread emits changed, so the list
        // records where the import announced from.
        connect(
            &theApp.m_session, &Session::changed, &probe,
            [&] { announcers << QThread::currentThread(); }, Qt::DirectConnection);
        const QList<QAction *> actions = view.m_mnuImportExport->actions();
        QCOMPARE(actions.at(1)->text(), u"从EXCEL导入"_s);
        QVERIFY(actions.at(1)->isEnabled());
        actions.at(1)->trigger();
        // The handler is restored before any check can fail and leave the recorder installed.
        platform::setMessageHandler(recorder);

        // %1 is replaced in every expected text, but only the not-a-workbook row contains it.
        messages.replaceInStrings(u"%1"_s, db::CAdoConnExcel::notAWorkbook(path));
        QCOMPARE(seen, messages);
        // Only the administrator gets past the right to the chooser.
        QCOMPARE(chooserRun, level == F::Administrator);
        QCOMPARE(cardNumbers(view), list);
        // The tree shows the import card type only when the import went in, which it did
        // beside the window, not on the window's thread.
        QCOMPARE(treeItem(view, members::kImportCardType) != nullptr, list.size() > 1);
        // Changes were announced only after a successful import, and never from the test's thread.
        QCOMPARE(!announcers.isEmpty(), list.size() > 1);
        QVERIFY(!announcers.contains(QThread::currentThread()));
        // No please-wait box is left behind in any row.
        QCOMPARE(view.findChildren<CWaitDlg *>().size(), 0);
    }

    // 浏览 puts the chosen file into the path, offering .xls first; EXCEL模版 opens the template
    // that stands beside the program, a real workbook with Sheet1.
    void chooserBrowsesAndOpensTheTemplate()
    {
        F f;
        CExcelDaoruDlg dlg;
        QVERIFY(dlg.initialise());
        QTemporaryDir dir;
        const QString chosen = dir.filePath(u"会员.xls"_s);
        // An empty file is created so the file dialog can select it.
        QFile(chosen).open(QIODevice::WriteOnly);
        QStringList filters;
        f.seams.scriptDialog([&](QDialog *d) {
            auto *chooser = qobject_cast<QFileDialog *>(d);
            if (!chooser)
                return int(QDialog::Rejected);
            filters = chooser->nameFilters();
            chooser->selectFile(chosen);
            return int(QDialog::Accepted);
        });
        dlg.m_btnBrowse->click();
        QCOMPARE(filters.value(0), u"电子EXCEL文档(*.xls)"_s);
        QCOMPARE(dlg.m_edtPath->text(), chosen);
        // OK copies the typed path into m_strPath.
        dlg.m_btnOK->click();
        QCOMPARE(dlg.m_strPath, chosen);

        dlg.m_btnTemplate->click();
        // The template is opened through the seams, as a single request.
        QCOMPARE(f.seams.opened.size(), 1);
        const QString moban = f.seams.opened.first().url.toLocalFile();
        QCOMPARE(moban, QDir(platform::programFolder()).filePath(u"moban.xls"_s));
        db::CAdoConnExcel book;
        book.Connect(moban);
        // Sheet1 opens and has no row to read.
        QVERIFY(!book.GetRecordset(u"Sheet1"_s).next());
    }

    // The menu command opens the list; 新增发卡 opens the card dialog to add, a double-click
    // opens the row's card to edit.
    void commandOpensTheListAndTheCardDialog()
    {
        F f;
        const qint64 hyid = addMember(f, { u"1"_s, u"张三"_s, addType(f, u"金卡"_s) });
        test::TestWorkspace w;
        // The 会员信息 command opens exactly one view in the workspace.
        ui::findCommand(u"会员信息"_s).run(w);
        QCOMPARE(w.views.size(), size_t(1));
        auto *view = qobject_cast<CHyxinxiView *>(w.views.front().get());
        QVERIFY(view);
        QCOMPARE(view->m_tree->topLevelItem(0)->text(0), CHyxinxiView::AllCategories);
        QVERIFY(treeItem(*view, u"金卡"_s));

        using Opening = std::pair<CHyxinxiDlg::Mode, qint64>;
        QList<Opening> opened;
        // Every dialog opened here is the card dialog; its mode and hyid are noted, and it is
        // rejected.
        const auto record = [&](QDialog *d) {
            auto *dlg = qobject_cast<CHyxinxiDlg *>(d);
            opened << Opening(dlg->m_mode, dlg->m_hyid);
            return int(QDialog::Rejected);
        };
        f.seams.scriptDialog(record);
        view->m_btnAdd->click();
        f.seams.scriptDialog(record);
        // Double-clicking row 0 opens that row's card to edit with its hyid, while 新增发卡 opened to
        // add with hyid 0.
        emit view->m_grid->cellDoubleClicked(0, 3);
        QCOMPARE(opened,
                 (QList { Opening(CHyxinxiDlg::Mode::Add, 0), Opening(CHyxinxiDlg::Mode::Edit, hyid) }));
    }
};

// Creates the application object the widgets need and runs every slot for each back-end row.
QTEST_MAIN(TestHyxinxiView)
#include "tst_hyxinxiview.moc"
