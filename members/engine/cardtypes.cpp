/*
 * Keeps the member card types in hy_hylei, with their rules in four side tables: discount, points,
 * counted goods and recharge minimum. Saving a form first runs checkForm, which reads and
 * validates the typed fields without the database. Then, in one transaction, the code checks that
 * the name is unique and locks the counted goods. It writes the type row, replaces the rule rows
 * of each switched-on rule, announces topics::CardTypes and commits. loadCardType reads a type
 * back together with the rules of its switches that are on. The free predicates turn a loaded
 * CardType into the decisions made at the desk: expiry, points, what a checkout debits, and
 * renewal, recharge, first posting and moving a card.
 */
#include "cardtypes.h"
#include "topics.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/recordset.h"
#include "foundation/db/rowlock.h"
#include "foundation/db/transaction.h"
#include "foundation/util/figures.h"

#include <algorithm>

namespace tavelro::members {

namespace {

    // The rule rows of one type, every rule table keyed and filtered the same way.
    db::Recordset ruleRows(db::Connection &conn, const db::Sql &select, const db::Sql &order,
                           qint64 userid, qint64 lid)
    {
        // The filter is appended after the caller's select and before its order, so every rule
        // table is limited to one type of one account.
        return conn.GetRecordset(select + db::Sql(" where lid=? and userid=?", { lid, userid })
                                 + order + db::Sql::byKey());
    }

    // A rule value as typed. The number edit lets a lone sign or point through before a digit:
    // that, like an empty field, is 0. Anything else is held to its field's rule ("1e3" is no
    // number).
    Figure typedValue(const QString &text, const FigureRule &rule)
    {
        const QString t = text.trimmed();
        if (t.isEmpty() || t == u"-" || t == u"." || t == u"-.")
            return {};
        return readFigure(t, rule);
    }

    struct RuleValues
    {
        Decimal percent, spend, points, uses, price, minimum;
    };

    CardTypeResult refused(const QString &text, CardTypeField field)
    {
        // Key 0 marks no saved row; the text and field say what to show and where.
        return { 0, text, field };
    }

    // The form's checks, in the order the operator meets them; fills the values when they pass.
    CardTypeResult checkForm(const CardTypeForm &form, RuleValues &v)
    {
        const QString name = form.ming.trimmed();
        if (name.isEmpty())
            return refused(kCardTypeNameEmpty, CardTypeField::Name);
        if (name.size() > kCardTypeNameMax)
            return refused(kCardTypeNameTooLong, CardTypeField::Name);
        if (form.beizhu.size() > kCardTypeRemarkMax)
            return refused(kCardTypeRemarkTooLong, CardTypeField::Remark);

        // Each value read, or the refusal for its field. The renewal price and the minimum are
        // money; the others are numbers as the number field takes them (the dialog's fields take
        // digits only, a type from an older edition may hold a fraction).
        const auto read = [](const QString &text, Decimal &into, CardTypeField field,
                             CardTypeResult &result, const FigureRule &rule = figures::Quantity) {
            const Figure value = typedValue(text, rule);
            if (!value.ok())
                result = refused(figureFaultText(value.fault, rule), field);
            else
                into = value.value;
            return value.ok();
        };
        // Stays default unless a read fails, so reaching the end means every field passed.
        CardTypeResult result;
        // For example, "85" passes, "0" is refused as zero, and "-5" or "120" are refused as out
        // of range; 100 itself is accepted.
        if (form.zhekou) {
            if (!read(form.percent, v.percent, CardTypeField::Discount, result))
                return result;
            if (v.percent.isZero())
                return refused(kCardTypeDiscountZero, CardTypeField::Discount);
            // A member pays a part of the price, never more than it.
            if (v.percent.isNegative() || v.percent > Decimal::fromInt(100))
                return refused(kCardTypeDiscountRange, CardTypeField::Discount);
        }
        if (form.jifen) {
            // Spend is read first, so its fault is reported when both fields are bad; either fault
            // is shown on the Points field.
            if (!read(form.spend, v.spend, CardTypeField::Points, result)
                || !read(form.points, v.points, CardTypeField::Points, result))
                return result;
            // A zero spend step would make pointsEarned earn nothing, and zero points would award
            // nothing.
            if (v.spend.isZero() || v.points.isZero())
                return refused(kCardTypePointsZero, CardTypeField::Points);
        }
        if (form.jici) {
            // The price is checked as money before the uses; either failure stops the check at
            // that field.
            if (!read(form.price, v.price, CardTypeField::Price, result, figures::Money)
                || !read(form.uses, v.uses, CardTypeField::Uses, result))
                return result;
            // A counted stored-value card buys its uses by recharge: its renewal price may be 0.
            if (!form.chongzhi && v.price.isZero())
                return refused(kCardTypePriceEmpty, CardTypeField::Price);
            // Without goods, sellsGoods would refuse every item for a counted card.
            if (form.countedGoods.isEmpty())
                return refused(kCardTypeNoGoods, CardTypeField::Goods);
        }
        // An empty minimum reads as 0, which rechargeRefusal treats as no minimum.
        if (form.chongzhi
            && !read(form.minimum, v.minimum, CardTypeField::Minimum, result, figures::Money))
            return result;
        return result;
    }

    bool nameTaken(db::Connection &conn, qint64 userid, const QString &name, qint64 exceptLid)
    {
        // An add passes 0 as exceptLid, so a match on any row of the account counts as taken.
        return !conn.GetRecordset(db::Sql("select lid from hy_hylei where ming=? and lid<>? and "
                                          "userid=?",
                                          { name, exceptLid, userid }))
                    .isEmpty();
    }

    // Counted goods are kept by id; one that is no goods of the account (deleted since it was
    // chosen) would count nothing at the desk. Each is held against its deletion until the save
    // commits.
    bool allGoodsOfAccount(db::Connection &conn, qint64 userid, const QList<qint64> &spids)
    {
        for (qint64 spid : spids) {
            // Stops at the first goods that cannot be locked, and the save is then refused.
            if (!db::lockForUse(conn, "hy_shangpin", "spid", spid, userid))
                return false;
        }
        return true;
    }

    void deleteRules(db::Connection &conn, qint64 userid, qint64 lid, const char *table)
    {
        // The table name always comes from a fixed literal in this file, quoted as an identifier.
        conn.ExecuteSql(db::Sql("delete from ") + db::Sql::identifier(QString::fromLatin1(table))
                        + db::Sql(" where lid=? and userid=?", { lid, userid }));
    }

    // The rule rows of every switch that is on, after those of an earlier save are gone.
    void writeRules(db::Connection &conn, qint64 userid, qint64 lid, const CardTypeForm &form,
                    const RuleValues &v)
    {
        // Deletes this type's rows in the table, then inserts one row with userid and lid placed
        // first. Tables of switches that are off are not touched, and loadCardType reads a table
        // only when its switch is on.
        const auto replace = [&](const char *table, db::Connection::Values values) {
            deleteRules(conn, userid, lid, table);
            values.insert(values.begin(), { { "userid", userid }, { "lid", lid } });
            conn.Insert(QString::fromLatin1(table), values);
        };
        const auto dec = [](Decimal d) { return QVariant::fromValue(d); };
        if (form.jifen)
            replace("hy_hyjifen", { { "xiaofei", dec(v.spend) }, { "jifen", dec(v.points) } });
        if (form.zhekou)
            replace("hy_hyzhekou", { { "zhekou", dec(v.percent) } });
        // Writes one row per counted goods, each carrying the same uses and price, which is why
        // the form is refilled from the first row alone.
        if (form.jici) {
            deleteRules(conn, userid, lid, "hy_hyjici");
            for (qint64 spid : form.countedGoods)
                conn.Insert(QStringLiteral("hy_hyjici"),
                            { { "userid", userid },
                              { "lid", lid },
                              { "spid", spid },
                              { "shu", dec(v.uses) },
                              { "jine", dec(v.price) } });
        }
        if (form.chongzhi)
            replace("hy_hychongzhi", { { "zuidi", dec(v.minimum) } });
    }

    // Every rule table, used by deleteCardType to remove all of a type's rules whatever its
    // switches are.
    const char *const kRuleTables[] = { "hy_hyjici", "hy_hyjifen", "hy_hyzhekou", "hy_hychongzhi" };

} // namespace

db::Sql cardTypeListSelect(qint64 userid)
{
    return db::Sql("select lid,ming,jifen,zhekou,jici,chongzhi,daoqi from hy_hylei where userid=?",
                   { userid });
}

// The column of cardTypeListSelect's rows that identifies each type.
QString cardTypeListKey()
{
    return QStringLiteral("lid");
}

std::optional<CardType> loadCardType(db::Connection &conn, qint64 userid, qint64 lid)
{
    db::Recordset rs = conn.GetRecordset(
        db::Sql("select * from hy_hylei where lid=? and userid=?", { lid, userid })
        + db::Sql::byKey());
    // An unknown lid, or one belonging to another account, gives nothing.
    if (rs.isEmpty())
        return std::nullopt;
    CardType type;
    type.lid = lid;
    type.ming = rs.text(u"ming");
    type.beizhu = rs.text(u"beizhu");
    type.zhekou = rs.flag(u"zhekou");
    type.jifen = rs.flag(u"jifen");
    type.jici = rs.flag(u"jici");
    type.chongzhi = rs.flag(u"chongzhi");
    type.daoqi = rs.flag(u"daoqi");

    // A one-row rule is read newest first: a save that failed part-way may have left an older
    // row behind the one it wrote.
    if (type.zhekou) {
        rs = ruleRows(conn, db::Sql("select zhekou from hy_hyzhekou"),
                      db::Sql(" order by zkid desc"), userid, lid);
        // With no rule row, the discount stays unset and loadCardTypeForm leaves the percent
        // empty.
        if (!rs.isEmpty())
            type.discountPercent = rs.decimal(u"zhekou");
    }
    if (type.jifen) {
        rs = ruleRows(conn, db::Sql("select xiaofei, jifen from hy_hyjifen"),
                      db::Sql(" order by jfid desc"), userid, lid);
        if (!rs.isEmpty()) {
            type.pointsStep = rs.decimal(u"xiaofei");
            type.pointsPerStep = rs.decimal(u"jifen");
        }
    }
    if (type.jici) {
        // Ordered by key, so "the first row" is the same on every back end and every read.
        rs = ruleRows(conn, db::Sql("select jcid, spid, shu, jine from hy_hyjici"),
                      db::Sql(" order by jcid"), userid, lid);
        for (; !rs.atEnd(); rs.next())
            type.counted.push_back({ rs.integer(u"jcid"), rs.integer(u"spid"), rs.decimal(u"shu"),
                                     rs.decimal(u"jine") });
    }
    if (type.chongzhi) {
        rs = ruleRows(conn, db::Sql("select zuidi from hy_hychongzhi"),
                      db::Sql(" order by czid desc"), userid, lid);
        if (!rs.isEmpty())
            type.minimumRecharge = rs.decimal(u"zuidi");
    }
    return type;
}

// Looks at every type's counted-goods rows, whatever that type's jici switch is now.
bool anyTypeCountsGoods(db::Connection &conn, qint64 userid, qint64 spid)
{
    return !conn.GetRecordset(db::Sql("select jcid from hy_hyjici where spid=? and userid=?",
                                      { spid, userid }))
                .isEmpty();
}

bool expiryPassed(const CardType &type, const QDate &expiry, const QDate &today)
{
    // The expiry day itself has not yet passed. For example, an expiry of the 10th is passed on
    // the 11th but not on the 10th; a null date never is.
    return type.daoqi && expiry.isValid() && expiry < today;
}

bool expiryAcceptable(const QDate &expiry, const QDate &today)
{
    // Strictly after today, so an expiry of today is refused.
    return expiry.isValid() && expiry > today;
}

qint64 pointsEarned(const CardType &type, Decimal base)
{
    // A type without points, or with a zero step, earns nothing, which also avoids dividing by
    // zero.
    if (!type.jifen || type.pointsStep.isZero())
        return 0;
    // base times points per step, divided by the step; for example, 200 spent, 5 points per 100,
    // gives 10.
    return Decimal::mulDiv(base, type.pointsPerStep, type.pointsStep, 0).toWholeUnits();
}

bool paysInMoney(const CardType &type)
{
    // A counted card that also takes recharges pays in uses, not money.
    return type.chongzhi && !type.jici;
}

bool unlimitedUses(const CardType &type)
{
    const CountedGoods *first = type.firstCounted();
    // A counted type with no goods rows is not unlimited.
    return type.jici && first && first->shu.isZero();
}

// A type that is not counted sells every goods; a counted one sells only the goods it lists.
bool sellsGoods(const CardType &type, qint64 spid)
{
    return !type.jici
        || std::any_of(type.counted.begin(), type.counted.end(),
                       [spid](const CountedGoods &g) { return g.spid == spid; });
}

bool checkoutDebitsBalance(const CardType &type)
{
    // A counted card debits uses unless they are unlimited; any other card debits only when it
    // pays in money.
    return type.jici ? !unlimitedUses(type) : paysInMoney(type);
}

// Renewal is open only to counted types that are not also stored-value.
std::optional<QString> renewalRefusal(const CardType &type)
{
    if (!type.jici)
        return kRenewalNotCounted;
    if (type.chongzhi)
        return kRenewalStoredValue;
    return std::nullopt;
}

std::optional<QString> rechargeRefusal(const CardType &type, Decimal cash)
{
    if (!type.chongzhi)
        return kRechargeNotStoredValue;
    // A minimum of 0 sets no floor; cash equal to the minimum passes.
    if (type.minimumRecharge > Decimal() && cash < type.minimumRecharge)
        return QStringLiteral("充值金额不够,该充值卡最低须冲") + type.minimumRecharge.toPlainText()
            + QStringLiteral("元");
    return std::nullopt;
}

// The stored-value check comes first, so a counted stored-value type starts with a recharge, not a
// renewal.
FirstPosting firstPostingOnIssue(const CardType &type, bool addingOldMember)
{
    if (addingOldMember)
        return FirstPosting::None;
    if (type.chongzhi)
        return FirstPosting::Recharge;
    return type.jici ? FirstPosting::Renewal : FirstPosting::None;
}

bool canMoveCard(const CardType &from, const CardType &to)
{
    // Discount, points and validity may differ between the two types; the card must keep how it
    // pays.
    return from.jici == to.jici && from.chongzhi == to.chongzhi;
}

std::optional<CardTypeForm> loadCardTypeForm(db::Connection &conn, qint64 userid, qint64 lid)
{
    const std::optional<CardType> type = loadCardType(conn, userid, lid);
    if (!type)
        return std::nullopt;
    CardTypeForm form;
    form.ming = type->ming;
    form.beizhu = type->beizhu;
    form.zhekou = type->zhekou;
    form.jifen = type->jifen;
    form.jici = type->jici;
    form.chongzhi = type->chongzhi;
    form.daoqi = type->daoqi;
    // The percent is filled only when a discount row was found.
    if (type->zhekou && type->discountPercent)
        form.percent = type->discountPercent->toPlainText();
    if (type->jifen) {
        form.spend = type->pointsStep.toPlainText();
        form.points = type->pointsPerStep.toPlainText();
    }
    // Uses and price come from the first counted row, the same pair that writeRules stores on
    // every row.
    if (const CountedGoods *first = type->firstCounted()) {
        form.uses = first->shu.toPlainText();
        form.price = first->jine.toPlainText();
    }
    for (const CountedGoods &goods : type->counted)
        form.countedGoods.append(goods.spid);
    if (type->chongzhi)
        form.minimum = type->minimumRecharge.toPlainText();
    return form;
}

CardTypeResult addCardType(db::Connection &conn, qint64 userid, const CardTypeForm &form)
{
    return db::runPosting(conn, [&]() -> CardTypeResult {
        RuleValues values;
        // The form is checked before the transaction opens, so a badly typed form never touches
        // the database.
        if (CardTypeResult checked = checkForm(form, values); !checked.ok())
            return checked;
        db::Transaction transaction(conn);
        // The trimmed name is checked for uniqueness and is also the one stored. A refusal returns
        // without commit.
        if (nameTaken(conn, userid, form.ming.trimmed(), 0))
            return refused(kCardTypeExists, CardTypeField::Name);
        if (form.jici && !allGoodsOfAccount(conn, userid, form.countedGoods))
            return refused(kCardTypeNoGoods, CardTypeField::Goods);
        const auto flag = [](bool on) { return on ? 1 : 0; };
        // The rule rows carry the key the database gave this row, whatever other accounts add.
        const qint64 lid = conn.Insert(QStringLiteral("hy_hylei"),
                                       { { "userid", userid },
                                         { "ming", form.ming.trimmed() },
                                         { "jifen", flag(form.jifen) },
                                         { "zhekou", flag(form.zhekou) },
                                         { "jici", flag(form.jici) },
                                         { "chongzhi", flag(form.chongzhi) },
                                         { "daoqi", flag(form.daoqi) },
                                         { "beizhu", form.beizhu } });
        // Writes the rules under the lid just inserted.
        writeRules(conn, userid, lid, form, values);
        conn.announce(topics::CardTypes);
        transaction.commit();
        return { lid, {} };
    });
}

CardTypeResult editCardType(db::Connection &conn, qint64 userid, qint64 lid,
                            const CardTypeForm &form)
{
    return db::runPosting(conn, [&]() -> CardTypeResult {
        RuleValues values;
        if (CardTypeResult checked = checkForm(form, values); !checked.ok())
            return checked;
        db::Transaction transaction(conn);
        // Held until the commit: a delete of the type waits, rather than leave its rules behind.
        if (!db::lockForChange(conn, "hy_hylei", "lid", lid, userid))
            return refused(kCardTypeMissing, CardTypeField::None);
        if (nameTaken(conn, userid, form.ming.trimmed(), lid))
            return refused(kCardTypeSameAsOther, CardTypeField::Name);
        if (form.jici && !allGoodsOfAccount(conn, userid, form.countedGoods))
            return refused(kCardTypeNoGoods, CardTypeField::Goods);
        const auto flag = [](bool on) { return on ? 1 : 0; };
        // The row is rewritten with all the switches, and the rules of each switch that is on are
        // then replaced.
        conn.ExecuteSql(
            db::Sql("update hy_hylei set ming=?,jifen=?,zhekou=?,jici=?,chongzhi=?,daoqi=?,beizhu=? "
                    "where lid=? and userid=?",
                    { form.ming.trimmed(), flag(form.jifen), flag(form.zhekou), flag(form.jici),
                      flag(form.chongzhi), flag(form.daoqi), form.beizhu, lid, userid }));
        writeRules(conn, userid, lid, form, values);
        conn.announce(topics::CardTypes);
        transaction.commit();
        return { lid, {} };
    });
}

QStringList goodsNames(db::Connection &conn, qint64 userid, const QList<qint64> &spids)
{
    // Returns one name per id in the same order, with an empty string for goods that are no longer
    // found.
    QStringList names;
    for (qint64 spid : spids) {
        const db::Recordset rs = conn.GetRecordset(
            db::Sql("select ming from hy_shangpin where spid=? and userid=?", { spid, userid }));
        names.append(rs.isEmpty() ? QString() : rs.text(u"ming"));
    }
    return names;
}

CardTypeResult deleteCardType(db::Connection &conn, qint64 userid, qint64 lid)
{
    return db::runPosting(conn, [&]() -> CardTypeResult {
        db::Transaction transaction(conn);
        db::lockForChange(conn, "hy_hylei", "lid", lid, userid);
        // Any member holding the type blocks the delete, and nothing is removed.
        if (!conn.GetRecordset(
                     db::Sql("select hyid from hy_hy where lid=? and userid=?", { lid, userid }))
                 .isEmpty())
            return refused(kCardTypeInUse, CardTypeField::None);
        conn.ExecuteSql(db::Sql("delete from hy_hylei where lid=? and userid=?", { lid, userid }));
        // Rule rows go for all four tables, including those of switches that are off.
        for (const char *table : kRuleTables)
            deleteRules(conn, userid, lid, table);
        conn.announce(topics::CardTypes);
        transaction.commit();
        return { lid, {} };
    });
}

} // namespace tavelro::members
