// The lists inside dialogs that a button of the dialog itself can change (the goods picker's 新增,
// a 设置 beside the list): each is read again after a change saved through the workstation's
// session, as the dialog behind that button saves it, and keeps what the operator chose in it.
// On both back ends.

#include "deskfixture.h"
#include "tests/support/listwindows.h"
#include "tests/support/widgets.h"

#include "cashdesk/windows/hyxiaofeidlg.h"
#include "cashdesk/windows/jishidlg.h"
#include "cashdesk/windows/registration.h"
#include "foundation/ui/xuanzedlg.h"
#include "goods/engine/goodscategories.h"
#include "goods/engine/goodsitems.h"
#include "goods/windows/orderdlg.h"
#include "members/engine/cardtypes.h"

#include <QComboBox>
#include <functional>
#include <memory>

using namespace tavelro;
using test::comboTexts;
using test::gridColumn;

namespace {

// Fixture with an administrator logged in, two goods categories, two card types and two goods that
// every case starts from.
struct Lists : test::DeskFixture
{
    Lists()
    {
        logIn(Administrator);
        goods::addCategory(conn, service.userid, u"洗车"_s);
        goods::addCategory(conn, service.userid, u"打蜡"_s);
        addCardType(u"金卡"_s);
        addCardType(u"银卡"_s);
        addGoods(conn, u"包间"_s, u"小时"_s, true);
        addGoods(conn, u"大米"_s, u"袋"_s, true);
    }

    // Goods as the goods dialog saves them.
    void addGoods(db::Connection &through, const QString &ming, const QString &danwei, bool kept)
    {
        goods::GoodsForm f;
        f.ming = ming;
        // Every goods added here goes into whichever category listCategories returns first; an
        // empty category list would make first() invalid.
        f.leiid = goods::listCategories(through, service.userid).first().leiid;
        f.danwei = danwei;
        f.jiru = kept;
        f.did = service.did;
        // QVERIFY in a void helper returns from the helper only, but a failed save still fails the
        // test.
        QVERIFY(goods::addGoods(through, service.userid, f).ok());
    }
};

// One dialog with a list: how it opens, what its list shows, the choice the operator makes in
// it and whether it still stands, and the change saved behind its button.
struct Case
{
    // Builds the dialog already initialised; for pickers, the search field is also set.
    std::function<std::unique_ptr<QDialog>()> open;
    // Reads the list's entries in display order; they are compared against before, then after.
    std::function<QStringList(QDialog *)> listed;
    std::function<void(QDialog *)> choose;
    // Tells whether the choice made by choose still stands after the list is read again.
    std::function<bool(QDialog *)> chosen;
    // Saves one new entry through the shared session, as the dialog's own button would.
    std::function<void(Lists &)> change;
    QStringList before;
    QStringList after;
};

// The dialogs are built with this same session, so a change saved through its connection is the
// one the open dialog must pick up.
Session &session()
{
    return theApp.m_session;
}

std::unique_ptr<CXuanzeDlg> picker(const QString &mode, const QStringList &fields,
                                   const QString &field)
{
    auto dlg = std::make_unique<CXuanzeDlg>(session());
    dlg->m_strMode = mode;
    dlg->m_arrFields = fields;
    dlg->m_nFields = int(fields.size());
    // The field list is editable: a field is chosen by its entry.
    if (dlg->initialise())
        dlg->m_cboField->setCurrentIndex(dlg->m_cboField->findText(field));
    // Returned even when initialise fails; the first list comparison then fails instead.
    return dlg;
}

Case pickerCase(const QString &mode, const QStringList &fields, const QString &field,
                std::function<void(Lists &)> change, const QStringList &before,
                const QStringList &after)
{
    // The choice is the combo's second entry, and chosen compares the current text with before[1].
    // The same name must therefore stay selected after entries are added at the end.
    return { [=] { return picker(mode, fields, field); },
             [](QDialog *d) { return comboTexts(static_cast<CXuanzeDlg *>(d)->m_cboCategory); },
             [](QDialog *d) { static_cast<CXuanzeDlg *>(d)->m_cboCategory->setCurrentIndex(1); },
             [before](QDialog *d) {
                 return static_cast<CXuanzeDlg *>(d)->m_cboCategory->currentText() == before[1];
             },
             std::move(change),
             before,
             after };
}

// A list of goods with ticks: the second goods ticked.
template<typename Dialog> Case tickedGoods(const QStringList &before, const QStringList &after)
{
    return { [] {
                auto dlg = std::make_unique<Dialog>(session());
                dlg->initialise();
                return std::unique_ptr<QDialog>(std::move(dlg));
            },
             [](QDialog *d) { return gridColumn(*static_cast<Dialog *>(d)->m_lstGoods, 2); },
             [](QDialog *d) { static_cast<Dialog *>(d)->m_lstGoods->setChecked(1, true); },
             [](QDialog *d) {
                 const ui::Grid *list = static_cast<Dialog *>(d)->m_lstGoods;
                 // Passes only if row 1 alone is ticked; an extra tick or a lost one both fail.
                 return list->checkedRows() == QList<int> { 1 };
             },
             [](Lists &f) { f.addGoods(session().conn(), u"镀晶"_s, u"小时"_s, true); },
             before,
             after };
}

Case caseNamed(const QString &name)
{
    const QStringList goods { u"包间"_s, u"大米"_s };
    const QStringList more = goods + QStringList { u"镀晶"_s };
    // Names are matched exactly; any name not matched here falls through to the goods picker.
    if (name == u"checkout")
        return tickedGoods<CHyxiaofeiDlg>(goods, more);
    if (name == u"purchase order")
        return tickedGoods<CJinhuoDlg>(goods, more);
    // The timing list offers nothing to choose, so choose does nothing and chosen is always true;
    // only the updated list is checked.
    if (name == u"timing")
        return { [] {
                    auto dlg = std::make_unique<CJishiDlg>(session());
                    dlg->initialise();
                    return std::unique_ptr<QDialog>(std::move(dlg));
                },
                 [](QDialog *d) { return gridColumn(*static_cast<CJishiDlg *>(d)->m_lstGoods, 2); },
                 [](QDialog *) {},
                 [](QDialog *) { return true; },
                 [](Lists &f) { f.addGoods(session().conn(), u"雅座"_s, u"天"_s, false); },
                 { u"包间"_s },
                 { u"包间"_s, u"雅座"_s } };
    // The member picker's category list starts with an entry that is not among the fixture's card
    // types; the new type is expected last.
    if (name == u"member picker")
        return pickerCase(
            u"选择会员"_s, { u"选择类别查找"_s, u"会员卡号"_s, u"会员类别"_s }, u"会员类别"_s,
            [](Lists &f) {
                members::CardTypeForm t;
                t.ming = u"钻卡"_s;
                // The new card type has both its zhekou and jifen flags off.
                t.zhekou = t.jifen = false;
                QVERIFY(members::addCardType(session().conn(), f.service.userid, t).ok());
            },
            { u"云签本"_s, u"金卡"_s, u"银卡"_s },
            { u"云签本"_s, u"金卡"_s, u"银卡"_s, u"钻卡"_s });
    return pickerCase(u"选择商品"_s, { u"选择类别查找"_s, u"商品服务名称"_s, u"类别"_s },
                      u"类别"_s,
                      [](Lists &f) {
                          QVERIFY(goods::addCategory(session().conn(), f.service.userid,
                                                     u"抛光"_s)
                                      .ok());
                      },
                      { u"洗车"_s, u"打蜡"_s }, { u"洗车"_s, u"打蜡"_s, u"抛光"_s });
}

} // namespace

class TestDialogLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase() { cashdesk::registerWindows(); }

    void aListFollowsWhatItsButtonsSave_data()
    {
        QTest::addColumn<QString>("dialog");
        // Row names must match caseNamed's strings exactly; a misspelt one would silently run the
        // goods picker case.
        for (const char *name :
             { "checkout", "purchase order", "timing", "member picker", "goods picker" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void aListFollowsWhatItsButtonsSave()
    {
        QFETCH(QString, dialog);
        Lists f;
        const Case c = caseNamed(dialog);
        const std::unique_ptr<QDialog> dlg = c.open();
        QCOMPARE(c.listed(dlg.get()), c.before);
        // The choice is made before the change, so the later check of chosen shows whether reading
        // the list again kept it.
        c.choose(dlg.get());

        // Nothing is called on the open dialog, so its list has to follow the saved change by
        // itself.
        c.change(f);
        QCOMPARE(c.listed(dlg.get()), c.after);
        QVERIFY(c.chosen(dlg.get()));
        // No message may be raised while opening, choosing, changing or reading again.
        QCOMPARE(f.seams.texts(), QStringList {});
    }
};

QTEST_MAIN(TestDialogLists)
#include "tst_dialoglists.moc"
