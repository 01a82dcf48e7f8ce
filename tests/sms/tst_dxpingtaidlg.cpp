// The service page headless under the web engine, against the stand-in service on a free port:
// the account signs in by a POST whose body alone carries its login and digest, the page shows
// the queue and the stock, the right and a database error stop it before any request, and Enter
// leaves it open. Then the sensitive-words list.

#include "tests/accounts/operatorfixture.h"

#include "foundation/db/adoconn.h"
#include "foundation/platform/paths.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/grid.h"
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

QString pageText(QWebEngineView *web)
{
    QString text;
    bool done = false;
    web->page()->toPlainText([&](const QString &t) {
        text = t;
        done = true;
    });
    QTest::qWaitFor([&] { return done; }, 10000);
    return text;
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
        const QString text = pageText(dlg.m_web);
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
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        dlg.m_profile->setUrlRequestInterceptor(nullptr);
    }

    // The right comes first; a refused operator's dialog makes no request. A database error is
    // shown and stops the page before it loads, and the dialog stays open.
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
        sms::showSensitiveWords(&parent);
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
