// The card type dialog: what the operator's clicks enable, the goods chooser keeping goods by id,
// a type added and edited through the form and read back, the refusals that leave the dialog
// open on their field with nothing written, and the member card dialog's one-type add.

#include "tests/accounts/operatorfixture.h"
#include "tests/support/widgets.h"

#include "members/engine/cardtypes.h"
#include "members/windows/hyleidlg.h"

#include "foundation/ui/xuanzedlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace tavelro;
using namespace Qt::StringLiterals;

using test::comboTexts;

namespace {

const QString kAdded = u"会员类别添加成功!"_s;
const QString kBoth
    = u"当充值与计次同时使用时,计次所有功能将失效,系统自动将卡内充值的金额作为次数!"_s;

struct Shop : test::OperatorFixture
{
    Shop()
    {
        logIn(Administrator);
        for (const char *ming : { "洗车", "打蜡", "抛光" })
            goods << conn.Insert(
                u"hy_shangpin"_s,
                { { "userid", service.userid }, { "ming", QString::fromUtf8(ming) } });
    }

    // The picker as the operator ticks these goods and presses OK, or cancels it.
    void pick(const QList<qint64> &chosen)
    {
        seams.scriptDialog([this, chosen](QDialog *d) {
            auto *picker = qobject_cast<CXuanzeDlg *>(d);
            pickerMode = { picker->m_strMode, picker->m_strSubMode };
            pickerFields = picker->m_arrFields.mid(0, picker->m_nFields);
            if (chosen.isEmpty())
                return int(QDialog::Rejected);
            for (qint64 spid : chosen)
                picker->m_arrGoods << QString::number(spid);
            picker->m_nChosen = int(chosen.size());
            return int(QDialog::Accepted);
        });
    }

    int rows(const char *table)
    {
        return conn
            .GetRecordset(db::Sql("select count(*) as n from ")
                          + db::Sql::identifier(QString::fromLatin1(table)))
            .integer(u"n");
    }

    // The rows of the type tables, of every account, or of one type.
    QList<int> allRows(qint64 lid = 0)
    {
        QList<int> n;
        for (const char *table :
             { "hy_hylei", "hy_hyjici", "hy_hyjifen", "hy_hyzhekou", "hy_hychongzhi" })
            n << conn.GetRecordset(db::Sql("select count(*) as n from ")
                                   + db::Sql::identifier(QString::fromLatin1(table))
                                   + (lid ? db::Sql(" where lid=?", { lid }) : db::Sql()))
                     .integer(u"n");
        return n;
    }

    members::CardType load(qint64 lid)
    {
        const auto type = members::loadCardType(conn, service.userid, lid);
        return type.value_or(members::CardType {});
    }

    // The database refuses every counted rule row, after the type row went in.
    void refuseCountedRows()
    {
        if (service.backend() == db::Backend::Sqlite) {
            breakWith(u"create trigger refuse_jcid before insert on hy_hyjici begin "
                      "select raise(abort, 'refused'); end"_s);
            return;
        }
        breakWith(u"create function refuse_jcid() returns trigger language plpgsql as "
                  "$$ begin raise exception 'refused'; end $$"_s);
        breakWith(u"create trigger refuse_jcid before insert on hy_hyjici for each row "
                  "execute function refuse_jcid()"_s);
    }

    QList<qint64> goods;
    QStringList pickerMode;
    QStringList pickerFields;
};

using Mode = CHyleiDlg::Mode;
using Opener = CHyleiDlg::Opener;

void open(CHyleiDlg &dlg, Mode mode, Opener opener = Opener::List, qint64 lid = 0)
{
    dlg.m_mode = mode;
    dlg.m_opener = opener;
    if (lid)
        dlg.m_lid = lid;
    QVERIFY(dlg.initialise());
}

QList<qint64> spids(const members::CardType &type)
{
    QList<qint64> ids;
    for (const members::CountedGoods &g : type.counted)
        ids << g.spid;
    return ids;
}

} // namespace

class TestHyleiDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // The boxes enable their rules' fields; counted uses take validity along, and counted with
    // stored value warns without changing anything.
    void switchesEnableTheirRules()
    {
        Shop f;
        CHyleiDlg dlg(theApp.m_session);
        open(dlg, Mode::Add);
        QVERIFY(dlg.m_chkZhekou->isChecked() && dlg.m_chkJifen->isChecked());
        QVERIFY(dlg.m_edtZhekou->isEnabled() && dlg.m_edtXiaofei->isEnabled());
        QVERIFY(!dlg.m_edtShu->isEnabled() && !dlg.m_btnGoods->isEnabled());
        QVERIFY(!dlg.m_edtZuidi->isEnabled());
        QCOMPARE(dlg.m_edtZhekou->text(), u"100"_s);

        dlg.m_chkZhekou->click();
        QVERIFY(!dlg.m_edtZhekou->isEnabled());
        dlg.m_chkJici->click();
        QVERIFY(dlg.m_edtShu->isEnabled() && dlg.m_edtJine->isEnabled());
        QVERIFY(dlg.m_cboGoods->isEnabled() && dlg.m_btnGoods->isEnabled());
        QVERIFY(dlg.m_chkDaoqi->isChecked());
        QVERIFY(f.seams.messages.isEmpty());
        // Validity can be changed by hand afterwards; stored value now warns.
        dlg.m_chkDaoqi->click();
        QVERIFY(!dlg.m_chkDaoqi->isChecked());
        dlg.m_chkChongzhi->click();
        QCOMPARE(f.seams.texts(), QStringList { kBoth });
        QVERIFY(f.seams.messages.first().icon == platform::Icon::None);
        QVERIFY(dlg.m_edtZuidi->isEnabled());
        QVERIFY(dlg.m_chkJici->isChecked());
        dlg.m_chkJici->click();
        QVERIFY(!dlg.m_chkDaoqi->isChecked() && !dlg.m_edtShu->isEnabled());
        QCOMPARE(f.seams.messages.size(), 1);

        // The same help page as the card types list's.
        dlg.m_btnHelp->click();
        QCOMPARE(f.seams.opened.size(), 1);
        QVERIFY(f.seams.opened[0].url.toString().endsWith(u"/help/bbs/a/a.asp?b=4&id=8"_s));
    }

    // Added from the list: the goods ticked in the picker become the type's counted rows by id,
    // a second choice replaces the first, a cancelled one keeps it; the dialog stays for the
    // next type with the switches and values of this one.
    void addsACountedTypeWithItsGoods()
    {
        Shop f;
        CHyleiDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &QDialog::finished);
        open(dlg, Mode::Add);
        dlg.m_chkJici->click();
        f.pick({ f.goods[0], f.goods[1] });
        dlg.OnPickGoods();
        QCOMPARE(comboTexts(dlg.m_cboGoods), (QStringList { u"洗车"_s, u"打蜡"_s }));
        QCOMPARE(f.pickerMode, (QStringList { u"选择商品"_s, QString() }));
        QCOMPARE(
            f.pickerFields,
            (QStringList { u"选择类别查找"_s, u"商品服务名称"_s, u"类别"_s, u"商品服务编号"_s }));
        f.pick({ f.goods[2], f.goods[1] });
        dlg.OnPickGoods();
        f.pick({});
        dlg.OnPickGoods();
        QCOMPARE(comboTexts(dlg.m_cboGoods), (QStringList { u"抛光"_s, u"打蜡"_s }));
        QCOMPARE(dlg.m_cboGoods->currentIndex(), 0);

        dlg.m_edtMing->setText(u"洗车卡'"_s);
        dlg.m_edtShu->setText(u"10"_s);
        dlg.m_edtJine->setText(u"99.5"_s);
        dlg.m_edtXiaofei->setText(u"10"_s);
        dlg.m_edtJifen->setText(u"1"_s);
        dlg.m_edtBeizhu->setText(u"备注"_s);
        dlg.m_btnOk->click();
        QCOMPARE(f.seams.texts(), QStringList { kAdded });
        QCOMPARE(finished.size(), 0);
        QVERIFY(dlg.m_edtMing->text().isEmpty());
        QCOMPARE(dlg.m_edtJine->text(), u"99.5"_s);
        QCOMPARE(comboTexts(dlg.m_cboGoods).size(), 2);

        const members::CardType type = f.load(dlg.m_lid);
        QCOMPARE(type.ming, u"洗车卡'"_s);
        QVERIFY(type.jici && type.daoqi && type.zhekou && type.jifen && !type.chongzhi);
        QCOMPARE(spids(type), (QList<qint64> { f.goods[2], f.goods[1] }));
        QCOMPARE(type.counted[1].shu.toPlainText(), u"10"_s);
        QCOMPARE(type.counted[1].jine.toPlainText(), u"99.5"_s);
        QCOMPARE(type.discountPercent->toPlainText(), u"100"_s);
        QCOMPARE(type.beizhu, u"备注"_s);

        // The next type with the values kept needs only its name.
        dlg.m_edtMing->setText(u"第二种"_s);
        dlg.OnOK();
        QCOMPARE(f.rows("hy_hyjici"), 4);
        QCOMPARE(finished.size(), 0);
    }

    // An edit shows the stored rules, keeps the rows of a switch it turns off, and passes the
    // duplicate check with the type's own name.
    void editKeepsTheRuleRows()
    {
        Shop f;
        members::CardTypeForm form;
        form.ming = u"次卡"_s;
        form.zhekou = false;
        form.jifen = true;
        form.spend = u"3"_s;
        form.points = u"2"_s;
        form.jici = true;
        form.uses = u"0"_s;
        form.price = u"120"_s;
        form.countedGoods = { f.goods[1], f.goods[0] };
        form.daoqi = true;
        const qint64 lid = members::addCardType(f.conn, f.service.userid, form).lid;
        QVERIFY(lid);

        CHyleiDlg dlg(theApp.m_session);
        open(dlg, Mode::Edit, Opener::List, lid);
        QCOMPARE(dlg.m_edtMing->text(), u"次卡"_s);
        QVERIFY(!dlg.m_chkZhekou->isChecked() && !dlg.m_edtZhekou->isEnabled());
        QCOMPARE(dlg.m_edtZhekou->text(), u"100"_s);
        QCOMPARE(dlg.m_edtXiaofei->text(), u"3"_s);
        QCOMPARE(dlg.m_edtShu->text(), u"0"_s);
        QCOMPARE(dlg.m_edtJine->text(), u"120"_s);
        QVERIFY(dlg.m_btnGoods->isEnabled());
        QCOMPARE(comboTexts(dlg.m_cboGoods), (QStringList { u"打蜡"_s, u"洗车"_s }));
        QVERIFY(dlg.m_chkDaoqi->isChecked() && !dlg.m_chkChongzhi->isChecked());

        dlg.m_chkJifen->click();
        dlg.m_edtJine->setText(u"150"_s);
        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { u"会员类别修改成功!"_s });
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const members::CardType type = f.load(lid);
        QVERIFY(!type.jifen && type.jici);
        QCOMPARE(spids(type), (QList<qint64> { f.goods[1], f.goods[0] }));
        QCOMPARE(type.counted[0].jine.toPlainText(), u"150"_s);
        // The points row stays behind its switch, off now.
        QCOMPARE(f.allRows(lid), (QList<int> { 1, 2, 1, 0, 0 }));
    }

    // A refused save names its field, which gets the focus; nothing is written and the dialog
    // stays open with what was typed.
    void refusalsFocusTheirField_data()
    {
        QTest::addColumn<QString>("ming");
        QTest::addColumn<QString>("percent"); // typed into the discount field
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("withGoods");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        const QString full = u"100"_s;
        QTest::newRow("no name") << u" "_s << full << u"10"_s << true << members::kCardTypeNameEmpty
                                 << u"name"_s;
        QTest::newRow("300 characters") << QString(300, u'卡') << full << u"10"_s << true
                                        << members::kCardTypeNameTooLong << u"name"_s;
        QTest::newRow("discount above 100") << u"卡"_s << u"10013"_s << u"10"_s << true
                                            << members::kCardTypeDiscountRange << u"discount"_s;
        QTest::newRow("price 1e3")
            << u"卡"_s << full << u"1e3"_s << true << members::kCardTypeNotANumber << u"price"_s;
        QTest::newRow("no price") << u"卡"_s << full << QString() << true
                                  << members::kCardTypePriceEmpty << u"price"_s;
        QTest::newRow("no goods") << u"卡"_s << full << u"10"_s << false
                                  << members::kCardTypeNoGoods << u"goods"_s;
        QTest::newRow("name taken")
            << u"云签本"_s << full << u"10"_s << true << members::kCardTypeExists << u"name"_s;
    }
    void refusalsFocusTheirField()
    {
        QFETCH(QString, ming);
        QFETCH(QString, percent);
        QFETCH(QString, price);
        QFETCH(bool, withGoods);
        QFETCH(QString, text);
        QFETCH(QString, field);
        Shop f;
        // The name taken is that of the account's default type.
        const QList<int> before = f.allRows();
        CHyleiDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &QDialog::finished);
        open(dlg, Mode::Add);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.m_chkJici->click();
        if (withGoods) {
            f.pick({ f.goods[0] });
            dlg.OnPickGoods();
        }
        dlg.m_edtMing->setText(ming);
        dlg.m_edtZhekou->selectAll();
        QTest::keyClicks(dlg.m_edtZhekou, percent);
        dlg.m_edtXiaofei->setText(u"10"_s);
        dlg.m_edtJifen->setText(u"1"_s);
        dlg.m_edtJine->setText(price);
        dlg.m_btnOk->click();
        QCOMPARE(f.seams.texts(), QStringList { text });
        QCOMPARE(f.seams.messages.first().caption, u"提示信息"_s);
        const QHash<QString, QWidget *> fields { { u"name"_s, dlg.m_edtMing },
                                                 { u"discount"_s, dlg.m_edtZhekou },
                                                 { u"price"_s, dlg.m_edtJine },
                                                 { u"goods"_s, dlg.m_cboGoods } };
        QCOMPARE(dlg.focusWidget(), fields.value(field));
        QCOMPARE(finished.size(), 0);
        QCOMPARE(dlg.m_edtJine->text(), price);
        QCOMPARE(f.allRows(), before);
    }

    // A save the database fails half-way is shown as its error, not as a success: nothing is
    // written and the form stays as typed for another try.
    void failedSaveKeepsTheForm()
    {
        Shop f;
        const QList<int> before = f.allRows();
        f.refuseCountedRows();
        CHyleiDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &QDialog::finished);
        open(dlg, Mode::Add);
        dlg.m_chkJici->click();
        f.pick({ f.goods[0] });
        dlg.OnPickGoods();
        dlg.m_chkJifen->click();
        dlg.m_edtMing->setText(u"次卡"_s);
        dlg.m_edtJine->setText(u"10"_s);
        dlg.OnOK();
        QCOMPARE(f.seams.messages.size(), 1);
        QVERIFY2(test::tellsRefusal(f.seams.texts().first()), qPrintable(f.seams.texts().first()));
        QCOMPARE(finished.size(), 0);
        QCOMPARE(dlg.m_edtMing->text(), u"次卡"_s);
        QCOMPARE(comboTexts(dlg.m_cboGoods), QStringList { u"洗车"_s });
        QCOMPARE(f.allRows(), before);
    }

    // Opened by the member card dialog: one type, then OK with its name for the opener.
    void memberDialogGetsTheNewTypesName()
    {
        Shop f;
        CHyleiDlg dlg(theApp.m_session);
        open(dlg, Mode::Add, Opener::CardDialog);
        dlg.m_edtMing->setText(u"储值卡"_s);
        dlg.m_chkJifen->click();
        dlg.m_chkChongzhi->click();
        dlg.m_edtZuidi->setText(QString());
        dlg.OnOK();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.m_strMing, u"储值卡"_s);
        const members::CardType type = f.load(dlg.m_lid);
        QCOMPARE(type.ming, u"储值卡"_s);
        QVERIFY(type.chongzhi);
        QVERIFY(type.minimumRecharge.isZero());
    }

    // The dialog takes the right 会员类别 when it opens; a type gone since the list showed it
    // is said so and the dialog ends.
    void refusedOpenings_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("quan");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no right") << Mode::Add << 0 << u"对不起您没有此权限!"_s << u"提示信息"_s;
        QTest::newRow("type gone") << Mode::Edit << 1 << members::kCardTypeMissing << u"错误信息"_s;
    }
    void refusedOpenings()
    {
        QFETCH(Mode, mode);
        QFETCH(int, quan);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        Shop f;
        f.logIn(test::OperatorFixture::Ordinary);
        f.setRight(u"会员类别"_s, quan);
        CHyleiDlg dlg(theApp.m_session);
        dlg.m_mode = mode;
        dlg.m_lid = 999999;
        QVERIFY(!dlg.initialise());
        QCOMPARE(f.seams.texts(), QStringList { text });
        QCOMPARE(f.seams.messages.first().caption, caption);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestHyleiDlg)
#include "tst_hyleidlg.moc"
