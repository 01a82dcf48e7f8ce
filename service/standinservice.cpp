#include "standinservice.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/transaction.h"
#include "foundation/util/messagecount.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <QUrlQuery>
#include <functional>
#include <optional>

Q_LOGGING_CATEGORY(lcService, "tavelro.service", QtInfoMsg)

namespace tavelro::service {

using namespace Qt::StringLiterals;
using db::Sql;
using Status = QHttpServerResponse::StatusCode;

namespace {

    // What a scanned code asks the phone to confirm. Every address carries its showing's code;
    // the account actions also name the account, while for the account login the account is the
    // phone's.
    struct ScanAction
    {
        QString key;
        QString title;
        QString confirmed;
        bool byLoginCode = false;
        int bangding = -1; // the account's bound state after the confirmation; -1 leaves it
    };

    const std::vector<ScanAction> &scanActions()
    {
        static const std::vector<ScanAction> actions {
            { u"bangding"_s, u"绑定手机"_s, u"手机绑定成功"_s, false, 1 },
            { u"jiechu"_s, u"解除绑定"_s, u"已解除绑定"_s, false, 0 },
            { u"log"_s, u"扫码登录"_s, u"登录已确认"_s },
            { u"find_user"_s, u"帐号登录"_s, u"登录已确认"_s, true },
        };
        return actions;
    }

    const ScanAction *findAction(const QString &key)
    {
        for (const ScanAction &a : scanActions()) {
            if (a.key == key)
                return &a;
        }
        return nullptr;
    }

    QString para(const QString &text)
    {
        return u"<p>"_s + text.toHtmlEscaped() + u"</p>"_s;
    }

    // A one-field form posting back to the page's own address, query included.
    QString form(const QString &field, const QString &label, const QString &value,
                 const QString &button)
    {
        return u"<form method=\"post\"><p><label>%1 <input name=\"%2\" value=\"%3\"></label></p>"
               "<p><button type=\"submit\">%4</button></p></form>"_s.arg(
                   label.toHtmlEscaped(), field, value.toHtmlEscaped(), button.toHtmlEscaped());
    }

    QHttpServerResponse page(const QString &title, const QString &body, Status status = Status::Ok)
    {
        const QString html = u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                             "<meta name=\"viewport\" content=\"width=device-width\">"
                             "<title>%1</title></head><body><h1>%1</h1>%2</body></html>\n"_s.arg(
                                 title.toHtmlEscaped(), body);
        return QHttpServerResponse("text/html; charset=utf-8", html.toUtf8(), status);
    }

    QHttpServerResponse refusal(const QString &title, const QString &text, Status status)
    {
        return page(title, para(text), status);
    }

    // The fields a browser posts (application/x-www-form-urlencoded).
    QUrlQuery formOf(const QHttpServerRequest &request)
    {
        QByteArray body = request.body();
        body.replace('+', "%20");
        return QUrlQuery(QString::fromUtf8(body));
    }

    QString field(const QUrlQuery &q, const QString &key)
    {
        return q.queryItemValue(key, QUrl::FullyDecoded).trimmed();
    }

    bool isPost(const QHttpServerRequest &request)
    {
        return request.method() == QHttpServerRequest::Method::Post;
    }

} // namespace

struct StandInService::Private
{
    QHttpServer server;
    QTimer deliveryTimer;
    db::CAdoConn conn;
    // Messages already reported as waiting for stock, so a stuck message is logged once.
    QSet<qint64> reportedShort;

    struct Account
    {
        qint64 yhid = 0;
        QString name;
    };
    std::optional<Account> account(const QString &userid);
    QString accountLine(const Account &a) const;

    QHttpServerResponse guarded(const std::function<QHttpServerResponse()> &handler);
    QHttpServerResponse actionLog(const QHttpServerRequest &request);
    QHttpServerResponse confirmScan(const ScanAction &action, const QUrlQuery &query,
                                    const std::optional<Account> &account, const QString &phone);
    QHttpServerResponse verificationCode(const QHttpServerRequest &request);
    QHttpServerResponse cardNumber(const QHttpServerRequest &request);
    QHttpServerResponse smsPage(const QHttpServerRequest &request);
    qint64 accountOfBoundPhone(const QString &phone);
};

std::optional<StandInService::Private::Account>
StandInService::Private::account(const QString &userid)
{
    bool ok = false;
    const qint64 yhid = userid.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    db::Recordset rs
        = conn.GetRecordset(Sql("select yonghu,ming from yonghu.yonghu where yhid=?", { yhid }));
    if (rs.atEnd())
        return std::nullopt;
    return Account { yhid, rs.text(u"ming") + u" ("_s + rs.text(u"yonghu") + u')' };
}

QString StandInService::Private::accountLine(const Account &a) const
{
    return para(u"帐号: "_s + a.name);
}

// A database failure answers the phone with an error page; the connection starts afresh on the
// next request, so a server that went away and came back is used again.
QHttpServerResponse
StandInService::Private::guarded(const std::function<QHttpServerResponse()> &handler)
{
    try {
        return handler();
    } catch (const db::DbError &e) {
        qCWarning(lcService) << "request failed:" << e.description();
        conn.close();
        return refusal(u"服务暂不可用"_s, u"请稍后再试。"_s, Status::InternalServerError);
    }
}

QHttpServerResponse StandInService::Private::actionLog(const QHttpServerRequest &request)
{
    const QUrlQuery query = request.query();
    const ScanAction *action = findAction(field(query, u"action"_s));
    if (!action)
        return refusal(u"无效的二维码"_s, u"请扫描软件显示的二维码。"_s, Status::NotFound);

    // Every code carries the code of its showing: a scan and its confirmation belong to the one
    // workstation that shows that code, never to the account as a whole.
    std::optional<Account> owner;
    const QString code = field(query, u"fujiama"_s);
    if (code.isEmpty())
        return refusal(action->title, u"二维码缺少识别码,请扫描软件显示的二维码。"_s,
                       Status::NotFound);
    if (!action->byLoginCode) {
        owner = account(field(query, u"userid"_s));
        if (!owner)
            return refusal(action->title, u"帐号不存在。"_s, Status::NotFound);
    }

    if (isPost(request))
        return confirmScan(*action, query, owner, field(formOf(request), u"dianhua"_s));

    // The scan: one waiting row per code, however often the page is opened again.
    const Sql existing = action->byLoginCode
        ? Sql("select smid from wx_smlog where fujiama=?", { code })
        : Sql("select smid from wx_smlog where userid=? and fujiama=?", { owner->yhid, code });
    if (conn.GetRecordset(existing).isEmpty()) {
        conn.Insert(u"wx_smlog"_s,
                    { { "userid", owner ? owner->yhid : 0 },
                      { "dianhua", field(query, u"dianhua"_s) },
                      { "fujiama", code },
                      { "torf", 0 } });
    }
    return page(action->title,
                (owner ? accountLine(*owner) : QString())
                    + form(u"dianhua"_s, u"手机号码:"_s, field(query, u"dianhua"_s), u"确认"_s));
}

QHttpServerResponse StandInService::Private::confirmScan(const ScanAction &action,
                                                         const QUrlQuery &query,
                                                         const std::optional<Account> &owner,
                                                         const QString &phone)
{
    auto again = [&](const QString &text) {
        return page(action.title, para(text) + form(u"dianhua"_s, u"手机号码:"_s, phone, u"确认"_s),
                    Status::BadRequest);
    };
    if (phone.isEmpty())
        return again(u"请填写手机号码!"_s);
    // A code made for one phone is confirmed by that phone only.
    const QString named = field(query, u"dianhua"_s);
    if (!named.isEmpty() && named != phone)
        return again(u"请使用二维码对应的手机确认。"_s);

    qint64 userid = owner ? owner->yhid : 0;
    if (action.byLoginCode) {
        userid = accountOfBoundPhone(phone);
        if (userid == 0)
            return again(u"该手机未绑定帐号。"_s);
    } else if (action.key == u"log"_s) {
        // The program logs in the employee who carries the confirming phone.
        if (conn.GetRecordset(
                    Sql("select ygid from hy_yuangong where userid=? and tel=?", { userid, phone }))
                .isEmpty())
            return again(u"该手机不是本帐号员工的手机。"_s);
    }

    const QString code = field(query, u"fujiama"_s);
    db::Transaction t(conn);
    const int confirmed = action.byLoginCode
        ? conn.ExecuteSql(Sql("update wx_smlog set torf=1,dianhua=?,userid=? "
                              "where fujiama=? and torf=0",
                              { phone, userid, code }))
        : conn.ExecuteSql(Sql("update wx_smlog set torf=1,dianhua=? "
                              "where userid=? and fujiama=? and torf=0",
                              { phone, userid, code }));
    // No waiting row: the program has closed this showing, so its code is void.
    if (confirmed == 0)
        return refusal(action.title, u"二维码已失效,请重新扫描。"_s, Status::Gone);
    if (action.bangding == 1)
        conn.ExecuteSql(Sql("update yonghu.yonghu set bangding=1 where yhid=?", { userid }));
    // An employee's phone going leaves the account bound; only its own phone going unbinds it.
    else if (action.bangding == 0)
        conn.ExecuteSql(Sql("update yonghu.yonghu set bangding=0 where yhid=? and dianhua=?",
                            { userid, phone }));
    t.commit();
    qCInfo(lcService).noquote() << action.key << "confirmed by" << phone << "for account" << userid;
    return page(action.title, (owner ? accountLine(*owner) : QString()) + para(action.confirmed));
}

// The account a phone logs in to: the account's own bound phone, else a bound employee's phone
// when it belongs to one account only.
qint64 StandInService::Private::accountOfBoundPhone(const QString &phone)
{
    db::Recordset own = conn.GetRecordset(
        Sql("select yhid from yonghu.yonghu where dianhua=? and bangding=1", { phone }));
    if (!own.atEnd())
        return own.integer(u"yhid");
    db::Recordset staff = conn.GetRecordset(
        Sql("select distinct userid from hy_yuangong where tel=? and bangding=1", { phone }));
    return staff.size() == 1 ? staff.integer(u"userid") : 0;
}

QHttpServerResponse StandInService::Private::verificationCode(const QHttpServerRequest &request)
{
    const QUrlQuery query = request.query();
    const QString title = u"验证码"_s;
    const std::optional<Account> owner = account(field(query, u"userid"_s));
    if (!owner)
        return refusal(title, u"帐号不存在。"_s, Status::NotFound);
    const QString phone = field(query, u"dianhua"_s);
    if (phone.isEmpty())
        return refusal(title, u"缺少手机号码。"_s, Status::BadRequest);

    // The program's own code is guessable (a time-seeded draw); the code the member receives is
    // the one recorded here, which is the one the program checks.
    const QString code
        = u"%1"_s.arg(QRandomGenerator::system()->bounded(1000000u), 6, 10, QLatin1Char('0'));
    conn.Insert(u"wx_yzm"_s, { { "userid", owner->yhid }, { "dianhua", phone }, { "yzm", code } });
    qCInfo(lcService).noquote() << "verification code" << code << "sent to" << phone
                                << "for account" << owner->yhid;
    return page(title, para(u"验证码已发送。"_s));
}

QHttpServerResponse StandInService::Private::cardNumber(const QHttpServerRequest &request)
{
    const QUrlQuery query = request.query();
    const QString title = u"发送会员卡号"_s;
    const std::optional<Account> owner = account(field(query, u"userid"_s));
    if (!owner)
        return refusal(title, u"帐号不存在。"_s, Status::NotFound);
    if (!isPost(request)) {
        return page(
            title,
            accountLine(*owner)
                + form(u"bianhao"_s, u"会员卡号:"_s, field(query, u"bianhao"_s), u"发送"_s));
    }
    const QString bianhao = field(formOf(request), u"bianhao"_s);
    if (bianhao.isEmpty()) {
        return page(title,
                    para(u"请填写会员卡号!"_s)
                        + form(u"bianhao"_s, u"会员卡号:"_s, QString(), u"发送"_s),
                    Status::BadRequest);
    }
    conn.Insert(u"wx_smbianhao"_s,
                { { "userid", owner->yhid }, { "lei", u"tavelro"_s }, { "bianhao", bianhao } });
    qCInfo(lcService).noquote() << "card number" << bianhao << "sent for account" << owner->yhid;
    return page(title, accountLine(*owner) + para(u"会员卡号已发送。"_s));
}

// The account's SMS page: its send queue and its message stock. The account signs in with its
// login name and stored password digest in the body of a POST; an address that carries them is
// refused unread, as they would stay in histories and access logs. Nothing here logs them.
QHttpServerResponse StandInService::Private::smsPage(const QHttpServerRequest &request)
{
    const QString title = u"短信平台"_s;
    const QUrlQuery query = request.query();
    if (query.hasQueryItem(u"yonghu"_s) || query.hasQueryItem(u"mima"_s)) {
        qCInfo(lcService) << "SMS page refused: credentials in the address";
        return refusal(title, u"请勿在地址中传送帐号和密码,请从软件中打开短信平台。"_s,
                       Status::BadRequest);
    }
    if (!isPost(request))
        return refusal(title, u"请从软件中打开短信平台。"_s, Status::MethodNotAllowed);

    const QUrlQuery form = formOf(request);
    const QString yonghu = form.queryItemValue(u"yonghu"_s, QUrl::FullyDecoded);
    const QString mima = form.queryItemValue(u"mima"_s, QUrl::FullyDecoded);
    db::Recordset login = conn.GetRecordset(
        Sql("select yhid,ming from yonghu.yonghu where yonghu=? and mima=?", { yonghu, mima }));
    if (yonghu.isEmpty() || login.atEnd()) {
        qCInfo(lcService) << "SMS page refused: wrong account or password";
        return refusal(title, u"帐号或密码错误。"_s, Status::Forbidden);
    }
    const qint64 yhid = login.integer(u"yhid");
    const QString name = login.text(u"ming");
    db::Recordset stockRow
        = conn.GetRecordset(Sql("select shu from duanxin.cangku where yhid=?", { yhid }));
    const qint64 stock = stockRow.atEnd() ? 0 : stockRow.integer(u"shu");

    QString rows;
    db::Recordset queue = conn.GetRecordset(Sql(
        "select fslbid,hao,neirong from duanxin.fslb where yhid=? order by fslbid", { yhid }));
    int waiting = 0;
    for (; !queue.atEnd(); queue.next()) {
        ++waiting;
        rows += u"<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>"_s.arg(
            QString::number(waiting), queue.text(u"hao").toHtmlEscaped(),
            queue.text(u"neirong").toHtmlEscaped(),
            QString::number(messageCount(queue.text(u"neirong"))));
    }
    qCInfo(lcService) << "SMS page shown for account" << yhid;
    return page(title,
                para(u"帐号: "_s + name) + para(u"短信库存: %1 条"_s.arg(stock))
                    + para(u"发件箱: %1 条待发送"_s.arg(waiting))
                    + (waiting == 0 ? QString()
                                    : u"<table border=\"1\"><tr><th>序号</th><th>号码</th>"
                                      "<th>内容</th><th>条数</th></tr>"_s
                                          + rows + u"</table>"_s));
}

StandInService::StandInService(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    using Method = QHttpServerRequest::Method;
    const auto methods = Method::Get | Method::Post;
    d->server.route(u"/yz_duanxin/action_log.asp"_s, methods, [this](const QHttpServerRequest &r) {
        return d->guarded([&] { return d->actionLog(r); });
    });
    d->server.route(u"/dx/user/moxian/tiaozhuan.asp"_s, methods,
                    [this](const QHttpServerRequest &r) {
                        return d->guarded([&] { return d->verificationCode(r); });
                    });
    d->server.route(u"/wx/saomiao"_s, methods, [this](const QHttpServerRequest &r) {
        return d->guarded([&] { return d->cardNumber(r); });
    });
    d->server.route(u"/dx/index.asp"_s, methods, [this](const QHttpServerRequest &r) {
        return d->guarded([&] { return d->smsPage(r); });
    });
    connect(&d->deliveryTimer, &QTimer::timeout, this, &StandInService::deliverQueue);
}

StandInService::~StandInService() = default;

bool StandInService::listen(const QHostAddress &address, quint16 port)
{
    return d->server.listen(address, port) != 0;
}

quint16 StandInService::port() const
{
    return d->server.serverPorts().value(0);
}

void StandInService::setDeliveryInterval(int milliseconds)
{
    if (milliseconds <= 0) {
        d->deliveryTimer.stop();
        return;
    }
    d->deliveryTimer.start(milliseconds);
}

int StandInService::deliverQueue()
{
    int delivered = 0;
    try {
        db::Recordset queue = d->conn.GetRecordset(
            Sql("select fslbid,yhid,hao,neirong from duanxin.fslb order by fslbid"));
        QSet<qint64> waiting;
        for (; !queue.atEnd(); queue.next()) {
            const qint64 id = queue.integer(u"fslbid");
            const qint64 yhid = queue.integer(u"yhid");
            const int needed = messageCount(queue.text(u"neirong"));
            // Taking the message off the queue and charging the stock land together or not at
            // all: a message is never lost nor delivered twice, and the stock never goes negative.
            db::Transaction t(d->conn);
            if (d->conn.ExecuteSql(
                    Sql("update duanxin.cangku set shu=shu-? where yhid=? and shu>=?",
                        { needed, yhid, needed }))
                != 1) {
                waiting.insert(id);
                if (!d->reportedShort.contains(id)) {
                    qCInfo(lcService).noquote()
                        << "message" << id << "to" << queue.text(u"hao") << "stays queued: account"
                        << yhid << "has fewer than" << needed << "messages in stock";
                }
                continue;
            }
            if (d->conn.ExecuteSql(Sql("delete from duanxin.fslb where fslbid=?", { id })) != 1)
                continue; // taken by another delivery meanwhile; the charge rolls back
            t.commit();
            ++delivered;
            qCInfo(lcService).noquote()
                << "delivered to" << queue.text(u"hao") << "for account" << yhid << "(" << needed
                << "message(s)):" << queue.text(u"neirong");
        }
        d->reportedShort = waiting;
    } catch (const db::DbError &e) {
        qCWarning(lcService) << "delivery stopped:" << e.description();
        d->conn.close();
    }
    return delivered;
}

} // namespace tavelro::service
