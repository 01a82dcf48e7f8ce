// Stores: the store dialog in the start-up's and the stores list's modes, and the plain changes
// beside it (add, bind, edit, delete), on both back ends.

#include "operatorfixture.h"

#include "accounts/engine/rights.h"
#include "accounts/windows/shangdiandlg.h"
#include "accounts/engine/stores.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

const QString kAdmin = test::OperatorFixture::Administrator;
const QString kNoRight = u"对不起您没有此权限!"_s;
// Quotes in the name, and a SQL fragment in the address, must come back from the database
// unchanged.
const QString kQuoted = u"O'Brien's 店"_s;
const QString kQuotedAddress = u"中山路'1'号'; delete from hy_dian; --"_s;

// Finds the did by exact name and account, then loads the full store through findStore; returns
// nullopt when no row matches, so a name saved with blanks around it would not be found.
std::optional<accounts::Store> storeNamed(db::Connection &c, qint64 userid, const QString &name)
{
    const db::Recordset rs = c.GetRecordset(
        db::Sql("select did from hy_dian where ming=? and userid=?", { name, userid }));
    if (rs.isEmpty())
        return std::nullopt;
    return accounts::findStore(c, userid, rs.integer(u"did"));
}

// Reads column n of the result, so every query passed here must alias its count as n.
qint64 countOf(db::Connection &c, const db::Sql &sql)
{
    return c.GetRecordset(sql).integer(u"n");
}

// Inserts straight into hy_dian, bypassing addStore, with a fixed phone and address that the
// choose test expects to see offered; xuhao defaults to empty, and the new did is returned.
qint64 addStoreRow(test::OperatorFixture &f, const QString &name, const QString &xuhao = {})
{
    return f.conn.Insert(u"hy_dian"_s,
                         { { "userid", f.service.userid },
                           { "ming", name },
                           { "dianhua", u"0571-66666666"_s },
                           { "dizhi", u"分店路2号"_s },
                           { "xuhao", xuhao } });
}

// A second account as the sign-up leaves it: an administrator with no store, no signature.
qint64 freshAccount(test::OperatorFixture &f)
{
    const qint64 userid = f.service.addAccount(u"shop2"_s, u"13900000000"_s);
    // Switches the shared session to the new account, on a workstation no store is bound to, with
    // the store id cleared to 0.
    theApp.m_session.setUserid(userid);
    theApp.m_session.setWorkstation(u"NEW-WS"_s);
    theApp.m_session.setStoreId(0);
    return userid;
}

using Opener = CShangdianDlg::Opener;
using Mode = CShangdianDlg::Mode;

// The did is set only when nonzero, so add modes keep the dialog's own default; a failing QVERIFY
// here only returns from this helper, but it still marks the test failed.
void openDialog(CShangdianDlg &dlg, Opener opener, Mode mode, qint64 did = 0)
{
    dlg.m_opener = opener;
    dlg.m_mode = mode;
    if (did)
        dlg.m_did = did;
    QVERIFY(dlg.initialise());
}

} // namespace

class TestStores : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void startupAddMakesTheWorkstationsFirstStore_data()
    {
        QTest::addColumn<QString>("name"); // empty: the account's name as offered
        // The signature expected in hy_dxqianming, counting a Chinese character as two bytes and
        // any other as one, up to six: 测试店 and 西湖区 are six, a张三 stops at five because 四 would make
        // seven, and O'Brie is six; the two-character 总部 gets 默认 instead.
        QTest::addColumn<QString>("signature");
        QTest::addRow("the account's name, six bytes") << QString() << u"测试店"_s;
        QTest::addRow("two characters") << u"总部"_s << u"默认"_s;
        QTest::addRow("longer name") << u"西湖区旗舰店"_s << u"西湖区"_s;
        QTest::addRow("cut before a split character") << u"a张三四"_s << u"a张三"_s;
        QTest::addRow("mixed, whole") << u"ab张三四"_s << u"ab张三"_s;
        QTest::addRow("quotes") << kQuoted << u"O'Brie"_s;
    }
    void startupAddMakesTheWorkstationsFirstStore()
    {
        QFETCH(QString, name);
        QFETCH(QString, signature);
        test::OperatorFixture f;
        const qint64 userid = freshAccount(f);
        // The start-up needs no right to give the workstation its store.
        f.conn.ExecuteSql(db::Sql("update hy_quan set quan=0 where userid=?", { userid }));

        CShangdianDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &QDialog::finished);
        openDialog(dlg, Opener::Startup, Mode::Add);
        // The start-up add shows the title and the store combo, hides the name edit and has no
        // close button.
        QVERIFY(!dlg.m_stcTitle->isHidden());
        QVERIFY(!dlg.m_cboDian->isHidden());
        QVERIFY(dlg.m_edtMing->isHidden());
        QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // The fresh account has no stores, so the combo has no items and only offers the account's
        // name as its text.
        QCOMPARE(dlg.m_cboDian->currentText(), u"测试店"_s);
        QCOMPARE(dlg.m_cboDian->count(), 0);

        // No way out but a store.
        dlg.reject();
        // Neither reject nor Cancel finishes the dialog in this mode.
        dlg.m_btnCancel->click();
        QCOMPARE(finished.size(), 0);
        // A blank name brings the warning and the dialog stays open.
        dlg.m_cboDian->setCurrentText(QString());
        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { u"请填写门店名称!"_s });
        QCOMPARE(finished.size(), 0);

        // The empty-name row takes the offered account name as it stands.
        const QString chosen = name.isEmpty() ? u"测试店"_s : name;
        dlg.m_cboDian->setCurrentText(chosen);
        dlg.m_edtDianhua->setText(u"0571-12345678"_s);
        dlg.m_edtDizhi->setText(kQuotedAddress);
        dlg.OnOK();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The one message is still the blank-name warning, so a successful start-up add shows
        // nothing further.
        QCOMPARE(f.seams.messages.size(), 1);

        const auto store = storeNamed(f.conn, userid, chosen);
        QVERIFY(store);
        // The start-up store is bound to the workstation through xuhao.
        QCOMPARE(store->xuhao, u"NEW-WS"_s);
        QCOMPARE(store->fields.dianhua, u"0571-12345678"_s);
        QCOMPARE(store->fields.dizhi, kQuotedAddress);
        // The dialog keeps the did of the store it made.
        QCOMPARE(dlg.m_did, store->did);
        // The built-in administrator, made before any store, belongs to it now.
        QCOMPARE(countOf(f.conn,
                         db::Sql("select count(*) as n from hy_yuangong where did=? and userid=?",
                                 { store->did, userid })),
                 1);
        const db::Recordset sig = f.conn.GetRecordset(
            db::Sql("select ming from hy_dxqianming where userid=?", { userid }));
        // Exactly one signature row is written, holding the signature this row expects.
        QCOMPARE(sig.size(), 1);
        QCOMPARE(sig.text(u"ming"), signature);
        // The other account's store and signature are untouched.
        QCOMPARE(accounts::listStores(f.conn, f.service.userid).size(), 1);
    }

    void startupChooseBindsTheWorkstation()
    {
        test::OperatorFixture f;
        const qint64 userid = f.service.userid;
        const qint64 branch = addStoreRow(f, u"分店"_s, u"OTHER-WS"_s);
        theApp.m_session.setWorkstation(u"NEW-WS"_s);
        // The store right is 0, yet the start-up's choose mode still opens.
        f.setRight(u"门店信息"_s, 0);

        {
            CShangdianDlg dlg(theApp.m_session);
            openDialog(dlg, Opener::Startup, Mode::Select);
            // The combo lists the account's stores, the fixture's 总店 first.
            QCOMPARE(dlg.m_cboDian->count(), 2);
            QCOMPARE(dlg.m_cboDian->itemText(0), u"总店"_s);
            QCOMPARE(dlg.m_cboDian->itemText(1), u"分店"_s);
            // Choosing a store offers its own phone and address rather than blanks.
            dlg.m_cboDian->setCurrentIndex(1);
            QCOMPARE(dlg.m_edtDianhua->text(), u"0571-66666666"_s);
            QCOMPARE(dlg.m_edtDizhi->text(), u"分店路2号"_s);
            // Binding an existing store accepts without any message.
            dlg.OnOK();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(f.seams.messages.isEmpty());
        }
        auto bound = accounts::findStore(f.conn, userid, branch);
        // Binding moves the branch from OTHER-WS to NEW-WS and keeps its phone and address, while
        // the fixture's own store keeps its workstation.
        QCOMPARE(bound->xuhao, u"NEW-WS"_s);
        QCOMPARE(bound->fields.dianhua, u"0571-66666666"_s);
        QCOMPARE(bound->fields.dizhi, u"分店路2号"_s);
        QCOMPARE(accounts::findStore(f.conn, userid, f.service.did)->xuhao, f.service.xuhao);

        // A name no store has makes one for this workstation; the signature stays.
        theApp.m_session.setWorkstation(u"THIRD-WS"_s);
        {
            CShangdianDlg dlg(theApp.m_session);
            openDialog(dlg, Opener::Startup, Mode::Select);
            // A typed name that matches no item makes a new store rather than binding one.
            dlg.m_cboDian->setCurrentText(kQuoted);
            dlg.m_edtDianhua->setText(u"110"_s);
            dlg.OnOK();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        const auto made = storeNamed(f.conn, userid, kQuoted);
        QVERIFY(made);
        QCOMPARE(made->xuhao, u"THIRD-WS"_s);
        QCOMPARE(made->fields.dianhua, u"110"_s);
        QCOMPARE(
            f.conn
                .GetRecordset(db::Sql("select ming from hy_dxqianming where userid=?", { userid }))
                .text(u"ming"),
            u"总店"_s);
        // The fixture store still counts two employees, so unlike the fresh account's start-up
        // add, this new store takes none of them.
        QCOMPARE(countOf(f.conn,
                         db::Sql("select count(*) as n from hy_yuangong where did=? and userid=?",
                                 { f.service.did, userid })),
                 2);
    }

    void theStoreRightGuardsTheListsModes_data()
    {
        QTest::addColumn<Opener>("opener");
        QTest::addColumn<Mode>("mode");
        // Whether the mode consults the 门店信息 right at all; the start-up modes do not.
        QTest::addColumn<bool>("checked");
        QTest::addRow("list add") << Opener::List << Mode::Add << true;
        QTest::addRow("list edit") << Opener::List << Mode::Edit << true;
        QTest::addRow("picker add") << Opener::Picker << Mode::Add << true;
        QTest::addRow("start-up add") << Opener::Startup << Mode::Add << false;
        QTest::addRow("start-up choose") << Opener::Startup << Mode::Select << false;
    }
    void theStoreRightGuardsTheListsModes()
    {
        QFETCH(Opener, opener);
        QFETCH(Mode, mode);
        QFETCH(bool, checked);
        test::OperatorFixture f;
        // Both right values run on one fixture, so earlier messages are cleared on each pass.
        for (const int quan : { 0, 1 }) {
            f.seams.messages.clear();
            f.setRight(u"门店信息"_s, quan);
            CShangdianDlg dlg(theApp.m_session);
            dlg.m_opener = opener;
            dlg.m_mode = mode;
            // Edit mode needs an existing did to open.
            dlg.m_did = f.service.did;
            QSignalSpy finished(&dlg, &QDialog::finished);
            // Refused only when the right is checked and is 0; for example, list add at 0 returns
            // false from initialise, shows one kNoRight message, finishes once and is rejected,
            // while start-up add at 0 opens with no message.
            const bool refused = checked && quan == 0;
            QCOMPARE(dlg.initialise(), !refused);
            QCOMPARE(f.seams.texts(), refused ? QStringList { kNoRight } : QStringList {});
            QCOMPARE(finished.size(), refused ? 1 : 0);
            if (refused)
                QCOMPARE(dlg.result(), int(QDialog::Rejected));
        }
    }

    void theListAddsStoresUntilCancelled()
    {
        test::OperatorFixture f;
        const qint64 userid = f.service.userid;
        f.logIn(kAdmin);
        CShangdianDlg dlg(theApp.m_session);
        QSignalSpy added(&dlg, &CShangdianDlg::storeAdded);
        QSignalSpy finished(&dlg, &QDialog::finished);
        openDialog(dlg, Opener::List, Mode::Add);
        // The list's modes take the name through the edit, not the combo.
        QVERIFY(dlg.m_cboDian->isHidden());
        QVERIFY(!dlg.m_edtMing->isHidden());

        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { u"请填写门店名称!"_s });

        dlg.m_edtMing->setText(kQuoted);
        dlg.m_edtDianhua->setText(u"0571-'8'"_s);
        dlg.m_edtDizhi->setText(kQuotedAddress);
        // A save emits storeAdded once, leaves the dialog open and clears all three fields for the
        // next store.
        dlg.OnOK();
        QCOMPARE(added.size(), 1);
        QCOMPARE(finished.size(), 0);
        QVERIFY(dlg.m_edtMing->text().isEmpty());
        QVERIFY(dlg.m_edtDianhua->text().isEmpty());
        QVERIFY(dlg.m_edtDizhi->text().isEmpty());
        const auto store = storeNamed(f.conn, userid, kQuoted);
        QVERIFY(store);
        // The signal carries the new store's did.
        QCOMPARE(added.first().first().toLongLong(), store->did);
        // A store added from the list is bound to no workstation.
        QCOMPARE(store->xuhao, QString());
        QCOMPARE(store->fields.dianhua, u"0571-'8'"_s);
        QCOMPARE(store->fields.dizhi, kQuotedAddress);

        // The same name again is refused by its message and the fields stay for correction.
        f.seams.messages.clear();
        dlg.m_edtMing->setText(kQuoted);
        dlg.m_edtDizhi->setText(u"别处"_s);
        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { u"该门店已存在!"_s });
        // The duplicate warning has the caption 提示信息.
        QCOMPARE(f.seams.messages.first().caption, u"提示信息"_s);
        QCOMPARE(dlg.m_edtDizhi->text(), u"别处"_s);
        QCOMPARE(added.size(), 1);
        // Still two stores: the fixture's and the quoted one.
        QCOMPARE(accounts::listStores(f.conn, userid).size(), 2);
        // The name belongs to one account only.
        QVERIFY(accounts::addStore(f.conn, f.service.addAccount(u"shop3"_s, u"13700000000"_s),
                                   { kQuoted, {}, {} })
                    .ok());

        // Cancel is the only way out of the list's add, and it rejects.
        dlg.m_btnCancel->click();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // Blanks around a store name are not part of it: "总店 " is the store 总店 to every check,
    // and a new name is saved without them.
    void blanksAroundANameMakeNoOtherStore_data()
    {
        QTest::addColumn<QString>("change"); // add, edit (the branch), bind
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("stored"); // the store of this name afterwards
        QTest::addRow("add a twin") << u"add"_s << u"总店 "_s << u"该门店已存在!"_s << u"总店"_s;
        QTest::addRow("rename to a twin")
            << u"edit"_s << u" 总店"_s << u"修改的门店名称不能与另一个同名!"_s << u"总店"_s;
        QTest::addRow("bind to an existing one")
            << u"bind"_s << u" 分店 "_s << QString() << u"分店"_s;
        QTest::addRow("add a new one") << u"add"_s << u" 新店 "_s << QString() << u"新店"_s;
    }
    void blanksAroundANameMakeNoOtherStore()
    {
        QFETCH(QString, change);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);
        test::OperatorFixture f;
        const qint64 userid = f.service.userid;
        const qint64 branch = addStoreRow(f, u"分店"_s);
        const qsizetype before = accounts::listStores(f.conn, userid).size();
        // Name under test, phone 110 and an empty address.
        const accounts::StoreFields fields { name, u"110"_s, {} };
        accounts::StoreResult result;
        if (change == u"add"_s)
            result = accounts::addStore(f.conn, userid, fields);
        else if (change == u"edit"_s)
            result = accounts::editStore(f.conn, userid, branch, fields);
        else
            result = accounts::bindStore(f.conn, userid, fields, u"NEW-WS"_s);
        QCOMPARE(result.refusal, refusal);
        // Only a successful add grows the list: the twin " 总店" is refused with the count
        // unchanged, while " 新店 " adds one.
        QCOMPARE(accounts::listStores(f.conn, userid).size(),
                 before + (change == u"add"_s && refusal.isEmpty() ? 1 : 0));
        // storeNamed compares names exactly, so finding 新店 shows that the blanks were dropped
        // before saving.
        const auto named = storeNamed(f.conn, userid, stored);
        QVERIFY(named);
        // Binding " 分店 " reuses the existing branch rather than making a new row.
        if (change == u"bind"_s)
            QCOMPARE(named->did, branch);
    }

    // The start-up's typed store name is held to what a name takes, as the list's name edit is:
    // a name of hundreds of characters would widen every dialog that lists the stores.
    void theStartupNameHoldsTheLimit()
    {
        test::OperatorFixture f;
        theApp.m_session.setWorkstation(u"NEW-WS"_s);
        CShangdianDlg dlg(theApp.m_session);
        openDialog(dlg, Opener::Startup, Mode::Select);
        // Clears the offered text so that only the typed characters count.
        dlg.m_cboDian->lineEdit()->clear();
        // Typing 300 characters leaves 60 in the combo.
        QTest::keyClicks(dlg.m_cboDian->lineEdit(), QString(300, u'a'));
        QCOMPARE(dlg.m_cboDian->currentText().size(), 60);
    }

    void theListAddDoesNotNameTheSignature()
    {
        test::OperatorFixture f;
        const qint64 userid = freshAccount(f);
        f.logIn(kAdmin);
        // The engine's add, used by the list, sets no xuhao.
        const accounts::StoreResult added
            = accounts::addStore(f.conn, userid, { u"西湖区旗舰店"_s, {}, {} });
        QVERIFY(added.ok());
        QCOMPARE(accounts::findStore(f.conn, userid, added.did)->xuhao, QString());
        // The fresh account's signature stays 默认, although the start-up would have made 西湖区 from
        // this same name.
        QCOMPARE(
            f.conn
                .GetRecordset(db::Sql("select ming from hy_dxqianming where userid=?", { userid }))
                .text(u"ming"),
            u"默认"_s);
    }

    void editChangesOnlyThatStore()
    {
        test::OperatorFixture f;
        const qint64 userid = f.service.userid;
        f.logIn(kAdmin);
        const qint64 branch = addStoreRow(f, u"分店"_s, u"OTHER-WS"_s);
        const auto branchBefore = accounts::findStore(f.conn, userid, branch);

        CShangdianDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &QDialog::finished);
        // Edit mode loads the chosen store's saved fields into the edits.
        openDialog(dlg, Opener::List, Mode::Edit, f.service.did);
        QCOMPARE(dlg.m_edtMing->text(), u"总店"_s);
        QCOMPARE(dlg.m_edtDianhua->text(), u"0571-88888888"_s);
        QCOMPARE(dlg.m_edtDizhi->text(), u"解放路1号"_s);

        // Renaming to the branch's name is refused, and the dialog stays open.
        dlg.m_edtMing->setText(u"分店"_s);
        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { u"修改的门店名称不能与另一个同名!"_s });
        QCOMPARE(finished.size(), 0);

        f.seams.messages.clear();
        // Keeping the store's own name is no clash with itself, so the save goes through.
        dlg.m_edtMing->setText(u"总店"_s);
        dlg.m_edtDizhi->setText(kQuotedAddress);
        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { u"门店名修改成功!"_s });
        // Success is reported under the caption 完成信息 and closes the dialog as accepted.
        QCOMPARE(f.seams.messages.first().caption, u"完成信息"_s);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        const auto own = accounts::findStore(f.conn, userid, f.service.did);
        QCOMPARE(own->fields.ming, u"总店"_s);
        QCOMPARE(own->fields.dizhi, kQuotedAddress);
        // Editing leaves the workstation binding as it was.
        QCOMPARE(own->xuhao, f.service.xuhao);
        // The branch's name, address and binding are unchanged.
        const auto branchAfter = accounts::findStore(f.conn, userid, branch);
        QCOMPARE(branchAfter->fields.ming, branchBefore->fields.ming);
        QCOMPARE(branchAfter->fields.dizhi, branchBefore->fields.dizhi);
        QCOMPARE(branchAfter->xuhao, branchBefore->xuhao);
    }

    void editingAMissingStoreEnds()
    {
        test::OperatorFixture f;
        f.logIn(kAdmin);
        // Another account's store is as missing as a deleted one.
        const qint64 other
            = accounts::addStore(f.conn, f.service.addAccount(u"shop3"_s, u"13700000000"_s),
                                 { u"别家"_s, {}, {} })
                  .did;
        // A did no row has, then the other account's did.
        for (const qint64 did : { qint64(987654), other }) {
            f.seams.messages.clear();
            CShangdianDlg dlg(theApp.m_session);
            dlg.m_mode = Mode::Edit;
            dlg.m_did = did;
            // exec ends Rejected with the 门店不存在 message and no user step.
            QCOMPARE(dlg.exec(), int(QDialog::Rejected));
            QCOMPARE(f.seams.texts(), QStringList { u"门店不存在"_s });
        }
        // The engine's edit refuses the other account's store in the same words.
        QCOMPARE(
            accounts::editStore(f.conn, f.service.userid, other, { u"别家"_s, {}, {} }).refusal,
            u"门店不存在"_s);
    }

    void aFailedSaveKeepsTheDialogOpen()
    {
        test::OperatorFixture f;
        const qint64 userid = freshAccount(f);
        CShangdianDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &QDialog::finished);
        openDialog(dlg, Opener::Startup, Mode::Add);
        dlg.m_edtDianhua->setText(u"0571-1"_s);
        // The last step of the add (the signature) fails after the store and its employees.
        f.breakWith(u"alter table hy_dxqianming rename to hy_dxqianming_gone"_s);
        dlg.OnOK();
        // One message, captioned with the program title, and the dialog stays open with its fields
        // kept.
        QCOMPARE(f.seams.messages.size(), 1);
        QCOMPARE(f.seams.messages.first().caption, platform::ProgramTitle);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(dlg.m_edtDianhua->text(), u"0571-1"_s);
        // No store remains, and the administrator's employee row still has did 0, so nothing of
        // the failed add is kept.
        QVERIFY(accounts::listStores(f.conn, userid).isEmpty());
        QCOMPARE(countOf(f.conn,
                         db::Sql("select count(*) as n from hy_yuangong where did=0 and userid=?",
                                 { userid })),
                 1);

        // Once the fault is gone the same confirmation succeeds.
        f.breakWith(u"alter table hy_dxqianming_gone rename to hy_dxqianming"_s);
        // The same OnOK, with nothing re-entered, now saves and closes.
        dlg.OnOK();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(accounts::listStores(f.conn, userid).size(), 1);
    }

    void aReferencedStoreIsNotDeleted_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("refusal");
        const QString linked = u"无法完成删除,至少有一条信息与其关联!"_s;
        QTest::addRow("nothing") << QString() << false << QString();
        QTest::addRow("journal") << u"journal"_s << false << linked;
        QTest::addRow("own store") << QString() << true << u"本地门店无法删除!"_s;
        // A reference is reported even for the own store, so the reference check decides before
        // the own-store refusal.
        QTest::addRow("own store with journal") << u"journal"_s << true << linked;
        QTest::addRow("employee") << u"employee"_s << false << linked;
        QTest::addRow("stock") << u"stock"_s << false << linked;
        QTest::addRow("movement") << u"movement"_s << false << linked;
    }
    void aReferencedStoreIsNotDeleted()
    {
        QFETCH(QString, reference);
        QFETCH(bool, own);
        QFETCH(QString, refusal);
        test::OperatorFixture f;
        const qint64 userid = f.service.userid;
        const qint64 did = own ? f.service.did : addStoreRow(f, u"分店"_s);
        const db::Connection::Values base { { "userid", userid }, { "did", did } };
        // Prepends the userid and did columns to each reference row.
        auto with = [&](db::Connection::Values extra) {
            extra.insert(extra.begin(), base.begin(), base.end());
            return extra;
        };
        if (reference == u"journal"_s)
            f.conn.Insert(u"hy_caiwumx"_s, with({ { "bianhao", u"CZ1"_s }, { "lei", u"充值"_s } }));
        else if (reference == u"employee"_s)
            f.conn.Insert(u"hy_yuangong"_s,
                          with({ { "bianhao", u"0002"_s },
                                 { "ming", u"店员"_s },
                                 { "jibie", u"一般用户"_s } }));
        else if (reference == u"stock"_s)
            f.conn.Insert(u"hy_ckkucun"_s, with({ { "spid", 1 } }));
        else if (reference == u"movement"_s)
            f.conn.Insert(u"hy_kucunmx"_s,
                          with({ { "bianhao", u"JH1"_s }, { "lei", u"进货"_s }, { "spid", 1 } }));
        // Another account's references say nothing about this store.
        f.conn.Insert(
            u"hy_yuangong"_s,
            { { "userid", userid + 1000 }, { "bianhao", u"X"_s }, { "did", did + 1000 } });

        // The fourth argument is the session's own store; an empty refusal means the delete went
        // through.
        QCOMPARE(accounts::deleteStore(f.conn, userid, did, f.service.did), refusal);
        // The store survives exactly when a refusal came back.
        QCOMPARE(accounts::findStore(f.conn, userid, did).has_value(), !refusal.isEmpty());
        // A delete leaves only the fixture store; a refusal leaves one store when it was the own
        // store, and two when it was the branch.
        QCOMPARE(accounts::listStores(f.conn, userid).size(),
                 refusal.isEmpty() ? 1 : (own ? 1 : 2));
    }
};

QTEST_MAIN(TestStores)
#include "tst_stores.moc"
