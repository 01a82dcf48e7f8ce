/*
 * Issues, edits and reads back the account's member cards (hy_hy rows). An issue and an edit take
 * the same path: checkMemberCardForm refuses the typed form first, asStored trims the card number,
 * then inside one transaction the number and phone are checked against other cards, the named type
 * is held against deletion, and holderValues supplies the shared columns. An issue also picks the
 * card's first posting from its type and the back entry option and hands back a plan for it; an
 * edit may move the card only between compatible types. When the database refuses a write, the
 * number and phone check runs again after the transaction ends, so a card issued meanwhile
 * elsewhere comes back as a refusal instead of an error.
 */
#include "membercards.h"
#include "reminders.h"
#include "topics.h"

#include "accounts/engine/options.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/rowlock.h"
#include "foundation/db/transaction.h"
#include "foundation/util/figures.h"
#include "foundation/util/gbk.h"

#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace tavelro::members {

namespace {

    // Only refusal and field are set; hyid and the plan keep their defaults.
    MemberCardResult refused(const QString &text, MemberCardField field)
    {
        MemberCardResult result;
        result.refusal = text;
        result.field = field;
        return result;
    }

    // The typed points, consumption and balance once read; a figure after a refused one stays
    // zero.
    struct Figures
    {
        Decimal jifen, xiaofei, yufu;
        QString refusal; // the first figure's that its rule refuses
    };

    // Points are whole; consumption and balance are money (a counted card's uses alike).
    Figures typedFigures(const MemberCardForm &form)
    {
        Figures typed;
        // Each text is bound to its rule and to the member it fills, so the loop writes into typed
        // directly; the order decides which refusal is reported when several figures are wrong.
        const std::tuple<const QString &, const FigureRule &, Decimal &> fields[] = {
            { form.jifen, figures::Whole, typed.jifen },
            { form.xiaofei, figures::Money, typed.xiaofei },
            { form.yufu, figures::Money, typed.yufu },
        };
        for (const auto &[text, rule, into] : fields) {
            const Figure figure = readField(text, rule);
            if (!figure.ok()) {
                typed.refusal = figureFaultText(figure.fault, rule);
                break;
            }
            into = figure.value;
        }
        return typed;
    }

    // Whether the account issues cards as old members; this decides whether typed figures are
    // written and which first posting an issue gets.
    bool backEntry(db::Connection &conn, qint64 userid)
    {
        return accounts::optionOn(conn, userid, kCardOptionGroup, kBackEntryOption);
    }

    // Whether another card of the account (not `except`) has the number or the phone.
    bool cardOrPhoneTaken(db::Connection &conn, qint64 userid, const MemberCardForm &form,
                          qint64 except)
    {
        // A match on either the number or the phone counts; an issue passes 0 as except.
        return !conn.GetRecordset(db::Sql("select hyid from hy_hy where (bianhao=? or dianhua=?) "
                                          "and hyid<>? and userid=?",
                                          { form.bianhao, form.dianhua, except, userid }))
                    .isEmpty();
    }

    bool hasJournalRows(db::Connection &conn, qint64 userid, qint64 hyid)
    {
        // Any journal row of the card means postings have moved its figures.
        return !conn.GetRecordset(db::Sql("select cwmxid from hy_caiwumx where hyid=? and userid=?",
                                          { hyid, userid }))
                    .isEmpty();
    }

    // The select must stop before its where clause: the lid and account filter is appended here.
    bool hasRule(db::Connection &conn, qint64 userid, qint64 lid, const db::Sql &select)
    {
        return !conn.GetRecordset(select + db::Sql(" where lid=? and userid=?", { lid, userid }))
                    .isEmpty();
    }

    // Why a card of the type cannot be issued: a rule row the card will need is missing.
    QString missingRule(db::Connection &conn, qint64 userid, const CardType &type,
                        FirstPosting first)
    {
        // plan reads the first counted row's shu and jine for a renewal, so a type without one
        // must be refused here.
        if (first == FirstPosting::Renewal && !type.firstCounted())
            return kTypeLacksCounted;
        // The recharge and points rows are looked for in the table itself, because a switch that
        // is on without its row loads as the neutral rule and would pass unnoticed.
        if (first == FirstPosting::Recharge
            && !hasRule(conn, userid, type.lid, db::Sql("select czid from hy_hychongzhi")))
            return kTypeLacksRecharge;
        if (type.jifen && !hasRule(conn, userid, type.lid, db::Sql("select jfid from hy_hyjifen")))
            return kTypeLacksPoints;
        return {};
    }

    // The salesperson the card will name, held against its deletion until the commit; none (0)
    // for a name no employee has (any more).
    qint64 salespersonId(db::Connection &conn, qint64 userid, const QString &name)
    {
        // No name means no salesperson, without a query.
        if (name.isEmpty())
            return 0;
        const db::Recordset rs = conn.GetRecordset(
            db::Sql("select ygid from hy_yuangong where ming=? and userid=?", { name, userid })
            + db::Sql::forUse());
        return rs.isEmpty() ? 0 : rs.integer(u"ygid");
    }

    std::optional<CardType> typeNamed(db::Connection &conn, qint64 userid, const QString &name,
                                      const db::Sql &lock)
    {
        // lock is appended as given: a hold for use, or empty for a plain read.
        const db::Recordset rs = conn.GetRecordset(
            db::Sql("select lid from hy_hylei where ming=? and userid=?", { name, userid }) + lock);
        if (rs.isEmpty())
            return std::nullopt;
        // The type is read again by its key, with all its rule rows.
        return loadCardType(conn, userid, rs.integer(u"lid"));
    }

    // The type a card is issued with or moved to, held against its deletion until the commit.
    std::optional<CardType> typeForUse(db::Connection &conn, qint64 userid, const QString &name)
    {
        return typeNamed(conn, userid, name, db::Sql::forUse());
    }

    QStringList names(db::Connection &conn, const db::Sql &sql)
    {
        QStringList list;
        for (db::Recordset rs = conn.GetRecordset(sql); !rs.atEnd(); rs.next())
            list << rs.text(u"ming");
        return list;
    }

    // A card number is stored without blanks at either end: typed or scanned with one, it would
    // never be found again by the number printed on the card.
    MemberCardForm asStored(MemberCardForm form)
    {
        // Only the card number is trimmed; the other texts are stored as typed.
        form.bianhao = form.bianhao.trimmed();
        return form;
    }

    // The holder's columns, written alike by an issue and an edit.
    db::Connection::Values holderValues(db::Connection &conn, qint64 userid,
                                        const MemberCardForm &form, qint64 lid)
    {
        // The salesperson is resolved, and held, on each call; the birthday key is derived from
        // the birth date so both stay in step.
        return { { "lid", lid },
                 { "bianhao", form.bianhao },
                 { "ming", form.ming },
                 { "pinyin", form.pinyin },
                 { "dianhua", form.dianhua },
                 { "dizhi", form.dizhi },
                 { "chusheng", form.chusheng },
                 { "srmd", birthdayKey(form.chusheng) },
                 { "nong", form.nong ? 1 : 0 },
                 { "zheng", form.zheng },
                 { "ygid", salespersonId(conn, userid, form.salesperson) },
                 { "qq", form.qq },
                 { "beizhu", form.beizhu } };
    }

    // What the caller must open next for the new card, with the type's terms that posting needs.
    FirstPostingPlan plan(const CardType &type, FirstPosting kind, qint64 hyid,
                          const MemberCardForm &form)
    {
        FirstPostingPlan next;
        next.kind = kind;
        next.hyid = hyid;
        next.bianhao = form.bianhao;
        next.ming = form.ming;
        next.typeName = type.ming;
        next.dianhua = form.dianhua;
        next.typeExpires = type.daoqi;
        next.daoqi = form.daoqi;
        next.jici = type.jici;
        next.chongzhi = type.chongzhi;
        if (kind == FirstPosting::Renewal) {
            // Whole uses of the first counted row, e.g. a shu of 10 gives "10"; missingRule has
            // already made sure the row exists.
            next.uses = QString::number(type.firstCounted()->shu.toWholeUnits());
            next.price = type.firstCounted()->jine.toPlainText();
        } else if (kind == FirstPosting::Recharge) {
            next.minimum = type.minimumRecharge.toPlainText();
        }
        return next;
    }

} // namespace

QStringList cardTypeNames(db::Connection &conn, qint64 userid)
{
    return names(conn,
                 db::Sql("select ming from hy_hylei where userid=? order by lid", { userid }));
}

QStringList salespersonNames(db::Connection &conn, qint64 userid)
{
    return names(conn,
                 db::Sql("select ming from hy_yuangong where userid=? order by ygid", { userid }));
}

QString salespersonName(db::Connection &conn, qint64 userid, qint64 ygid)
{
    const db::Recordset rs = conn.GetRecordset(
        db::Sql("select ming from hy_yuangong where ygid=? and userid=?", { ygid, userid }));
    return rs.isEmpty() ? QString() : rs.text(u"ming");
}

std::optional<CardType> cardTypeNamed(db::Connection &conn, qint64 userid, const QString &name)
{
    return typeNamed(conn, userid, name, {});
}

qint64 salespersonForUse(db::Connection &conn, qint64 userid, qint64 ygid)
{
    // 0 both for no salesperson and for an id the lock finds no row for.
    return ygid != 0 && db::lockForUse(conn, "hy_yuangong", "ygid", ygid, userid) ? ygid : 0;
}

MemberCardResult checkMemberCardForm(const MemberCardForm &form)
{
    // The card number and holder must hold more than blanks; the type name and phone are tested as
    // typed.
    if (form.bianhao.trimmed().isEmpty())
        return refused(kCardNumberEmpty, MemberCardField::CardNumber);
    if (form.ming.trimmed().isEmpty())
        return refused(kHolderEmpty, MemberCardField::Name);
    if (form.typeName.isEmpty())
        return refused(kNoCardType, MemberCardField::Type);
    if (form.dianhua.isEmpty())
        return refused(kPhoneEmpty, MemberCardField::Phone);
    // Counted in GBK bytes: a phone typed in full-width digits is too long.
    if (gbk::byteLength(form.dianhua) != 11)
        return refused(kPhoneNot11, MemberCardField::Phone);
    // The figures are tested even when the issue will not write them, so a wrong figure refuses
    // any save.
    if (const QString refusal = typedFigures(form).refusal; !refusal.isEmpty())
        return refused(refusal, MemberCardField::Figures);
    return {};
}

MemberCardResult addMemberCard(db::Connection &conn, qint64 userid, const MemberCardForm &typed)
{
    return db::runPosting(conn, [&]() -> MemberCardResult {
        // The form is refused before any transaction opens.
        if (MemberCardResult checked = checkMemberCardForm(typed); !checked.ok())
            return checked;
        const MemberCardForm form = asStored(typed);
        try {
            db::Transaction transaction(conn);
            // Tested before the type is held, so a taken number refuses without touching the type.
            if (cardOrPhoneTaken(conn, userid, form, 0))
                return refused(kCardOrPhoneExists, MemberCardField::CardNumber);
            const std::optional<CardType> type = typeForUse(conn, userid, form.typeName);
            if (!type)
                return refused(kNoCardType, MemberCardField::Type);
            // The option is read inside the transaction, next to the writes it decides.
            const bool oldMember = backEntry(conn, userid);
            const FirstPosting first = firstPostingOnIssue(*type, oldMember);
            if (const QString missing = missingRule(conn, userid, *type, first); !missing.isEmpty())
                return refused(missing, MemberCardField::Type);

            // A new card's figures come from its postings; only an old member brings its own.
            const Figures typed = oldMember ? typedFigures(form) : Figures {};
            db::Connection::Values values = holderValues(conn, userid, form, type->lid);
            // userid leads the columns and the issue's own columns follow the holder's.
            values.insert(values.begin(), { "userid", userid });
            values.push_back({ "zuofei", 0 });
            values.push_back({ "jifen", QVariant::fromValue(typed.jifen) });
            values.push_back({ "xiaofei", QVariant::fromValue(typed.xiaofei) });
            values.push_back({ "yufu", QVariant::fromValue(typed.yufu) });
            values.push_back({ "daoqi", form.daoqi });
            const qint64 hyid = conn.Insert(u"hy_hy"_s, values);
            // Announced before the commit; the caller reads the plan from the result.
            conn.announce(topics::Members);
            transaction.commit();

            MemberCardResult result;
            result.hyid = hyid;
            result.next = plan(*type, first, hyid, form);
            return result;
        } catch (const db::DbError &) {
            // Another workstation may have issued the number or phone meanwhile; the unique index
            // refused this one. The transaction is over, so its card can be seen now.
            if (cardOrPhoneTaken(conn, userid, form, 0))
                return refused(kCardOrPhoneExists, MemberCardField::CardNumber);
            // Any other database failure passes on.
            throw;
        }
    });
}

MemberCardResult editMemberCard(db::Connection &conn, qint64 userid, qint64 hyid,
                                const MemberCardForm &typed)
{
    return db::runPosting(conn, [&]() -> MemberCardResult {
        if (MemberCardResult checked = checkMemberCardForm(typed); !checked.ok())
            return checked;
        const MemberCardForm form = asStored(typed);
        try {
            db::Transaction transaction(conn);
            // The card row is locked for update for the length of the edit.
            const db::Recordset card = conn.GetRecordset(
                db::Sql("select lid from hy_hy where hyid=? and userid=?", { hyid, userid })
                + db::Sql::forUpdate());
            if (card.isEmpty())
                return refused(kMemberMissing, MemberCardField::None);
            if (cardOrPhoneTaken(conn, userid, form, hyid))
                return refused(kCardOrPhoneOfAnother, MemberCardField::CardNumber);
            // A card whose type is gone has no from type, so any move is allowed.
            const std::optional<CardType> from = loadCardType(conn, userid, card.integer(u"lid"));
            const std::optional<CardType> to = typeForUse(conn, userid, form.typeName);
            if (!to)
                return refused(kNoCardType, MemberCardField::Type);
            if (from && !canMoveCard(*from, *to))
                return refused(kCardTypeMoveRefused, MemberCardField::Type);

            db::Connection::Values values = holderValues(conn, userid, form, to->lid);
            // An edit may void or restore the card; an issue always writes 0.
            values.push_back({ "zuofei", form.zuofei ? 1 : 0 });
            // Figures a posting moved are the postings' alone: writing back what the form loaded
            // would undo one made meanwhile.
            if (backEntry(conn, userid) && !hasJournalRows(conn, userid, hyid)) {
                // Reached only while no posting has touched the card, so the typed figures stand
                // for the card's start.
                const Figures typed = typedFigures(form);
                values.push_back({ "jifen", QVariant::fromValue(typed.jifen) });
                values.push_back({ "xiaofei", QVariant::fromValue(typed.xiaofei) });
                values.push_back({ "yufu", QVariant::fromValue(typed.yufu) });
            }
            // Without a type that expires and the expiry option on, the stored expiry date stays.
            if (to->daoqi && accounts::optionOn(conn, userid, kCardOptionGroup, kExpiryEditOption))
                values.push_back({ "daoqi", form.daoqi });

            // The column list is built from values in their order, each column bound to a
            // placeholder.
            db::Sql update("update hy_hy set ");
            bool firstColumn = true;
            for (const auto &[column, value] : values) {
                // std::exchange hands back true only for the first column, so every later column
                // gets a comma before it.
                if (!std::exchange(firstColumn, false))
                    update += db::Sql(",");
                update += db::Sql::identifier(QString::fromUtf8(column)) + db::Sql("=?");
                update.bind(value);
            }
            // The account filter stays on the update as on the select.
            conn.ExecuteSql(update + db::Sql(" where hyid=? and userid=?", { hyid, userid }));
            conn.announce(topics::Members);
            transaction.commit();
            MemberCardResult result;
            result.hyid = hyid;
            return result;
        } catch (const db::DbError &) {
            if (cardOrPhoneTaken(conn, userid, form, hyid))
                return refused(kCardOrPhoneOfAnother, MemberCardField::CardNumber);
            throw;
        }
    });
}

std::optional<StoredMemberCard> loadMemberCard(db::Connection &conn, qint64 userid, qint64 hyid)
{
    // The whole row is read; the columns below are picked by name.
    const db::Recordset rs = conn.GetRecordset(
        db::Sql("select * from hy_hy where hyid=? and userid=?", { hyid, userid }));
    if (rs.isEmpty())
        return std::nullopt;
    StoredMemberCard card;
    card.hyid = hyid;
    MemberCardForm &f = card.form;
    f.bianhao = rs.text(u"bianhao");
    f.ming = rs.text(u"ming");
    f.pinyin = rs.text(u"pinyin");
    f.dianhua = rs.text(u"dianhua");
    f.dizhi = rs.text(u"dizhi");
    f.chusheng = rs.date(u"chusheng");
    f.nong = rs.flag(u"nong");
    f.zheng = rs.text(u"zheng");
    // An employee since deleted, or none ("0"), shows no salesperson.
    f.salesperson = salespersonName(conn, userid, rs.integer(u"ygid"));
    f.qq = rs.text(u"qq");
    // Figures come back as plain decimal texts, as the form holds them.
    f.jifen = rs.decimal(u"jifen").toPlainText();
    f.xiaofei = rs.decimal(u"xiaofei").toPlainText();
    f.yufu = rs.decimal(u"yufu").toPlainText();
    f.daoqi = rs.date(u"daoqi");
    f.zuofei = rs.flag(u"zuofei");
    f.beizhu = rs.text(u"beizhu");
    // Reported so that the form can tell whether editMemberCard would still write typed figures.
    card.hasJournal = hasJournalRows(conn, userid, hyid);
    // A card whose type is gone shows no type name and keeps the flags' defaults.
    if (const std::optional<CardType> type = loadCardType(conn, userid, rs.integer(u"lid"))) {
        f.typeName = type->ming;
        card.typeExpires = type->daoqi;
        card.typeCounts = type->jici;
    }
    return card;
}

} // namespace tavelro::members
