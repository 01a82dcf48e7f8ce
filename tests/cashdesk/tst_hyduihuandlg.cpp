// The points redemption dialog without a screen, on both back ends: a series of redemptions
// that keeps the gift and the points for the next member, the refusals that leave the dialog as
// it was, 清空 that asks first, the verification gate, and texts with quotes or beyond a field.

#include "deskfixture.h"
#include "tests/support/widgets.h"

#include "accounts/windows/fuzhudlg.h"
#include "accounts/windows/yzmdlg.h"
#include "cashdesk/engine/redemption.h"
#include "cashdesk/windows/hyduihuandlg.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/guard.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>

using namespace tavelro;

using test::comboTexts;

namespace {

const QString Done = u"积分兑换完成!"_s;

// Two cards holding 100 and 50 points, and two gifts on the list.
struct Desk : test::DeskFixture
{
    Desk()
    {
        logIn(Administrator);
        lid = addCardType(u"积分卡"_s);
        hyid = Shop::addMember(lid, u"K001"_s, { { "ming", u"王小明"_s },
                                           { "dianhua", u"13800000001"_s },
                                           { "jifen", QVariant::fromValue(test::dec("100")) } });
        second = Shop::addMember(lid, u"K002"_s, { { "ming", u"李四"_s },
                                             { "jifen", QVariant::fromValue(test::dec("50")) } });
        for (const QString &gift : { u"毛巾"_s, u"水杯"_s })
            conn.Insert(u"hy_hyduihuan"_s, { { "userid", service.userid }, { "wupin", gift } });
    }

    QString points(qint64 member)
    {
        return conn.GetRecordset(db::Sql("select jifen from hy_hy where hyid=?", { member }))
            .decimal(u"jifen")
            .toPlainText();
    }
    qint64 redemptions() { return Shop::count("hy_hyjifencl"); }
    QStringList gifts()
    {
        QStringList names;
        for (const cashdesk::Gift &g : cashdesk::listGifts(conn, service.userid))
            names << g.wupin;
        return names;
    }

    qint64 lid = 0;
    qint64 hyid = 0;
    qint64 second = 0;
};

void lookUp(CHyduihuanDlg &dlg, const QString &card)
{
    dlg.m_edtKahao->setText(card);
    QTest::keyClick(dlg.m_edtKahao, Qt::Key_Return);
}

void type(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Chinese text reaches a field as an input method commits it.
void commit(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
}

QStringList pointFields(const CHyduihuanDlg &dlg)
{
    return { dlg.m_edtJifen1->text(), dlg.m_edtJifen2->text(), dlg.m_edtJifen3->text() };
}

} // namespace

class TestHyduihuanDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Points typed before the member count from the member's points once it is found; OK
    // redeems, stays open, and leaves the gift and the points for the next card, whose points
    // left show at once.
    void aSeriesOfRedemptions()
    {
        Desk f;
        CHyduihuanDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.m_cboWupin->count(), 2);
        QCOMPARE(dlg.m_cboWupin->currentText(), u"毛巾"_s);
        QCOMPARE(pointFields(dlg), (QStringList { u"0"_s, u"0"_s, u"0"_s }));

        type(dlg.m_edtJifen2, u"30"_s);
        lookUp(dlg, u"K001"_s);
        QCOMPARE(dlg.m_stcMing->text(), u"王小明"_s);
        QCOMPARE(dlg.m_stcJifen->text(), u"100"_s);
        QCOMPARE(pointFields(dlg), (QStringList { u"100"_s, u"30"_s, u"70"_s }));
        type(dlg.m_edtJifen2, u"40"_s);
        QCOMPARE(dlg.m_edtJifen3->text(), u"60"_s);
        dlg.m_cboWupin->setCurrentIndex(1);
        dlg.m_edtBeizhu->setText(u"柜台"_s);

        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { Done });
        QCOMPARE(f.points(f.hyid), u"60"_s);
        const db::Recordset row = f.conn.GetRecordset(db::Sql(
            "select a.jifen1,a.jifen2,a.jifen3,a.beizhu,b.wupin from hy_hyjifencl a"
            " join hy_hyduihuan b on b.hydhid=a.hydhid"));
        QCOMPARE(row.size(), 1);
        QCOMPARE((QStringList { row.decimal(u"jifen1").toPlainText(),
                                row.decimal(u"jifen2").toPlainText(),
                                row.decimal(u"jifen3").toPlainText(), row.text(u"beizhu"),
                                row.text(u"wupin") }),
                 (QStringList { u"100"_s, u"40"_s, u"60"_s, u"柜台"_s, u"水杯"_s }));
        QCOMPARE(dlg.result(), int(QDialog::Rejected)); // still open
        QVERIFY(dlg.m_edtKahao->text().isEmpty());
        QVERIFY(dlg.m_stcMing->text().isEmpty());
        QVERIFY(dlg.m_stcJifen->text().isEmpty());
        QVERIFY(dlg.m_edtBeizhu->text().isEmpty());
        QCOMPARE(dlg.m_cboWupin->currentText(), u"水杯"_s);
        QCOMPARE(pointFields(dlg), (QStringList { u"0"_s, u"40"_s, u"0"_s }));

        lookUp(dlg, u"K002"_s);
        QCOMPARE(pointFields(dlg), (QStringList { u"50"_s, u"40"_s, u"10"_s }));
        dlg.OnOK();
        QCOMPARE(f.points(f.second), u"10"_s);
        QCOMPARE(f.redemptions(), 2);
    }

    // The gift kept from the last card is selected as its box takes the focus, by a click or
    // as a refusal points at it, so a name typed then replaces it instead of joining it.
    void theKeptGiftGivesWayToWhatIsTyped_data()
    {
        QTest::addColumn<bool>("click");
        QTest::newRow("clicked") << true;
        QTest::newRow("focus given") << false;
    }
    void theKeptGiftGivesWayToWhatIsTyped()
    {
        QFETCH(bool, click);
        Desk f;
        CHyduihuanDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QLineEdit *gift = dlg.m_cboWupin->lineEdit();
        QCOMPARE(gift->text(), u"毛巾"_s);
        QCOMPARE(QApplication::focusWidget(), dlg.m_edtKahao);

        if (click)
            QTest::mouseClick(gift, Qt::LeftButton, {}, gift->rect().center());
        else
            dlg.m_cboWupin->setFocus();
        QTRY_COMPARE(gift->selectedText(), u"毛巾"_s);
        QTest::keyClicks(gift, u"Cup"_s);
        QCOMPARE(dlg.m_cboWupin->currentText(), u"Cup"_s);

        lookUp(dlg, u"K001"_s);
        type(dlg.m_edtJifen2, u"10"_s);
        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { Done });
        QCOMPARE(f.gifts(), (QStringList { u"毛巾"_s, u"水杯"_s, u"Cup"_s }));
    }

    // A refusal names its caption, writes nothing (but a new gift once the card is usable) and
    // leaves every field as it was.
    void refusalsLeaveTheDialog_data()
    {
        QTest::addColumn<QString>("card"); // empty: no member looked up
        QTest::addColumn<QString>("gift");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("gifts");
        const QStringList listed { u"毛巾"_s, u"水杯"_s };
        QTest::newRow("no member") << QString() << u"新礼"_s << u"10"_s << u"提示信息"_s
                                   << members::kNoMember << listed;
        QTest::newRow("no gift") << u"K001"_s << QString() << u"10"_s << u"提示信息"_s
                                 << cashdesk::kRedeemNoGift << listed;
        QTest::newRow("no points") << u"K001"_s << u"新礼"_s << QString() << u"提示信息"_s
                                   << cashdesk::kRedeemZero << listed;
        QTest::newRow("more than held") << u"K001"_s << u"新礼"_s << u"101"_s << u"报错信息"_s
                                        << cashdesk::kRedeemTooMany
                                        << (listed + QStringList { u"新礼"_s });
    }
    void refusalsLeaveTheDialog()
    {
        QFETCH(QString, card);
        QFETCH(QString, gift);
        QFETCH(QString, points);
        QFETCH(QString, caption);
        QFETCH(QString, refusal);
        QFETCH(QStringList, gifts);
        Desk f;
        CHyduihuanDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        if (!card.isEmpty())
            lookUp(dlg, card);
        dlg.m_cboWupin->setEditText(gift);
        type(dlg.m_edtJifen2, points);
        const QStringList shown = pointFields(dlg);

        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { refusal });
        QCOMPARE(f.seams.messages.first().caption, caption);
        QCOMPARE(f.points(f.hyid), u"100"_s);
        QCOMPARE(f.redemptions(), 0);
        QCOMPARE(f.gifts(), gifts);
        QCOMPARE(pointFields(dlg), shown);
        QCOMPARE(dlg.m_edtKahao->text(), card);
        QCOMPARE(dlg.m_cboWupin->currentText(), gift);
        // A gift named at OK joins the list at once, refused or not.
        QCOMPARE(comboTexts(dlg.m_cboWupin), gifts);
    }

    // Points reach the field as an input method commits them: a text that is no whole number is
    // refused whole at the field, which tells what it takes, and the field stays empty, which OK
    // refuses as 0 points; only a figure is redeemed.
    void thePointsTakeOnlyAFigure_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("told"); // the field told what it takes
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("left");
        for (const QString &text : { u"５"_s, u"NaN"_s, u"-"_s, u"1e5"_s })
            QTest::addRow("\"%s\"", qPrintable(text))
                << text << true << cashdesk::kRedeemZero << u"100"_s;
        QTest::newRow("empty") << QString() << false << cashdesk::kRedeemZero << u"100"_s;
        QTest::newRow("5") << u"5"_s << false << Done << u"95"_s;
    }
    void thePointsTakeOnlyAFigure()
    {
        QFETCH(QString, text);
        QFETCH(bool, told);
        QFETCH(QString, message);
        QFETCH(QString, left);
        Desk f;
        CHyduihuanDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        lookUp(dlg, u"K001"_s);
        dlg.m_cboWupin->setEditText(u"毛巾"_s);
        commit(dlg.m_edtJifen2, text);
        QCOMPARE(dlg.m_edtJifen2->shownTip().isEmpty(), !told);

        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { message });
        QCOMPARE(f.points(f.hyid), left);
        QCOMPARE(f.redemptions(), message == Done ? 1 : 0);
    }

    // 清空 asks first; agreed, it empties the account's list and the combo.
    void clearingTheGiftsAsksFirst_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void clearingTheGiftsAsksFirst()
    {
        QFETCH(bool, agree);
        Desk f;
        CHyduihuanDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        f.seams.answer(agree ? platform::IdYes : platform::IdNo);
        dlg.OnClearGifts();
        QCOMPARE(f.seams.messages.first().caption, u"询问信息"_s);
        QCOMPARE(f.seams.texts().mid(1),
                 agree ? QStringList { cashdesk::kGiftsCleared } : QStringList {});
        QCOMPARE(f.gifts().isEmpty(), agree);
        QCOMPARE(dlg.m_cboWupin->count(), agree ? 0 : 2);
        QCOMPARE(dlg.m_cboWupin->currentText(), agree ? QString() : u"毛巾"_s);
    }

    // With 验证会员 on the member's phone gets a code first; a cancelled code posts nothing, and
    // without messages to send the redemption goes on unverified. 配置 opens the group's options,
    // and what it switched holds at once.
    void theVerificationGate_data()
    {
        QTest::addColumn<int>("dxzt");
        QTest::addColumn<int>("codeDialog"); // -1: none runs
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("posted");
        QTest::newRow("verified") << 1 << int(QDialog::Accepted) << QStringList { Done } << true;
        QTest::newRow("code cancelled") << 1 << int(QDialog::Rejected) << QStringList {} << false;
        QTest::newRow("SMS switched off")
            << 0 << -1 << QStringList { members::kSmsSwitchedOff, Done } << true;
    }
    void theVerificationGate()
    {
        QFETCH(int, dxzt);
        QFETCH(int, codeDialog);
        QFETCH(QStringList, messages);
        QFETCH(bool, posted);
        Desk f;
        f.conn.ExecuteSql(
            db::Sql("update yonghu.yonghu set dxzt=? where yhid=?", { dxzt, f.service.userid }));
        CHyduihuanDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        QString group;
        f.seams.scriptDialog([&](QDialog *d) {
            group = qobject_cast<CFuzhuDlg *>(d)->m_strLei;
            f.setOption(u"duihuan"_s, u"验证会员"_s, true);
            return int(QDialog::Rejected);
        });
        dlg.OnOptions();
        QCOMPARE(group, u"duihuan"_s);
        QString phone;
        if (codeDialog >= 0)
            f.seams.scriptDialog([&](QDialog *d) {
                auto *code = qobject_cast<CYzmDlg *>(d);
                phone = code ? code->m_strDianhua : QString();
                return codeDialog;
            });
        lookUp(dlg, u"K001"_s);
        type(dlg.m_edtJifen2, u"10"_s);

        dlg.OnOK();
        QCOMPARE(f.seams.texts(), messages);
        if (codeDialog >= 0)
            QCOMPARE(phone, u"13800000001"_s);
        QCOMPARE(f.redemptions(), posted ? 1 : 0);
        QCOMPARE(f.points(f.hyid), posted ? u"90"_s : u"100"_s);
    }

    // Quotes go in as typed; the gift and the remark take no more than a short field holds.
    void quotesAndLongTexts()
    {
        Desk f;
        CHyduihuanDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        lookUp(dlg, u"K001"_s);
        const QString quoted = u"他说\"好\"的'礼'"_s;
        commit(dlg.m_cboWupin->lineEdit(), quoted + QString(40, u'礼'));
        commit(dlg.m_edtBeizhu, quoted + QString(40, u'注'));
        type(dlg.m_edtJifen2, u"1"_s);
        // Four quotes and five Chinese characters take 14 bytes; 23 more characters fill 60.
        const QString gift = quoted + QString(23, u'礼');
        QCOMPARE(dlg.m_cboWupin->currentText(), gift);
        QCOMPARE(dlg.m_edtBeizhu->text(), quoted + QString(23, u'注'));

        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { Done });
        const db::Recordset row = f.conn.GetRecordset(
            db::Sql("select a.beizhu,b.wupin from hy_hyjifencl a"
                    " join hy_hyduihuan b on b.hydhid=a.hydhid"));
        QCOMPARE(row.text(u"wupin"), gift);
        QCOMPARE(row.text(u"beizhu"), quoted + QString(23, u'注'));
    }
};

QTEST_MAIN(TestHyduihuanDlg)
#include "tst_hyduihuandlg.moc"
