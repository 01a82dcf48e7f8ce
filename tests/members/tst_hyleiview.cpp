// The card types list: the account's types with their switches as coloured ticks and crosses, the
// delete with its question, its refusal while cards use the type and the right it takes at the
// click, and the menu command that opens it.

#include "tests/accounts/operatorfixture.h"

#include "members/engine/cardtypes.h"
#include "members/windows/hyleidlg.h"
#include "members/windows/hyleiview.h"
#include "members/windows/registration.h"

#include "foundation/ui/commands.h"
#include "foundation/ui/workspace.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <vector>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// The account starts with its default type; these tests begin without any.
void removeTypes(test::OperatorFixture &f)
{
    f.conn.ExecuteSql(db::Sql("delete from hy_hylei where userid=?", { f.service.userid }));
}

qint64 addType(test::OperatorFixture &f, qint64 userid, const QString &ming,
               std::initializer_list<int> switches)
{
    const auto s = std::data(switches);
    return f.conn.Insert(u"hy_hylei"_s,
                         { { "userid", userid },
                           { "ming", ming },
                           { "jifen", s[0] },
                           { "zhekou", s[1] },
                           { "jici", s[2] },
                           { "chongzhi", s[3] },
                           { "daoqi", s[4] } });
}

QStringList row(const CHyleiView &view, int r)
{
    QStringList cells;
    for (int c = 1; c < view.m_grid->columnCount(); ++c)
        cells << view.m_grid->text(r, c);
    return cells;
}

QStringList names(const CHyleiView &view)
{
    QStringList texts;
    for (int r = 0; r < view.m_grid->rowCount(); ++r)
        texts << view.m_grid->text(r, 2);
    return texts;
}

// The card type dialog as the operator fills in each name, saves it and finally cancels; what it
// saw in its opening is kept for the test.
using Opening = std::tuple<CHyleiDlg::Mode, qint64, CHyleiDlg::Opener>;

void scriptTypeDialog(test::OperatorFixture &f, const QStringList &typed, QList<Opening> &opened,
                      QList<int> &namesAfterEachSave, const CHyleiView &view)
{
    f.seams.scriptDialog([&, typed](QDialog *d) {
        auto *dlg = qobject_cast<CHyleiDlg *>(d);
        opened << Opening(dlg->m_mode, dlg->m_lid, dlg->m_opener);
        if (!dlg->initialise())
            return int(QDialog::Rejected);
        for (const QString &name : typed) {
            dlg->m_edtMing->setText(name);
            if (dlg->m_chkJifen->isChecked())
                dlg->m_chkJifen->click();
            dlg->OnOK();
            namesAfterEachSave << int(names(view).size());
            if (dlg->result() == QDialog::Accepted)
                return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
}

QColor color(const CHyleiView &view, int r, int c)
{
    return view.m_grid->model()
        ->data(view.m_grid->model()->index(r, c), Qt::ForegroundRole)
        .value<QColor>();
}

} // namespace

class TestHyleiView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase() { members::registerWindows(); }

    void listsTheAccountsTypes()
    {
        test::OperatorFixture f;
        removeTypes(f);
        // A list opened through the menu command, by an operator without the right.
        f.setRight(u"会员类别"_s, 0);
        test::TestWorkspace w;
        ui::findCommand(u"会员类别"_s).run(w);
        QCOMPARE(w.views.size(), size_t(1));
        auto *view = qobject_cast<CHyleiView *>(w.views.front().get());
        QVERIFY(view);
        QVERIFY(f.seams.messages.isEmpty());

        // Empty: the header over one empty row; delete then asks nothing.
        QCOMPARE(view->m_grid->rowCount(), 1);
        QCOMPARE(view->m_grid->text(0, 2), QString());
        f.logIn(test::OperatorFixture::Administrator);
        view->OnDelete();
        QVERIFY(f.seams.messages.isEmpty());

        const qint64 other = f.service.addAccount(u"other"_s, u"13900000000"_s);
        addType(f, other, u"别家卡"_s, { 1, 1, 1, 1, 1 });
        const qint64 gold = addType(f, f.service.userid, u"金卡"_s, { 1, 0, 1, 0, 1 });
        // A value other than 1 is no switch that is on.
        const qint64 odd = addType(f, f.service.userid, u"旧卡"_s, { 2, 1, 0, 1, 0 });
        view->RefreshGrid();
        QCOMPARE(view->m_grid->rowCount(), 2);
        const QString tick = ui::Grid::Tick;
        const QString cross = CHyleiView::Cross;
        QCOMPARE(
            row(*view, 0),
            (QStringList { QString::number(gold), u"金卡"_s, tick, cross, tick, cross, tick }));
        QCOMPARE(
            row(*view, 1),
            (QStringList { QString::number(odd), u"旧卡"_s, cross, tick, cross, tick, cross }));
        QCOMPARE(color(*view, 0, 3), CHyleiView::OnColor);
        QCOMPARE(color(*view, 0, 4), CHyleiView::OffColor);
        QCOMPARE(color(*view, 1, 3), CHyleiView::OffColor);
        QCOMPARE(view->m_btnDelete->text(), u"删除类型Del"_s);
    }

    // Add opens the dialog that stays for the next type, the list showing each one as it is
    // saved; edit (also the double-click) opens the chosen row's type and shows what was saved.
    void addAndEditGoThroughTheDialog()
    {
        test::OperatorFixture f;
        removeTypes(f);
        f.logIn(test::OperatorFixture::Administrator);
        CHyleiView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        QVERIFY(view.m_btnAdd->isEnabled() && view.m_btnEdit->isEnabled());

        QList<Opening> opened;
        QList<int> counts;
        scriptTypeDialog(f, { u"银卡"_s, u"金卡"_s }, opened, counts, view);
        view.OnAdd();
        QCOMPARE(opened, (QList { Opening(CHyleiDlg::Mode::Add, 0, CHyleiDlg::Opener::List) }));
        QCOMPARE(counts, (QList<int> { 1, 2 }));
        QCOMPARE(names(view), (QStringList { u"银卡"_s, u"金卡"_s }));

        opened.clear();
        scriptTypeDialog(f, { u"钻石卡"_s }, opened, counts, view);
        view.m_grid->setCurrentRow(1);
        emit view.m_grid->cellDoubleClicked(1, 2);
        QCOMPARE(opened,
                 (QList { Opening(CHyleiDlg::Mode::Edit, view.m_grid->id(1).toLongLong(),
                                  CHyleiDlg::Opener::List) }));
        QCOMPARE(names(view), (QStringList { u"银卡"_s, u"钻石卡"_s }));
    }

    // Deleting takes 会员类别 at the click, whatever the list was opened with; a type that a
    // card uses stays with its rule rows.
    void deleteAsksAndKeepsWhatCardsUse_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("quan"); // -1: no row
        QTest::addColumn<bool>("used");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("deleted");
        const QString question = u"确定要删除会员类别:金卡?"_s;
        const QString refused = u"对不起您没有此权限!"_s;
        using F = test::OperatorFixture;
        QTest::newRow("ordinary without the right")
            << F::Ordinary << 0 << false << int(platform::IdYes) << QStringList { refused }
            << false;
        QTest::newRow("ordinary, no row") << F::Ordinary << -1 << false << int(platform::IdYes)
                                          << QStringList { refused } << false;
        QTest::newRow("ordinary with the right")
            << F::Ordinary << 1 << false << int(platform::IdYes) << QStringList { question }
            << true;
        QTest::newRow("answered no") << F::Administrator << 0 << false << int(platform::IdNo)
                                     << QStringList { question } << false;
        QTest::newRow("a card uses it")
            << F::Administrator << 0 << true << int(platform::IdYes)
            << QStringList { question, members::kCardTypeInUse } << false;
    }
    void deleteAsksAndKeepsWhatCardsUse()
    {
        QFETCH(QString, level);
        QFETCH(int, quan);
        QFETCH(bool, used);
        QFETCH(int, answer);
        QFETCH(QStringList, texts);
        QFETCH(bool, deleted);
        test::OperatorFixture f;
        removeTypes(f);
        members::CardTypeForm form {
            .ming = u"金卡"_s, .zhekou = true, .jifen = false, .percent = u"90"_s
        };
        const qint64 lid = members::addCardType(f.conn, f.service.userid, form).lid;
        QVERIFY(lid);
        if (used)
            f.conn.Insert(
                u"hy_hy"_s,
                { { "userid", f.service.userid }, { "lid", lid }, { "bianhao", u"1"_s } });
        f.logIn(level);
        CHyleiView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());

        f.setRight(u"会员类别"_s, quan);
        f.seams.answer(answer);
        view.OnDelete();
        QCOMPARE(f.seams.texts(), texts);
        // The list follows what was written.
        QCOMPARE(view.m_grid->text(0, 2), deleted ? QString() : u"金卡"_s);
        const bool gone
            = f.conn.GetRecordset(db::Sql("select zkid from hy_hyzhekou where lid=?", { lid }))
                  .isEmpty();
        QCOMPARE(gone, deleted);
    }
};

QTEST_MAIN(TestHyleiView)
#include "tst_hyleiview.moc"
