// The service page headless under the web engine, against the stand-in service on a free port:
// the account signs in by a POST whose body alone carries its login and digest, the page shows
// the queue and the stock, the right and a database error stop it before any request, and Enter
// leaves it open. Then the page after a queued notice, and the sensitive-words list.

#include "tests/accounts/operatorfixture.h"
#include "tests/members/renewalfixture.h"

#include "foundation/db/adoconn.h"
#include "foundation/platform/paths.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/iconbutton.h"
#include "foundation/util/messagecount.h"
#include "members/windows/hyxukadlg.h"
#include "service/standinservice.h"
#include "sms/engine/registration.h"
#include "sms/windows/dxpingtaidlg.h"
#include "sms/windows/mingandlg.h"
#include "sms/windows/registration.h"
#include "sms/windows/servicepage.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace tavelro;
using namespace Qt::StringLiterals;
using db::Sql;

namespace {

const QString kNoRight = u"对不起您没有此权限!"_s;
const QString kQueued = u"您好,这是排队的短信"_s;

// Every message the program logs while a test runs, the stand-in's included.
QStringList &logged()
{
    static QStringList lines;
    return lines;
}
QtMessageHandler previousHandler = nullptr;
void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    logged().append(text);
    if (previousHandler)
        previousHandler(type, context, text);
}

// The requests the page's browser makes, as the profile sees them leave.
class RequestLog : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        requests.append({ QString::fromLatin1(info.requestMethod()), info.requestUrl() });
    }
    QList<std::pair<QString, QUrl>> requests;
};

// A logged-in workstation with the stand-in service on a free port as the service's address.
struct Workstation
{
    test::OperatorFixture op;
    service::StandInService standIn;
    QString login;
    QString digest;

    Workstation()
    {
        op.logIn(test::OperatorFixture::Administrator);
        QVERIFY(standIn.listen());
        platform::setServiceBaseUrlOverride(
            QUrl(u"http://127.0.0.1:%1"_s.arg(standIn.port())));
        const db::Recordset account = op.conn.GetRecordset(
            Sql("select yonghu,mima from yonghu.yonghu where yhid=?", { op.userid }));
        login = account.text(u"yonghu");
        digest = account.text(u"mima");
        logged().clear();
    }
    ~Workstation() { platform::setServiceBaseUrlOverride(QUrl()); }

    void setStock(int shu)
    {
        op.conn.ExecuteSql(Sql("update duanxin.cangku set shu=? where yhid=?", { shu, op.userid }));
    }
    qint64 stock()
    {
        return op.conn
            .GetRecordset(Sql("select shu from duanxin.cangku where yhid=?", { op.userid }))
            .integer(u"shu");
    }
    db::Recordset queue()
    {
        return op.conn.GetRecordset(Sql("select hao,neirong from duanxin.fslb order by fslbid"));
    }
};

// The text comes back through a callback, which may still arrive after a wait that ran out: it
// writes to shared state, never to this frame.
std::optional<QString> pageText(QWebEngineView *web)
{
    auto text = std::make_shared<std::optional<QString>>();
    web->page()->toPlainText([text](const QString &t) { *text = t; });
    if (!QTest::qWaitFor([&] { return text->has_value(); }, 10000))
        return std::nullopt;
    return *text;
}

} // namespace

class TestDxpingtaiDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(keepMessage);
        sms::registerWindows(test::OperatorFixture::session());
    }

    // The page loads by a POST to its path, its address bare; the stand-in shows the account's
    // queue and stock; no address the browser went to and no log line holds the login or the
    // digest. Enter leaves it open, Escape closes it.
    void pageSignsInByPost()
    {
        Workstation w;
        w.setStock(37);
        w.op.conn.Insert(u"duanxin.fslb"_s,
                         { { "yhid", w.op.userid },
                           { "hao", u"13800000009"_s },
                           { "neirong", kQueued },
                           { "shenhe", 1 } });
        CDxpingtaiDlg dlg(test::OperatorFixture::session());
        RequestLog requests;
        dlg.m_profile->setUrlRequestInterceptor(&requests);
        QVERIFY(dlg.m_profile->isOffTheRecord());
        QSignalSpy loaded(dlg.m_web, &QWebEngineView::loadFinished);
        QVERIFY(dlg.initialise());
        dlg.show();
        QVERIFY(loaded.wait(60000));
        QCOMPARE(loaded.first().first().toBool(), true);

        QVERIFY(!requests.requests.isEmpty());
        const auto [method, url] = requests.requests.first();
        QCOMPARE(method, u"POST"_s);
        QCOMPARE(url.path(), u"/dx/index.asp"_s);
        QVERIFY(!url.hasQuery());
        const std::optional<QString> shown = pageText(dlg.m_web);
        QVERIFY2(shown, "the page handed over no text within 10 s");
        const QString text = *shown;
        QVERIFY2(text.contains(u"短信库存: 37 条"_s), qPrintable(text));
        QVERIFY(text.contains(kQueued) && text.contains(u"13800000009"_s));
        QVERIFY(logged().contains(u"SMS page shown for account %1"_s.arg(w.op.userid)));

        QStringList places = logged();
        places << dlg.m_web->url().toString() << text;
        for (const auto &request : requests.requests)
            places << request.second.toString();
        for (const QString &place : places) {
            QVERIFY2(!place.contains(w.digest, Qt::CaseInsensitive), qPrintable(place));
            QVERIFY2(!place.contains(w.login), qPrintable(place));
        }

        const QRect screen = dlg.screen()->geometry();
        QCOMPARE(dlg.frameGeometry().topLeft(), screen.topLeft());
        QCOMPARE(dlg.size(), screen.size() - QSize(0, 10));
        QTest::keyClick(&dlg, Qt::Key_Return);
        QTest::keyClick(dlg.m_web->focusProxy() ? dlg.m_web->focusProxy() : dlg.m_web,
                        Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        // Escape closes it also while the page has the keyboard.
        QTest::keyClick(dlg.m_web->focusProxy() ? dlg.m_web->focusProxy() : dlg.m_web,
                        Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        dlg.m_profile->setUrlRequestInterceptor(nullptr);
    }

    // The right comes first; a refused operator's dialog makes no request. A database error is
    // shown and stops the page before it loads, and the dialog stays open.
    // As root without the sandbox switched off, the engine would end the program: the page is
    // refused with a message and the engine is never started.
    void rootWithoutSandboxIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("only the root user meets the engine's refusal");
        Workstation w;
        const QByteArray kept = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        CDxpingtaiDlg dlg(test::OperatorFixture::session());
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", kept);
        QVERIFY(!dlg.m_web);
        QVERIFY(!dlg.initialise());
        QCOMPARE(w.op.seams.texts(), QStringList { kRootRefused });
    }

    void refusedBeforeLoading_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("quan");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("loads");
        QTest::newRow("ordinary, granted") << false << 1 << false << true << true;
        QTest::newRow("ordinary, refused") << false << 0 << false << false << false;
        QTest::newRow("ordinary, no row") << false << -1 << false << false << false;
        QTest::newRow("database error") << true << -1 << true << true << false;
    }
    void refusedBeforeLoading()
    {
        QFETCH(bool, admin);
        QFETCH(int, quan);
        QFETCH(bool, broken);
        QFETCH(bool, opens);
        QFETCH(bool, loads);
        Workstation w;
        w.op.logIn(admin ? test::OperatorFixture::Administrator
                         : test::OperatorFixture::Ordinary);
        w.op.setRight(sms::RightSmsCentre, quan);
        if (broken)
            w.op.breakWith(u"alter table yonghu.yonghu rename column mima to mima_gone"_s);
        // Opened by its menu command; a page that loads is waited for while the dialog runs.
        bool ran = false, initialised = false, requested = false, shown = false;
        w.op.seams.scriptDialog([&](QDialog *d) {
            auto *page = qobject_cast<CDxpingtaiDlg *>(d);
            if (!page)
                return int(QDialog::Rejected);
            ran = true;
            QSignalSpy loaded(page->m_web, &QWebEngineView::loadFinished);
            initialised = page->initialise();
            requested = !page->m_web->page()->requestedUrl().isEmpty();
            shown = requested && (loaded.count() > 0 || loaded.wait(60000));
            return int(QDialog::Rejected);
        });
        test::TestWorkspace ws;
        ui::findCommand(u"服务中心"_s).run(ws);
        QVERIFY(ran);
        QCOMPARE(initialised, opens);
        QCOMPARE(requested, loads);
        QCOMPARE(shown, loads);
        QCOMPARE(logged().contains(u"SMS page shown for account %1"_s.arg(w.op.userid)), loads);
        if (!opens)
            QCOMPARE(w.op.seams.texts(), QStringList { kNoRight });
        else if (broken)
            QCOMPARE(w.op.seams.messages.size(), 1);
        else
            QVERIFY(w.op.seams.messages.isEmpty());
    }

    // A renewal whose notice went into the queue is followed by the page (mode "send"), and the
    // stand-in delivers the notice and takes its messages from the stock; a notice refused or
    // failed opens no page.
    void pageAfterQueuedNotice_data()
    {
        QTest::addColumn<int>("stock");
        QTest::addColumn<int>("dxzt");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<QString>("message");
        QTest::newRow("queued") << 100 << 1 << false << QString();
        QTest::newRow("no stock") << 0 << 1 << false << members::kNotEnoughStock;
        QTest::newRow("switched off") << 100 << 0 << false << members::kSmsSwitchedOff;
        QTest::newRow("queue fails") << 100 << 1 << true << QString();
    }
    void pageAfterQueuedNotice()
    {
        QFETCH(int, stock);
        QFETCH(int, dxzt);
        QFETCH(bool, failing);
        QFETCH(QString, message);
        Workstation w;
        w.setStock(stock);
        w.op.setOption(u"xuka"_s, u"续卡发送短信"_s, true);
        w.op.conn.ExecuteSql(
            Sql("update yonghu.yonghu set dxzt=? where yhid=?", { dxzt, w.op.userid }));
        const qint64 lid = w.op.addCardType(u"次卡"_s, { { "jici", 1 }, { "daoqi", 1 } });
        w.op.conn.Insert(u"hy_hyjici"_s,
                         { { "userid", w.op.userid },
                           { "lid", lid },
                           { "shu", test::RenewalFixture::money("10") },
                           { "jine", test::RenewalFixture::money("300") } });
        w.op.addMember(lid, u"K001"_s,
                       { { "ming", u"王小明"_s },
                         { "dianhua", u"13800000001"_s },
                         { "daoqi", QDate::currentDate().addDays(5) } });
        if (failing)
            w.op.refuse(u"insert"_s, u"duanxin.fslb"_s);

        QString mode;
        int pages = 0;
        w.op.seams.scriptDialog([&](QDialog *d) {
            if (auto *page = qobject_cast<CDxpingtaiDlg *>(d)) {
                ++pages;
                mode = page->m_strMode;
            }
            return int(QDialog::Rejected);
        });
        CHyxukaDlg dlg(test::OperatorFixture::session());
        dlg.show();
        QVERIFY(dlg.initialise());
        dlg.m_edtKahao->setText(u"K001"_s);
        QTest::keyClick(dlg.m_edtKahao, Qt::Key_Return);
        dlg.m_dtpDaoqi->setDate(QDate::currentDate().addDays(30));
        w.op.seams.answer(platform::IdNo); // no receipt
        dlg.m_btnOk->click();

        const bool queued = message.isEmpty() && !failing;
        QCOMPARE(pages, queued ? 1 : 0);
        QStringList texts = w.op.seams.texts();
        QCOMPARE(texts.takeFirst(), u"续卡完成,是否打印小票?"_s);
        if (queued) {
            QCOMPARE(mode, u"send"_s);
            QVERIFY(texts.isEmpty());
            db::Recordset notice = w.queue();
            QCOMPARE(notice.size(), 1);
            const int count = messageCount(notice.text(u"neirong"));
            QCOMPARE(w.standIn.deliverQueue(), 1);
            QVERIFY(w.queue().isEmpty());
            QCOMPARE(w.stock(), stock - count);
        } else {
            QCOMPARE(texts.size(), 1);
            if (!message.isEmpty())
                QCOMPARE(texts.first(), message);
            QVERIFY(w.queue().isEmpty());
        }
    }

    // The words of every account, numbered in the order added; none gives an empty list. Escape
    // and Enter close it.
    void sensitiveWords_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::newRow("none") << QStringList();
        QTest::newRow("some") << QStringList { u"赌博"_s, u"发票"_s, u"代开"_s };
    }
    void sensitiveWords()
    {
        QFETCH(QStringList, words);
        Workstation w;
        w.op.conn.ExecuteSql(Sql("delete from duanxin.mingan"));
        for (const QString &word : words)
            w.op.conn.Insert(u"duanxin.mingan"_s, { { "zi", word } });
        // Another shop's operator sees the same words.
        test::OperatorFixture::session().setUserid(w.op.service.addAccount(u"other"_s, u"13900000000"_s));

        CMinganDlg *shown = nullptr;
        int rows = -1;
        QStringList cells;
        w.op.seams.scriptDialog([&](QDialog *d) {
            shown = qobject_cast<CMinganDlg *>(d);
            if (shown && shown->initialise()) {
                rows = shown->m_list->rowCount();
                for (int r = 0; r < rows; ++r)
                    cells << shown->m_list->text(r, 0) + u' ' + shown->m_list->text(r, 1);
            }
            return int(QDialog::Rejected);
        });
        QWidget parent;
        sms::showSensitiveWords(test::OperatorFixture::session(), &parent);
        QVERIFY(shown);
        QCOMPARE(rows, words.size());
        QStringList expected;
        for (int i = 0; i < words.size(); ++i)
            expected << QString::number(i + 1) + u' ' + words.at(i);
        QCOMPARE(cells, expected);
        QVERIFY(w.op.seams.messages.isEmpty());

        for (const Qt::Key key : { Qt::Key_Escape, Qt::Key_Return }) {
            CMinganDlg dlg(test::OperatorFixture::session());
            QVERIFY(dlg.initialise());
            dlg.show();
            QTest::keyClick(dlg.m_list, key);
            QVERIFY2(!dlg.isVisible(), qPrintable(QKeySequence(key).toString()));
        }
    }
};

QTEST_MAIN(TestDxpingtaiDlg)
#include "tst_dxpingtaidlg.moc"
