// The stores list: what it lists, adds and edits showing at once in every open list, the delete
// with its question and refusals, and the right an ordinary operator needs to delete.

#include "operatorfixture.h"

#include "accounts/windows/shangdiandlg.h"
#include "accounts/windows/shangdianview.h"
#include "accounts/engine/stores.h"

#include "foundation/db/transaction.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// Column 2 of the grid holds the store name; column 1 is the store's id, 3 its phone and 4 its
// address.
QStringList names(const CShangdianView &view)
{
    QStringList texts;
    for (int row = 0; row < view.m_grid->rowCount(); ++row)
        texts << view.m_grid->text(row, 2);
    return texts;
}

// Writes a store row directly, without the stores logic or any window hearing of it, and returns
// its new id.
qint64 addStoreRow(test::OperatorFixture &f, qint64 userid, const QString &name)
{
    return f.conn.Insert(u"hy_dian"_s,
                         { { "userid", userid },
                           { "ming", name },
                           { "dianhua", u"0571-1"_s },
                           { "dizhi", u"分店路2号"_s },
                           { "xuhao", QString() } });
}

// The store dialog as the operator fills it and presses 确定; it ends as the dialog decides.
void scriptStoreDialog(test::OperatorFixture &f, const QString &name, bool thenCancel)
{
    // Answers the next dialog: if it fails to load it is rejected; otherwise the name is typed and
    // OK pressed. With thenCancel the dialog is still rejected afterwards, so only the add itself
    // can have changed the lists.
    f.seams.scriptDialog([=](QDialog *d) {
        auto *dlg = qobject_cast<CShangdianDlg *>(d);
        if (!dlg->initialise())
            return int(QDialog::Rejected);
        dlg->m_edtMing->setText(name);
        dlg->OnOK();
        return thenCancel ? int(QDialog::Rejected) : dlg->result();
    });
}

} // namespace

class TestShangdianView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void listsOnlyTheAccountsStores()
    {
        test::OperatorFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        // The account's own store, found by the fixture's did, must head the list.
        const QString own
            = f.conn
                  .GetRecordset(db::Sql("select ming from hy_dian where did=?", { f.service.did }))
                  .text(u"ming");
        // A second account with a store of its own, which must not be listed.
        const qint64 other = f.service.addAccount(u"shop2"_s, u"13900000000"_s);
        addStoreRow(f, other, u"别家店"_s);
        const qint64 branch = addStoreRow(f, f.service.userid, u"分店"_s);

        CShangdianView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        QCOMPARE(names(view), QStringList({ own, u"分店"_s }));
        QCOMPARE(view.m_grid->text(1, 1), QString::number(branch));
        QCOMPARE(view.m_grid->text(1, 3), u"0571-1"_s);
        QCOMPARE(view.m_grid->text(1, 4), u"分店路2号"_s);
        QCOMPARE(view.m_btnDelete->text(), u"删除门店Del"_s);
        // The stores list has no search, show-all or export buttons; those pointers stay null.
        QVERIFY(!view.m_btnSearch && !view.m_btnShowAll && !view.m_btnExport);

        view.OnHelp();
        QCOMPARE(f.seams.opened.size(), 1);
        // Help opens a page through seams instead of a browser; only the end of its URL is
        // checked.
        QVERIFY(f.seams.opened[0].url.toString().endsWith(u"/help/bbs/a/a.asp?b=4&id=7"_s));
    }

    void addsShowInEveryOpenList()
    {
        test::OperatorFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        Session &session = theApp.m_session;
        CShangdianView first(session);
        first.OnInitialUpdate();
        CShangdianView second(session);
        second.OnInitialUpdate();

        // The dialog stays open after the add; every open list shows the store at once.
        scriptStoreDialog(f, u"新店"_s, true);
        // Both lists show the new store, not only the one whose button was pressed.
        first.OnAdd();
        QVERIFY(names(first).contains(u"新店"_s));
        QVERIFY(names(second).contains(u"新店"_s));

        // A row written behind the logic's back tells whether a list ran its query again.
        addStoreRow(f, f.service.userid, u"暗店"_s);
        {
            // An add through the logic that is rolled back when posting goes out of scope.
            db::Transaction posting(session.conn());
            QVERIFY(
                accounts::addStore(session.conn(), session.userid(), { u"未成店"_s, {}, {} }).ok());
            // Rolled back as it goes out of scope.
        }
        // Neither the direct row nor the rolled-back add shows: the second list has not run its
        // query again.
        QVERIFY(!names(second).contains(u"暗店"_s));
        QVERIFY(!names(second).contains(u"未成店"_s));

        // An add through the logic alone, from no window at all, shows as well.
        QVERIFY(accounts::addStore(session.conn(), session.userid(), { u"又一店"_s, {}, {} }).ok());
        // After one committed add through the logic both lists list 暗店 as well, so each ran its
        // query again; mid(1) skips the own store in row 0, and 未成店 stays absent.
        for (const CShangdianView *view : { &first, &second })
            QCOMPARE(names(*view).mid(1), QStringList({ u"新店"_s, u"暗店"_s, u"又一店"_s }));
    }

    void anEditShowsAfterOk()
    {
        test::OperatorFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        addStoreRow(f, f.service.userid, u"分店"_s);
        CShangdianView view(theApp.m_session);
        view.OnInitialUpdate();
        // Row 1 is the branch just added; row 0 is the account's own store.
        view.m_grid->setCurrentRow(1);
        scriptStoreDialog(f, u"改名店"_s, false);
        view.OnEdit();
        // A successful rename shows one box and the grid shows the new name at once.
        QCOMPARE(f.seams.texts(), QStringList({ u"门店名修改成功!"_s }));
        QCOMPARE(names(view).value(1), u"改名店"_s);
    }

    void deleteAsksAndKeepsWhatItMayNotDelete_data()
    {
        QTest::addColumn<QString>("store"); // own, journal (a referenced branch), free
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("refusal"); // empty: deleted when the answer is yes
        // Four cases: the own store is refused, a branch referenced by a hy_caiwumx row is
        // refused, a No answer keeps the branch, and a Yes deletes it.
        QTest::newRow("own store") << u"own"_s << int(platform::IdYes) << u"本地门店无法删除!"_s;
        QTest::newRow("journal rows")
            << u"journal"_s << int(platform::IdYes) << u"无法完成删除,至少有一条信息与其关联!"_s;
        QTest::newRow("answered no") << u"free"_s << int(platform::IdNo) << QString();
        QTest::newRow("deleted") << u"free"_s << int(platform::IdYes) << QString();
    }
    void deleteAsksAndKeepsWhatItMayNotDelete()
    {
        QFETCH(QString, store);
        QFETCH(int, answer);
        QFETCH(QString, refusal);
        test::OperatorFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        const qint64 branch = addStoreRow(f, f.service.userid, u"分店"_s);
        // A journal row whose did points at the branch, making it referenced.
        if (store == u"journal"_s)
            f.conn.Insert(u"hy_caiwumx"_s,
                          { { "userid", f.service.userid },
                            { "did", branch },
                            { "bianhao", u"CZ1"_s },
                            { "lei", u"充值"_s } });
        CShangdianView view(theApp.m_session);
        view.OnInitialUpdate();
        const QStringList before = names(view);
        // Row 0 selects the own store, row 1 the branch.
        view.m_grid->setCurrentRow(store == u"own"_s ? 0 : 1);
        f.seams.answer(answer);
        view.OnDelete();

        // The first box is always the question, naming the selected store.
        QCOMPARE(f.seams.messages.value(0).text,
                 u"确定要删除门店:"_s + before.value(store == u"own"_s ? 0 : 1) + u"?"_s);
        const bool deleted = refusal.isEmpty() && answer == platform::IdYes;
        // Everything after the question is the refusal, or nothing when the delete went ahead or
        // the answer was No.
        QCOMPARE(f.seams.texts().mid(1),
                 refusal.isEmpty() ? QStringList() : QStringList { refusal });
        // Two rows before; one left only when the branch was really deleted, as the table
        // confirms.
        QCOMPARE(names(view).size(), deleted ? 1 : 2);
        QCOMPARE(f.conn.GetRecordset(db::Sql("select did from hy_dian where did=?", { branch }))
                     .isEmpty(),
                 deleted);
    }

    // The list opens for every operator; deleting takes 门店信息, asked at the click, so a
    // right withdrawn while the list is open counts at once.
    void deleteTakesTheRightAtTheClick_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("quan"); // -1: no row
        QTest::addColumn<bool>("allowed");
        QTest::newRow("ordinary, refused") << test::OperatorFixture::Ordinary << 0 << false;
        QTest::newRow("ordinary, no row") << test::OperatorFixture::Ordinary << -1 << false;
        QTest::newRow("ordinary, granted") << test::OperatorFixture::Ordinary << 1 << true;
        // The administrator deletes even with quan 0 stored.
        QTest::newRow("administrator") << test::OperatorFixture::Administrator << 0 << true;
    }
    void deleteTakesTheRightAtTheClick()
    {
        QFETCH(QString, level);
        QFETCH(int, quan);
        QFETCH(bool, allowed);
        test::OperatorFixture f;
        f.logIn(level);
        // The right is refused when the list opens; opening shows no box and lists both stores, so
        // opening does not check it.
        f.setRight(u"门店信息"_s, 0);
        const qint64 branch = addStoreRow(f, f.service.userid, u"分店"_s);
        CShangdianView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        QVERIFY(f.seams.messages.isEmpty());
        QCOMPARE(names(view).size(), 2);

        // The right is changed only after opening; the delete follows the stored value at the
        // click.
        f.setRight(u"门店信息"_s, quan);
        view.m_grid->setCurrentRow(1);
        f.seams.answer(platform::IdYes);
        view.OnDelete();
        QCOMPARE(f.seams.texts(),
                 allowed ? QStringList { u"确定要删除门店:分店?"_s }
                         : QStringList { u"对不起您没有此权限!"_s });
        QCOMPARE(f.conn.GetRecordset(db::Sql("select did from hy_dian where did=?", { branch }))
                     .isEmpty(),
                 allowed);
    }
};

QTEST_MAIN(TestShangdianView)
#include "tst_shangdianview.moc"
