// The template dialog and list as the operator drives them: the dialogs' rights, its counter and
// greeting header, the sensitive words under content control, the add that stays open while the
// list shows each template, the edit of a system template and its test send, the picker's add,
// and the list's delete, export and command.

#include "tests/accounts/operatorfixture.h"

#include "sms/engine/registration.h"
#include "sms/windows/registration.h"
#include "sms/windows/dxmobandlg.h"
#include "sms/windows/dxmobanview.h"
#include "sms/windows/tongxunludlg.h"

#include "foundation/db/adoconn.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/xuanzedlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// Logs in as administrator and sets the account up for template work: its SMS switches are set on
// the yonghu row, its stock is set, and the sensitive-word table is reduced to one word.
struct Fixture : test::OperatorFixture
{
    // By default the stock is 10 and content control is off. The tests pass 0 or 1 as the stock to
    // reach or avoid the stock refusal, and true to turn content control on.
    Fixture(int stock = 10, bool controlled = false)
    {
        logIn(Administrator);
        // The account's dxzt and dxgl live in the yonghu database, so they are written through
        // their own connection; dxgl is 1 only when content control is wanted.
        db::CAdoConnYonghu yonghu;
        yonghu.ExecuteSql(db::Sql("update yonghu set dxzt=1,dxgl=? where yhid=?",
                                  { controlled ? 1 : 0, userid }));
        sms.ExecuteSql(db::Sql("update cangku set shu=? where yhid=?", { stock, userid }));
        // The delete has no account filter, so every account sees the same list. Emptying it first
        // leaves exactly one sensitive word, whatever earlier tests stored.
        sms.ExecuteSql(db::Sql("delete from mingan"));
        sms.Insert(u"mingan"_s, { { "zi", u"违禁"_s } });
    }

    // Gives the lowest mbid among this account's system templates (xt=1), so repeated calls within
    // a test return the same template.
    qint64 systemTemplate()
    {
        return conn
            .GetRecordset(db::Sql("select mbid from hy_dxmoban where xt=1 and userid=?"
                                  " order by mbid",
                                  { userid }))
            .integer(u"mbid");
    }
    // Inserts an own template (xt=0) and returns the id that Insert hands back, which the tests
    // use to find its grid row.
    qint64 ownTemplate(const QString &name, const QString &text)
    {
        return conn.Insert(
            u"hy_dxmoban"_s,
            { { "userid", userid }, { "ming", name }, { "neirong", text }, { "xt", 0 } });
    }
    QString text(qint64 mbid)
    {
        return conn.GetRecordset(db::Sql("select neirong from hy_dxmoban where mbid=?", { mbid }))
            .text(u"neirong");
    }
    // Reads this account's queue in fslbid order, so rows appear in the order they were queued.
    // Each row is joined as number|text, so a comparison checks both the number and the
    // substituted content.
    QStringList queued()
    {
        QStringList rows;
        db::Recordset rs = sms.GetRecordset(
            db::Sql("select hao,neirong from fslb where yhid=? order by fslbid", { userid }));
        for (; !rs.atEnd(); rs.next())
            rows << rs.text(u"hao") + u'|' + rs.text(u"neirong");
        return rows;
    }

    // The template dialog filled and saved; it then ends as it decides, or is cancelled.
    void scriptTemplate(const QString &name, const QString &content, bool thenCancel = false)
    {
        // The script runs when the next template dialog opens modally. The name is set only if its
        // field is enabled, because an edited system template keeps its name. With thenCancel the
        // dialog ends Rejected even after OnOK has saved.
        seams.scriptDialog([=](QDialog *d) {
            auto *dlg = qobject_cast<CDxmobanDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            if (dlg->m_edtMing->isEnabled())
                dlg->m_edtMing->setText(name);
            dlg->m_edtNeirong->setPlainText(content);
            dlg->OnOK();
            return thenCancel ? int(QDialog::Rejected) : dlg->result();
        });
    }

    // The number dialog of a test send, answered with the number.
    void scriptNumber(const QString &hao)
    {
        // Answers the number dialog of a test send. It returns the dialog's own result after OnOK,
        // so a number the dialog refuses ends Rejected.
        seams.scriptDialog([=](QDialog *d) {
            auto *dlg = qobject_cast<CTongxunluDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            dlg->m_edtHao->setText(hao);
            dlg->OnOK();
            return dlg->result();
        });
    }

    // Connection to the duanxin database; its stock, sensitive words and queue are named there
    // without a schema prefix.
    db::CAdoConnDuanxin sms;
};

// Collects one grid column's text for every row. The tests read column 1 for the template id, 2
// for the name, 3 for the content and 4 for the 是/否 system flag.
QStringList column(const CDxmobanView &view, int col)
{
    QStringList texts;
    for (int row = 0; row < view.m_grid->rowCount(); ++row)
        texts << view.m_grid->text(row, col);
    return texts;
}

} // namespace

class TestDxmoban : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    // Registration puts the menu commands in place, so findCommand can reach the template list.
    void initTestCase() { sms::registerWindows(test::OperatorFixture::session()); }
    void init() { test::skipRowWithoutServer(); }

    // Both dialogs of this step take their right as they open, the lists none.
    void dialogsTakeTheirRight_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("quan");
        QTest::addColumn<bool>("allowed");
        const QString ordinary = test::OperatorFixture::Ordinary;
        // Each right gets three rows. An ordinary operator with quan 0 is refused, and one with
        // quan 1 is allowed. An administrator is allowed even with quan 0, so the right's value
        // does not apply to that level.
        for (const QString &right : { sms::RightTemplates, sms::RightContacts }) {
            QTest::addRow("%s, ordinary, refused", qPrintable(right))
                << right << ordinary << 0 << false;
            QTest::addRow("%s, ordinary, granted", qPrintable(right))
                << right << ordinary << 1 << true;
            QTest::addRow("%s, administrator", qPrintable(right))
                << right << test::OperatorFixture::Administrator << 0 << true;
        }
    }
    void dialogsTakeTheirRight()
    {
        QFETCH(QString, right);
        QFETCH(QString, level);
        QFETCH(int, quan);
        QFETCH(bool, allowed);
        Fixture f;
        f.logIn(level);
        f.setRight(right, quan);
        // Both dialogs are held through the ui::Dialog base, so one initialise check covers
        // either.
        std::unique_ptr<ui::Dialog> dlg;
        if (right == sms::RightTemplates)
            dlg = std::make_unique<CDxmobanDlg>(f.session());
        else
            dlg = std::make_unique<CTongxunluDlg>(f.session());
        // A refused dialog fails initialise and shows only the refusal text; an allowed one shows
        // nothing.
        QCOMPARE(dlg->initialise(), allowed);
        QCOMPARE(f.seams.texts(),
                 allowed ? QStringList() : QStringList { u"对不起您没有此权限!"_s });
    }

    void counterAndGreeting()
    {
        Fixture f;
        const qint64 mbid = f.ownTemplate(u"A"_s, u"尊敬的{客户}:您好"_s);
        CDxmobanDlg dlg(f.session());
        dlg.m_strMode = CDxmobanDlg::ModeEdit;
        dlg.m_mbid = mbid;
        QVERIFY(dlg.initialise());
        // The stored text is no edit of the operator's: no count yet.
        QCOMPARE(dlg.m_stcCount->text(), QString());
        // Only text set after initialise updates the counter. The braces are counted as typed: 尊敬的
        // 3, {客户} 4, the colon 1, 您好 2, ab 2, for 12.
        dlg.m_edtNeirong->setPlainText(u"尊敬的{客户}:您好ab"_s);
        QCOMPARE(dlg.m_stcCount->text(), u"总共字符数：12 "_s);
        // Checking the title box puts the greeting in front of the text that already starts with
        // one. Unchecking strips both leading greetings, leaving 您好ab, which counts as 4.
        dlg.m_chkTitle->click();
        QCOMPARE(dlg.m_edtNeirong->toPlainText(), u"尊敬的{客户}:尊敬的{客户}:您好ab"_s);
        dlg.m_chkTitle->click();
        QCOMPARE(dlg.m_edtNeirong->toPlainText(), u"您好ab"_s);
        QCOMPARE(dlg.m_stcCount->text(), u"总共字符数：4 "_s);
    }

    void sensitiveWordsUnderContentControl_data()
    {
        QTest::addColumn<bool>("controlled");
        QTest::newRow("controlled") << true;
        QTest::newRow("free") << false;
    }
    void sensitiveWordsUnderContentControl()
    {
        QFETCH(bool, controlled);
        // Stock 10 with the controlled flag from the row.
        Fixture f(10, controlled);
        CDxmobanDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        // The sensitive-words button is visible only under content control.
        QCOMPARE(dlg.m_btnMingan->isVisibleTo(&dlg), controlled);
        dlg.m_edtMing->setText(u"A"_s);
        dlg.m_edtNeirong->setPlainText(u"这是违禁品"_s);
        // The answer is queued before OnOK. When the save goes through, No answers the test-send
        // question, so no number dialog is scripted.
        f.seams.answer(platform::IdNo);
        dlg.OnOK();
        // The template is looked up by name alone. No account filter is needed, since only this
        // test creates one named A.
        const bool saved
            = !f.conn.GetRecordset(db::Sql("select mbid from hy_dxmoban where ming='A'")).isEmpty();
        QCOMPARE(saved, !controlled);
        QCOMPARE(f.seams.texts().value(0),
                 controlled ? u"对不起,您的短信包含有敏感字,因此不能发送!"_s
                            : u"模板添加成功,是否要发送测试短信?"_s);
    }

    void aStoredTooLongTextIsNotSavedUnchanged()
    {
        Fixture f;
        // 71 characters are stored directly, past the dialog's checks. Editing only the name must
        // still be refused on length.
        const qint64 mbid = f.ownTemplate(u"A"_s, QString(71, u'a'));
        CDxmobanDlg dlg(f.session());
        dlg.m_strMode = CDxmobanDlg::ModeEdit;
        dlg.m_mbid = mbid;
        QVERIFY(dlg.initialise());
        dlg.m_edtMing->setText(u"B"_s);
        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { u"对不起,发送字数超过限制!"_s });
        // The refusal leaves the dialog open (Rejected) and the stored content untouched.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(f.text(mbid), QString(71, u'a'));
    }

    void addStaysOpenAndTheListShowsEach()
    {
        Fixture f;
        // Removing the account's signature rows lets the test see that opening the list creates
        // one again.
        f.conn.ExecuteSql(db::Sql("delete from hy_dxqianming where userid=?", { f.userid }));
        test::TestWorkspace w;
        ui::findCommand(u"短信模板"_s).run(w);
        QCOMPARE(w.views.size(), 1u);
        auto *view = qobject_cast<CDxmobanView *>(w.views[0].get());
        QVERIFY(view);
        // The opening made the signature the account lacked.
        QVERIFY(!f.conn
                     .GetRecordset(
                         db::Sql("select qmid from hy_dxqianming where userid=?", { f.userid }))
                     .isEmpty());
        // Rows present before the adds are taken as the system ones; the new own templates must
        // follow them in the order added.
        const int systemRows = view->m_grid->rowCount();
        QVERIFY(column(*view, 4).contains(u"是"_s));

        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CDxmobanDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            // One modal run saves two templates. The apostrophe and the emoji check that quoting
            // and characters outside the basic plane survive the round trip. The script returns
            // early on the first check that fails, so the column comparisons below report it.
            for (const QString &name : { u"O'Neil 周年"_s, u"第二"_s }) {
                dlg->m_edtMing->setText(name);
                dlg->m_edtNeirong->setPlainText(u"{客户} 😀 it's"_s);
                f.seams.answer(platform::IdNo);
                dlg->OnOK();
                // Emptied for the next one, and already listed behind the dialog.
                if (!dlg->m_edtMing->text().isEmpty()
                    || !dlg->m_edtNeirong->toPlainText().isEmpty())
                    return int(QDialog::Accepted);
                if (!column(*view, 2).contains(name))
                    return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        view->OnAdd();
        // A single dialog run for both templates shows that the add dialog stayed open instead of
        // being reopened.
        QCOMPARE(f.seams.dialogsRun.size(), 1);
        QCOMPARE(column(*view, 2).mid(systemRows), (QStringList { u"O'Neil 周年"_s, u"第二"_s }));
        QCOMPARE(column(*view, 3).mid(systemRows),
                 (QStringList { u"{客户} 😀 it's"_s, u"{客户} 😀 it's"_s }));
        QCOMPARE(column(*view, 4).mid(systemRows), (QStringList { u"否"_s, u"否"_s }));
    }

    // The system template's name stays; its test shows the amounts as "100" and the time.
    void systemTemplateEditAndTest_data()
    {
        QTest::addColumn<int>("stock");
        QTest::addColumn<QString>("refusal");
        // With stock 0 the Yes to the test send meets the stock refusal and nothing is queued;
        // with stock 1 one test message is queued.
        QTest::newRow("stock 0") << 0 << u"对不起,您仓库中已没有足够的短信可供发送!"_s;
        QTest::newRow("stock 1") << 1 << QString();
    }
    void systemTemplateEditAndTest()
    {
        QFETCH(int, stock);
        QFETCH(QString, refusal);
        Fixture f(stock);
        // The fixed clock makes the {时间} substitution predictable.
        f.seams.fixClock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        const qint64 mbid = f.systemTemplate();
        CDxmobanView view(f.session());
        QVERIFY(view.OnInitialUpdate());
        // Selects the system template's row by finding its id in column 1.
        view.m_grid->setCurrentRow(column(view, 1).indexOf(QString::number(mbid)));

        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CDxmobanDlg *>(d);
            // Rejecting when the name field is enabled checks that a system template's name cannot
            // be changed.
            if (!dlg || !dlg->initialise() || dlg->m_edtMing->isEnabled())
                return int(QDialog::Rejected);
            dlg->m_edtNeirong->setPlainText(u"{客户}{时间}{现金}{门店}"_s);
            dlg->OnOK();
            return dlg->result();
        });
        // Yes to the test-send question, then the number dialog is answered.
        f.seams.answer(platform::IdYes);
        f.scriptNumber(u"13800000000"_s);
        view.OnEdit();

        QCOMPARE(f.text(mbid), u"{客户}{时间}{现金}{门店}"_s);
        QStringList expected { u"模板修改成功,是否要发送测试短信?"_s };
        if (!refusal.isEmpty())
            expected << refusal;
        QCOMPARE(f.seams.texts(), expected);
        // In the queued text {客户} becomes 客户, {时间} becomes the fixed clock time and {现金} becomes
        // 100, while {门店} is left as written.
        QCOMPARE(f.queued(),
                 refusal.isEmpty()
                     ? QStringList { u"13800000000|客户2026-03-04 05:06:07100{门店}"_s }
                     : QStringList());
    }

    void pickerAddsOneAndCloses()
    {
        Fixture f;
        CXuanzeDlg picker(f.session());
        // A picker in template mode with sub-mode dlg; its OnAdd opens the template dialog
        // scripted below.
        picker.m_strMode = u"选择模板"_s;
        picker.m_strSubMode = u"dlg"_s;
        picker.m_arrFields = { u"选择类别查找"_s };
        picker.m_nFields = 1;
        QVERIFY(picker.initialise());
        f.scriptTemplate(u"新模板"_s, u"内容"_s);
        picker.OnAdd();
        // No test is offered, and the picker lists the newest first.
        QVERIFY(f.seams.messages.isEmpty());
        QCOMPARE(picker.m_grid->text(0, 2), u"新模板"_s);
    }

    void deleteKeepsSystemTemplatesAndAsksForOwn_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("system");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("deleted");
        const QString ordinary = test::OperatorFixture::Ordinary;
        const QString admin = test::OperatorFixture::Administrator;
        // Refused before the question, which it would answer for nothing.
        QTest::newRow("system") << admin << true << int(platform::IdYes)
                                << QStringList { u"系统模板无法删除!"_s } << false;
        QTest::newRow("own, no") << admin << false << int(platform::IdNo) << QStringList { u"?"_s }
                                 << false;
        QTest::newRow("own, yes") << admin << false << int(platform::IdYes)
                                  << QStringList { u"?"_s } << true;
        QTest::newRow("without the right") << ordinary << false << int(platform::IdYes)
                                           << QStringList { u"对不起您没有此权限!"_s } << false;
    }
    void deleteKeepsSystemTemplatesAndAsksForOwn()
    {
        QFETCH(QString, level);
        QFETCH(bool, system);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, deleted);
        Fixture f;
        f.logIn(level);
        // quan 0 refuses the ordinary operator and does not affect the administrator.
        f.setRight(sms::RightTemplates, 0);
        const qint64 mbid = system ? f.systemTemplate() : f.ownTemplate(u"自己的"_s, u"x"_s);
        CDxmobanView view(f.session());
        QVERIFY(view.OnInitialUpdate());
        const int row = column(view, 1).indexOf(QString::number(mbid));
        view.m_grid->setCurrentRow(row);
        // The "?" placeholder is replaced by the confirmation text, built from the row's name as
        // the view shows it.
        if (messages.value(0) == u"?"_s)
            messages[0] = u"确定要删除模板:"_s + view.m_grid->text(row, 2) + u"?"_s;
        f.seams.answer(answer);
        view.OnDelete();
        QCOMPARE(f.seams.texts(), messages);
        // Both the grid and the database must agree on whether the template is gone.
        QCOMPARE(column(view, 1).contains(QString::number(mbid)), !deleted);
        QCOMPARE(f.conn.GetRecordset(db::Sql("select mbid from hy_dxmoban where mbid=?", { mbid }))
                     .isEmpty(),
                 deleted);
    }

    void exportsInOneSecondKeepApart()
    {
        Fixture f;
        f.seams.fixClock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        CDxmobanView view(f.session());
        QVERIFY(view.OnInitialUpdate());
        // Both exports fall in the same fixed second, yet they must produce two different existing
        // files. The first takes the clock's timestamp as its name inside the 导出短信模板信息 folder.
        const QString first = view.exportExcel();
        const QString second = view.exportExcel();
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QVERIFY(first != second);
        QVERIFY(QFileInfo::exists(first) && QFileInfo::exists(second));
        QCOMPARE(QFileInfo(first).dir().dirName(), u"导出短信模板信息"_s);
        QCOMPARE(QFileInfo(first).fileName(), u"20260304050607.xlsx"_s);
    }
};

QTEST_MAIN(TestDxmoban)
#include "tst_dxmoban.moc"
