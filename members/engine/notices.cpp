/*
 * Builds and queues the text message that tells a member about a posting, and takes it back when
 * the posting is voided. build() tests the kind's option, then the phone, then the account's SMS
 * switch, and stops at the first test that fails with that Outcome. Only when all three pass does
 * it read the stock, the template and the signature. Each kind's placeholders() reads back what
 * the posting wrote (journal time, remaining yufu) on the same connection, so it must run after
 * the posting's rows. queueNotice() inserts only Ready notices into fslb under the operation's
 * key, and withdrawNotice() deletes by that key. Every missing row comes up through oneRow() as
 * DbError.
 */
#include "notices.h"
#include "topics.h"

#include "accounts/engine/options.h"
#include "accounts/engine/qualifiedtable.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/util/messagecount.h"


using namespace Qt::StringLiterals;

namespace tavelro::members {

namespace {

    using db::Database;
    using db::Sql;

    // The one row a notice relies on; its absence is reported like any failed read, by what is
    // missing, so the window shows why nothing was sent.
    db::Recordset oneRow(db::Connection &conn, const Sql &sql, const QString &missing)
    {
        // Only emptiness is checked: with several rows the caller reads the row the recordset
        // starts on, which is why journalRow orders its rows.
        db::Recordset rs = conn.GetRecordset(sql);
        if (rs.isEmpty())
            throw db::DbError(missing);
        return rs;
    }

    // One number may carry several journal rows; kindFilter narrows them to one kind and the order
    // by cwmxid makes the lowest cwmxid the row read.
    db::Recordset journalRow(db::Connection &conn, qint64 userid, const QString &bianhao,
                             const Sql &kindFilter = {})
    {
        return oneRow(conn,
                      Sql("select shijian,mingxi from ") + accounts::tableSql(conn, Database::Yqb, "hy_caiwumx")
                          + Sql(" where bianhao=? and userid=?", { bianhao, userid }) + kindFilter
                          + Sql(" order by cwmxid"),
                      u"单据 "_s + bianhao + u" 的流水记录不存在"_s);
    }

    // Read after the posting in the same transaction, so the notice gives the balance or uses as
    // the posting left them.
    Decimal memberYufu(db::Connection &conn, qint64 userid, qint64 hyid)
    {
        return oneRow(conn,
                      Sql("select yufu from ") + accounts::tableSql(conn, Database::Yqb, "hy_hy")
                          + Sql(" where hyid=? and userid=?", { hyid, userid }),
                      u"会员记录不存在"_s)
            .decimal(u"yufu");
    }

    // The template row is found by the kind's Chinese name from templateName(), so renaming a
    // template row stops that kind's notices with a DbError.
    QString templateText(db::Connection &conn, qint64 userid, NoticeKind kind)
    {
        const QString name = templateName(kind);
        return oneRow(conn,
                      Sql("select neirong from ") + accounts::tableSql(conn, Database::Yqb, "hy_dxmoban")
                          + Sql(" where ming=? and userid=?", { name, userid }),
                      u"短信模板 "_s + name + u" 不存在"_s)
            .text(u"neirong");
    }

    // The signature is not written into notices, but an account without its signature row is
    // not set up for messages, and the service would refuse to send for it.
    void requireSignature(db::Connection &conn, qint64 userid)
    {
        // The row's content is discarded; only its existence is required.
        oneRow(conn,
               Sql("select ming from ") + accounts::tableSql(conn, Database::Yqb, "hy_dxqianming")
                   + Sql(" where userid=?", { userid }),
               u"短信签名不存在"_s);
    }

    // The key goes into fslb.bianhao, where withdrawNotice() finds it; a redemption has no number,
    // so its key is built from hyclid.
    QString operationKey(const XukaNotice &n) { return n.bianhao; }
    QString operationKey(const ChongzhiNotice &n) { return n.bianhao; }
    QString operationKey(const XiaofeiNotice &n) { return n.bianhao; }
    QString operationKey(const JishiNotice &n) { return n.bianhao; }
    QString operationKey(const DuihuanNotice &n) { return redemptionKey(n.hyclid); }

    template<typename Values>
    Notice build(db::Connection &conn, qint64 userid, NoticeKind kind, const Values &n)
    {
        Notice notice;
        // Trimmed first, so a phone of only spaces counts as no phone below.
        notice.phone = n.phone.trimmed();
        notice.key = operationKey(n);
        const NoticeOption option = noticeOption(kind);
        // The option is tested first: a kind switched off gives NotWanted even for a member
        // without a phone, and nothing further is read.
        if (!accounts::optionOn(conn, userid, option.group, option.name)) {
            notice.outcome = Notice::NotWanted;
            return notice;
        }
        if (notice.phone.isEmpty()) {
            notice.outcome = Notice::NoPhone;
            return notice;
        }
        // The switch is tested before the stock and template are read, so an account with SMS off
        // never fails on a missing template or signature row.
        if (!smsSwitchedOn(conn, userid)) {
            notice.outcome = Notice::SmsOff;
            return notice;
        }
        const qint64 stock = messageStock(conn, userid);
        const QString text = templateText(conn, userid, kind);
        requireSignature(conn, userid);
        notice.text = fillTemplate(text, placeholders(conn, userid, n));
        notice.count = messageCount(notice.text);
        // Equal passes: with stock 2, a text counted as 2 messages is Ready, while one counted as
        // 3 is NoStock, though it still carries its text and count.
        notice.outcome = notice.count > stock ? Notice::NoStock : Notice::Ready;
        return notice;
    }

} // namespace

bool smsSwitchedOn(db::Connection &conn, qint64 userid)
{
    // Any nonzero dxzt counts as switched on.
    return oneRow(conn,
                  Sql("select dxzt from ") + accounts::tableSql(conn, Database::Yonghu, "yonghu")
                      + Sql(" where yhid=?", { userid }),
                  u"帐号记录不存在"_s)
               .integer(u"dxzt")
        != 0;
}

qint64 messageStock(db::Connection &conn, qint64 userid)
{
    return oneRow(conn,
                  Sql("select shu from ") + accounts::tableSql(conn, Database::Duanxin, "cangku")
                      + Sql(" where yhid=?", { userid }),
                  u"短信仓库记录不存在"_s)
        .integer(u"shu");
}

QString templateName(NoticeKind kind)
{
    switch (kind) {
    case NoticeKind::Xuka:
        return u"续卡"_s;
    case NoticeKind::Chongzhi:
        return u"充值"_s;
    case NoticeKind::Xiaofei:
        return u"消费"_s;
    case NoticeKind::JishiXiaofei:
        return u"计时消费"_s;
    case NoticeKind::Duihuan:
        return u"兑换"_s;
    }
    return {};
}

NoticeOption noticeOption(NoticeKind kind)
{
    switch (kind) {
    case NoticeKind::Xuka:
        return { u"xuka"_s, u"续卡发送短信"_s };
    case NoticeKind::Chongzhi:
        return { u"chongzhi"_s, u"充值发送短信"_s };
    case NoticeKind::Xiaofei:
        return { u"xiaofei"_s, u"结账发送短信"_s };
    case NoticeKind::JishiXiaofei:
        // Checkout and timed checkout share the option name but not its group, so each is switched
        // on separately.
        return { u"jsxiaofei"_s, u"结账发送短信"_s };
    case NoticeKind::Duihuan:
        return { u"duihuan"_s, u"兑换发送短信"_s };
    }
    return {};
}

QString fillTemplate(const QString &text, const Placeholders &values)
{
    // A single left-to-right pass: text already written to out is never scanned again.
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const Placeholders::value_type *hit = nullptr;
        if (text.at(pos) == u'{') {
            // At each '{' the placeholders are tried in list order and the first prefix match
            // wins, so a placeholder that is a prefix of another (such as {时间} before {时间1}) would
            // have to be listed after it.
            for (const auto &v : values) {
                if (QStringView(text).sliced(pos).startsWith(v.first)) {
                    hit = &v;
                    break;
                }
            }
        }
        if (hit) {
            out += hit->second;
            // Jumping past the placeholder means a holder named "{门店}" turns "尊敬的{客户}" into
            // "尊敬的{门店}" and is not replaced again.
            pos += hit->first.size();
        } else {
            // A '{' that starts no listed placeholder is copied as it stands.
            out += text.at(pos++);
        }
    }
    return out;
}

QString noticeTime(const QDateTime &time)
{
    // One format on every workstation: a member reads the same text whatever language the
    // machine that queued it runs in.
    return time.toString(u"yyyy-MM-dd HH:mm:ss");
}

QString expiryText(const std::optional<QDate> &expiry)
{
    return expiry ? expiry->toString(u"yyyy-MM-dd") : u"无"_s;
}

Placeholders placeholders(db::Connection &conn, qint64 userid, const XukaNotice &n)
{
    return { { u"{客户}"_s, n.holder },
             { u"{时间}"_s, noticeTime(journalRow(conn, userid, n.bianhao).dateTime(u"shijian")) },
             { u"{现金}"_s, n.cash },
             { u"{到期}"_s, expiryText(n.expiry) },
             { u"{现有次数}"_s, format0(memberYufu(conn, userid, n.hyid)) },
             { u"{门店}"_s, n.store } };
}

Placeholders placeholders(db::Connection &conn, qint64 userid, const ChongzhiNotice &n)
{
    return { { u"{客户}"_s, n.holder },
             { u"{时间}"_s, noticeTime(journalRow(conn, userid, n.bianhao).dateTime(u"shijian")) },
             { u"{充值金额}"_s, n.credited },
             { u"{现金}"_s, n.cash },
             { u"{现有金额}"_s, n.balance },
             { u"{门店}"_s, n.store },
             { u"{到期}"_s, expiryText(n.expiry) } };
}

Placeholders placeholders(db::Connection &conn, qint64 userid, const XiaofeiNotice &n)
{
    // The checkout may write other journal rows under its number; only the row of lei 消费 (the same
    // text as the template's name) gives the time and amount.
    const db::Recordset sale = journalRow(conn, userid, n.bianhao,
                                          Sql(" and lei=?", { templateName(NoticeKind::Xiaofei) }));
    return { { u"{客户}"_s, n.holder },
             { u"{时间}"_s, noticeTime(sale.dateTime(u"shijian")) },
             { u"{消费金额}"_s, sale.decimal(u"mingxi").toPlainText() },
             { u"{现有余额}"_s, memberYufu(conn, userid, n.hyid).toPlainText() },
             { u"{获得积分}"_s, n.earned },
             { u"{累计积分}"_s, n.points },
             { u"{门店}"_s, n.store } };
}

Placeholders placeholders(db::Connection &conn, qint64 userid, const JishiNotice &n)
{
    // A timing billed by hour shows both ends to the second; by day, the dates only.
    const QString format = n.byHour ? u"yyyy-MM-dd HH:mm:ss"_s : u"yyyy-MM-dd"_s;
    return { { u"{客户}"_s, n.holder },
             { u"{时间1}"_s, n.start.toString(format) },
             { u"{时间2}"_s, n.end.toString(format) },
             { u"{消费金额}"_s, n.amount },
             { u"{现有余额}"_s, memberYufu(conn, userid, n.hyid).toPlainText() },
             { u"{获得积分}"_s, n.earned },
             { u"{累计积分}"_s, n.points },
             { u"{门店}"_s, n.store } };
}

// Every value comes from the dialog, so neither the connection nor the account is read.
Placeholders placeholders(db::Connection &, qint64, const DuihuanNotice &n)
{
    return { { u"{客户}"_s, n.holder },
             { u"{时间}"_s, noticeTime(n.time) },
             { u"{兑换积分}"_s, n.redeemed },
             { u"{剩余积分}"_s, n.left },
             { u"{门店}"_s, n.store } };
}

Notice buildNotice(db::Connection &conn, qint64 userid, const XukaNotice &n)
{
    return build(conn, userid, NoticeKind::Xuka, n);
}

Notice buildNotice(db::Connection &conn, qint64 userid, const ChongzhiNotice &n)
{
    return build(conn, userid, NoticeKind::Chongzhi, n);
}

Notice buildNotice(db::Connection &conn, qint64 userid, const XiaofeiNotice &n)
{
    return build(conn, userid, NoticeKind::Xiaofei, n);
}

Notice buildNotice(db::Connection &conn, qint64 userid, const JishiNotice &n)
{
    return build(conn, userid, NoticeKind::JishiXiaofei, n);
}

Notice buildNotice(db::Connection &conn, qint64 userid, const DuihuanNotice &n)
{
    return build(conn, userid, NoticeKind::Duihuan, n);
}

Notice::Outcome noticeGate(db::Connection &conn, qint64 userid)
{
    if (!smsSwitchedOn(conn, userid))
        return Notice::SmsOff;
    // Needs only one message in stock, whereas build() compares the filled text's full count: with
    // stock 0 this gives NoStock, with stock 1 Ready.
    return messageStock(conn, userid) < 1 ? Notice::NoStock : Notice::Ready;
}

qint64 queueNotice(db::Connection &conn, qint64 userid, const Notice &notice)
{
    // Checked again here, so a Ready notice without a phone still queues nothing and returns 0.
    if (notice.outcome != Notice::Ready || notice.phone.isEmpty())
        return 0;
    conn.announce(topics::QueuedMessages);
    // The operation's key is stored in bianhao, the column withdrawNotice() deletes by.
    return conn.Insert(accounts::tableOn(conn, Database::Duanxin, "fslb"),
                       { { "yhid", userid },
                         { "hao", notice.phone },
                         { "neirong", notice.text },
                         { "shenhe", 1 },
                         { "bianhao", notice.key } });
}

namespace {
    const QString kRedemptionKey = u"DH#"_s;
}

QString redemptionKey(qint64 hyclid)
{
    return kRedemptionKey + QString::number(hyclid);
}

qint64 redemptionOf(const QString &key)
{
    if (!key.startsWith(kRedemptionKey))
        return 0;
    bool ok = false;
    const qint64 hyclid = key.sliced(kRedemptionKey.size()).toLongLong(&ok);
    // The round trip rejects what merely parses: "DH#007" parses to 7 but redemptionKey(7) is
    // "DH#7", so it gives 0, as do "DH#0" and "DH#-3".
    return ok && hyclid > 0 && key == redemptionKey(hyclid) ? hyclid : 0;
}

void withdrawNotice(db::Connection &conn, qint64 userid, const QString &key)
{
    // The transaction is required before the empty-key check, so even a call that deletes nothing
    // must come inside one.
    db::requireTransaction(conn);
    // An empty key is the hand-written messages' own: never an operation's to take back.
    if (key.isEmpty())
        return;
    // The queue is announced only when a row was actually deleted; a key with no queued row
    // changes nothing.
    if (conn.ExecuteSql(Sql("delete from ") + accounts::tableSql(conn, Database::Duanxin, "fslb")
                        + Sql(" where yhid=? and bianhao=?", { userid, key }))
        > 0)
        conn.announce(topics::QueuedMessages);
}

} // namespace tavelro::members
