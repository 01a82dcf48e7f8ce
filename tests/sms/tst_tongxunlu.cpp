// The address book as the operator drives it: the add that stays open with the name kept while
// the list shows each contact, the edit, the test number of mode "send", the picker's add, and
// the list's search, delete and command.

#include "tests/accounts/operatorfixture.h"
#include "tests/support/listwindows.h"

#include "sms/engine/contacts.h"
#include "sms/engine/registration.h"
#include "sms/windows/registration.h"
#include "sms/windows/tongxunludlg.h"
#include "sms/windows/tongxunluview.h"

#include "foundation/ui/commands.h"
#include "foundation/ui/xuanzedlg.h"

#include <QLineEdit>
#include <QPushButton>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

struct Fixture : test::OperatorFixture
{
    // Every test here starts as the administrator. searchDeleteAndShowAll switches to the ordinary
    // operator on purpose.
    Fixture() { logIn(Administrator); }

    // Adds a contact straight through the engine, bypassing any window, and returns its hmid.
    qint64 contact(const QString &name, const QString &hao)
    {
        return sms::addContact(conn, userid, { name, hao }).hmid;
    }
};

} // namespace

class TestTongxunlu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    // The windows are registered once for the shared session so that findCommand can open the
    // address book.
    void initTestCase() { sms::registerWindows(test::OperatorFixture::session()); }
    void init() { test::skipRowWithoutServer(); }

    void addStaysOpenWithTheNameKept()
    {
        Fixture f;
        test::TestWorkspace w;
        ui::findCommand(u"通讯录"_s).run(w);
        auto *view = qobject_cast<CTongxunluView *>(w.views.at(0).get());
        QVERIFY(view);
        QCOMPARE(view->m_btnEdit->text(), u"修改"_s);

        // Four numbers are tried in one dialog: valid, ten digits, a repeat of the first, and new.
        // The script returns Rejected only if the name stays selected and the number field is
        // cleared after each try. Either way the two saved contacts must already be in the list.
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CTongxunluDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            dlg->m_edtMing->setText(u"张三"_s);
            for (const QString &hao :
                 { u"13900000001"_s, u"1390000000"_s, u"13900000001"_s, u"13900000002"_s }) {
                dlg->m_edtHao->setText(hao);
                dlg->OnOK();
            }
            return dlg->m_edtMing->text() == u"张三"_s && dlg->m_edtMing->hasSelectedText()
                    && dlg->m_edtHao->text().isEmpty()
                ? int(QDialog::Rejected)
                : int(QDialog::Accepted);
        });
        view->OnAdd();
        // Only the bad number and the repeat produce messages; successful saves show nothing.
        QCOMPARE(f.seams.texts(), (QStringList { u"号码不合规范!"_s, u"该号码已存在!"_s }));
        QCOMPARE(test::gridColumn(*view->m_grid, 3),
                 (QStringList { u"13900000001"_s, u"13900000002"_s }));
    }

    void editKeepsEachNumberOnce()
    {
        Fixture f;
        f.contact(u"甲"_s, u"13900000001"_s);
        const qint64 second = f.contact(u"乙"_s, u"13900000002"_s);
        CTongxunluView view(f.session());
        QVERIFY(view.OnInitialUpdate());
        // Row 1 is 乙, which the script confirms by its number before editing.
        view.m_grid->setCurrentRow(1);
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CTongxunluDlg *>(d);
            // The first OK reuses 甲's number and is refused while the dialog stays open. The
            // second OK saves a new name and number.
            if (!dlg || !dlg->initialise() || dlg->m_edtHao->text() != u"13900000002"_s)
                return int(QDialog::Rejected);
            dlg->m_edtHao->setText(u"13900000001"_s);
            dlg->OnOK();
            dlg->m_edtMing->setText(u"乙二"_s);
            dlg->m_edtHao->setText(u"13900000003"_s);
            dlg->OnOK();
            return dlg->result();
        });
        view.OnEdit();
        QCOMPARE(f.seams.texts(), QStringList { u"该号码与另一个重复!"_s });
        // The list is refreshed in place and the stored row agrees with it.
        QCOMPARE(test::gridColumn(*view.m_grid, 2), (QStringList { u"甲"_s, u"乙二"_s }));
        QCOMPARE(sms::findContact(f.conn, f.userid, second)->fields.hao, u"13900000003"_s);
    }

    void sendOffersTheTestNumber()
    {
        Fixture f;
        f.contact(u"甲"_s, u"13900000001"_s);
        {
            CTongxunluDlg dlg(f.session());
            dlg.m_strMode = CTongxunluDlg::ModeSend;
            // With no test contact yet, the name is fixed to 测试号码 and cannot be edited, and the
            // number starts empty.
            QVERIFY(dlg.initialise());
            QVERIFY(!dlg.m_edtMing->isEnabled());
            QCOMPARE(dlg.m_edtMing->text(), u"测试号码"_s);
            QCOMPARE(dlg.m_edtHao->text(), QString());
            dlg.m_edtHao->setText(u"13900000001"_s);
            dlg.OnOK();
            // A number already in the address book cannot become the test number.
            QCOMPARE(f.seams.texts(), QStringList { u"该号码已存在,请换一个!"_s });
            dlg.m_edtHao->setText(u"13800000000"_s);
            dlg.OnOK();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        CTongxunluDlg again(f.session());
        again.m_strMode = CTongxunluDlg::ModeSend;
        QVERIFY(again.initialise());
        // A later dialog in send mode starts from the kept test number.
        QCOMPARE(again.m_edtHao->text(), u"13800000000"_s);
        again.m_edtHao->setText(u"13700000000"_s);
        again.OnOK();
        // The caller sends to the number typed; the kept one stays.
        QCOMPARE(again.m_strHao, u"13700000000"_s);
        QCOMPARE(sms::testContact(f.conn, f.userid)->fields.hao, u"13800000000"_s);
    }

    void pickerAddsOneAndCloses()
    {
        Fixture f;
        f.contact(u"甲"_s, u"13900000001"_s);
        CXuanzeDlg picker(f.session());
        picker.m_strMode = u"选择通讯录"_s;
        // One search field is enough for the picker to open in address-book mode.
        picker.m_arrFields = { u"选择类别查找"_s };
        picker.m_nFields = 1;
        QVERIFY(picker.initialise());
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CTongxunluDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            dlg->m_edtMing->setText(u"新人"_s);
            dlg->m_edtHao->setText(u"13900000009"_s);
            dlg->OnOK();
            return dlg->result();
        });
        picker.OnAdd();
        // The new contact is listed above the existing one in column 3, with no extra refresh.
        QCOMPARE(test::gridColumn(*picker.m_grid, 3), (QStringList { u"新人"_s, u"甲"_s }));
    }

    void searchDeleteAndShowAll()
    {
        Fixture f;
        f.contact(u"张三"_s, u"13900000001"_s);
        f.contact(u"李四"_s, u"13900000002"_s);
        const qint64 other = f.service.addAccount(u"shop2"_s, u"13900000000"_s);
        // The other account's 张五 also matches 张, so it shows whether the search stays within this
        // account.
        sms::addContact(f.conn, other, { u"张五"_s, u"13900000003"_s });
        CTongxunluView view(f.session());
        QVERIFY(view.OnInitialUpdate());

        test::scriptSearch(f.seams, u"按照姓名查找"_s, u"张"_s, u"号码查询"_s);
        view.OnSearch();
        QCOMPARE(test::gridColumn(*view.m_grid, 2), QStringList { u"张三"_s });

        // Without the right nothing is asked; with it the question names the contact.
        f.logIn(test::OperatorFixture::Ordinary);
        // With the right cleared, the ordinary operator's delete only shows the no-right message,
        // and no yes/no question is asked.
        f.setRight(sms::RightContacts, 0);
        view.OnDelete();
        f.logIn(test::OperatorFixture::Administrator);
        f.seams.answer(platform::IdYes);
        view.OnDelete();
        QCOMPARE(f.seams.texts(),
                 (QStringList { u"对不起您没有此权限!"_s, u"确定要删除姓名:张三?"_s }));
        // After the confirmed delete, column 1 of row 0 reads empty.
        QCOMPARE(view.m_grid->text(0, 1), QString());

        // Show all reloads the list, and only this account's remaining contact comes back.
        view.OnShowAll();
        QCOMPARE(test::gridColumn(*view.m_grid, 2), QStringList { u"李四"_s });
    }
};

QTEST_MAIN(TestTongxunlu)
#include "tst_tongxunlu.moc"
