/*
 * Maintains the account's templates in hy_dxmoban: lookup, field checks, add, update and delete,
 * plus the account's signature row and text helpers for the greeting and a test send. writeUnique
 * keeps names unique per account: it tests nameTaken before writing and again when the write
 * throws outside a transaction. System templates (xt=1) keep their name on update, and the delete
 * statement never removes them. Every add, update or delete that gets past its refusals announces
 * TemplatesTopic.
 */
#include "templates.h"
#include "uniquewrite.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/util/gbk.h"
#include "foundation/util/messagecount.h"
#include "members/engine/notices.h"

using namespace Qt::StringLiterals;
using tavelro::db::Sql;

namespace tavelro::sms {

namespace {

    const QString kExists = u"该模板已存在!"_s;
    const QString kSameAsOther = u"该模板与另一个重复!"_s;
    const QString kMissing = u"该模板不存在!"_s;

    using Field = TemplateRefusal::Field;

    // system is true only for xt exactly 1; any other value reads as an own template.
    MessageTemplate templateOf(const db::Recordset &rs)
    {
        return { rs.integer(u"mbid"),
                 { rs.text(u"ming"), rs.text(u"neirong") },
                 rs.integer(u"xt") == 1 };
    }

    // Another template of the account with this name (exceptMbid 0: any template).
    bool nameTaken(db::Connection &conn, qint64 userid, const QString &name, qint64 exceptMbid)
    {
        // On update the template's own mbid is excluded, so saving it under its unchanged name is
        // no clash.
        return !conn.GetRecordset(Sql("select mbid from hy_dxmoban where ming=? and mbid<>?"
                                      " and userid=?",
                                      { name, exceptMbid, userid }))
                    .isEmpty();
    }

    // mbid is 0 and the focus goes to the name; an add shows it as an error, an update as a hint.
    TemplateResult nameTakenResult(const QString &refusal, bool isError)
    {
        return { 0, { refusal, Field::Name, isError } };
    }

    // The amounts a system template's test shows as "100".
    const QStringList kTestAmounts
        = { u"{充值金额}"_s, u"{现金}"_s,     u"{现有金额}"_s, u"{消费金额}"_s,
            u"{现有余额}"_s, u"{现有次数}"_s, u"{获得积分}"_s, u"{累计积分}"_s };

} // namespace

// luokuan is read for the list only; findTemplate does not select it.
Sql templateListSelect(qint64 userid)
{
    return Sql("select mbid,ming,neirong,luokuan,xt from hy_dxmoban where userid=?", { userid });
}

QString templateListKey()
{
    return u"mbid"_s;
}

std::optional<MessageTemplate> findTemplate(db::Connection &conn, qint64 userid, qint64 mbid)
{
    // The userid filter makes another account's template read as missing.
    const db::Recordset rs = conn.GetRecordset(Sql(
        "select mbid,ming,neirong,xt from hy_dxmoban where mbid=? and userid=?", { mbid, userid }));
    if (rs.isEmpty())
        return std::nullopt;
    return templateOf(rs);
}

TemplateRefusal checkTemplateFields(db::Connection &conn, const TemplateFields &fields,
                                    bool contentControlled)
{
    if (fields.ming.isEmpty())
        return { u"请填写短信模板名!"_s, Field::Name };
    if (fields.neirong.isEmpty())
        return { u"请填写短信模板内容!"_s, Field::Content };
    // Counted from the text as it stands, so a stored text that is too long is never saved
    // unchanged.
    if (countedLength(fields.neirong) > kMaxLength)
        return { kTooLong, Field::None };
    // Only this check reads the database. Its refusal sets sensitive rather than isError, so the
    // word list can follow it.
    if (contentControlled && !firstSensitiveWord(conn, fields.neirong).isEmpty())
        return { kHasSensitiveWord, Field::Content, false, true };
    return {};
}

TemplateResult addTemplate(db::Connection &conn, qint64 userid, const TemplateFields &fields)
{
    qint64 mbid = 0;
    const bool written = writeUnique(
        conn, [&] { return nameTaken(conn, userid, fields.ming, 0); },
        [&] {
            // Insert's return becomes the new id; xt 0 makes it an own template.
            mbid = conn.Insert(u"hy_dxmoban"_s,
                               { { "userid", userid },
                                 { "ming", fields.ming },
                                 { "neirong", fields.neirong },
                                 { "xt", 0 } });
        });
    if (!written)
        return nameTakenResult(kExists, true);
    conn.announce(TemplatesTopic);
    return { mbid, {} };
}

TemplateResult updateTemplate(db::Connection &conn, qint64 userid, qint64 mbid,
                              const TemplateFields &fields)
{
    const std::optional<MessageTemplate> stored = findTemplate(conn, userid, mbid);
    // The refusal has no field focus, as the template itself is gone.
    if (!stored)
        return { 0, { kMissing } };
    // The notices find a system template by its name.
    const QString name = stored->system ? stored->fields.ming : fields.ming;
    int changed = 0;
    const bool written = writeUnique(
        conn, [&] { return nameTaken(conn, userid, name, mbid); },
        [&] {
            changed = conn.ExecuteSql(
                Sql("update hy_dxmoban set ming=?,neirong=? where mbid=? and userid=?",
                    { name, fields.neirong, mbid, userid }));
        });
    if (!written)
        return nameTakenResult(kSameAsOther, false);
    // The row vanished between findTemplate and the update, so the refusal is the same as for a
    // missing template.
    if (changed == 0)
        return { 0, { kMissing } };
    conn.announce(TemplatesTopic);
    return { mbid, {} };
}

QString templateDeleteRefusal(db::Connection &conn, qint64 userid, qint64 mbid)
{
    const std::optional<MessageTemplate> stored = findTemplate(conn, userid, mbid);
    // Only a system template refuses; a missing one gives an empty text and the delete goes on.
    return stored && stored->system ? u"系统模板无法删除!"_s : QString();
}

QString deleteTemplate(db::Connection &conn, qint64 userid, qint64 mbid)
{
    // The system's templates are deleted by no statement of ours, whatever the grid showed.
    conn.ExecuteSql(
        Sql("delete from hy_dxmoban where mbid=? and xt<>1 and userid=?", { mbid, userid }));
    // After the delete, a template that is still found is a system one kept by xt<>1, so the
    // refusal is returned. A template not found counts as deleted.
    if (QString refusal = templateDeleteRefusal(conn, userid, mbid); !refusal.isEmpty())
        return refusal;
    // Announced also when the row was already gone before the delete.
    conn.announce(TemplatesTopic);
    return {};
}

// There is one signature row per account. writeUnique's false means a row already existed or
// appeared during the write.
bool ensureSignature(db::Connection &conn, qint64 userid, qint64 did)
{
    const auto exists = [&] {
        return !conn.GetRecordset(Sql("select qmid from hy_dxqianming where userid=?", { userid }))
                    .isEmpty();
    };
    // Another workstation opening its list at the same moment may make it first.
    return writeUnique(conn, exists, [&] {
        const QString store = conn.GetRecordset(Sql("select ming from hy_dian where did=? and userid=?",
                                                    { did, userid }))
                                  .text(u"ming");
        conn.Insert(u"hy_dxqianming"_s,
                    { { "userid", userid }, { "ming", gbk::leftBytes(store, 6) } });
    });
}

QString withGreeting(const QString &text, bool on)
{
    // Prepends without looking, so turning it on twice gives two headers.
    if (on)
        return kGreeting + text;
    QString without = text;
    // Removes every occurrence, not only the leading one.
    return without.remove(kGreeting);
}

QString testText(const QString &text, bool system, const QDateTime &now)
{
    // "{客户}" is filled for every test; the time and amounts are filled only for system templates.
    members::Placeholders values { { u"{客户}"_s, u"客户"_s } };
    if (system) {
        values.append({ u"{时间}"_s, members::noticeTime(now) });
        for (const QString &amount : kTestAmounts)
            values.append({ amount, u"100"_s });
    }
    return members::fillTemplate(text, values);
}

QString testSendRefusal(const AccountSms &account, const QString &text, const QString &queued)
{
    if (!account.switchedOn)
        return members::kSmsSwitchedOff;
    // The stock pays for what is queued, the time and amounts filled in.
    if (messageCount(queued) > account.stock)
        return members::kNotEnoughStock;
    if (countedLength(text) > kMaxLength)
        return kTooLong;
    return {};
}

} // namespace tavelro::sms
