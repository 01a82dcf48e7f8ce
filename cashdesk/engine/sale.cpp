/*
 * Prices, checks and posts a member's checkout, and loads or voids a posted sale. Grid cells are
 * read as text: priced reads each cell under its column's rule, lineFault adds sign and range
 * rules, and both saleLinesFault (before the confirmation) and postSale (inside the posting) run
 * it. saleTotals, typeDiscount and confirmation give the confirmation dialog read-only figures.
 * postSale locks the member, runs every check, then writes the top-up, the numbered charge, the
 * line rows and the stock movements before committing with or without a notice; voidSale reverses
 * the charge, lines and movements in its own transaction.
 */
#include "sale.h"
#include "checkout.h"
#include "kinds.h"

#include "accounts/engine/employees.h"
#include "accounts/engine/options.h"
#include "documents/journal.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/transaction.h"
#include "foundation/platform/clock.h"
#include "foundation/util/figures.h"
#include "goods/engine/stockposting.h"
#include "members/engine/cardtypes.h"
#include "members/engine/topics.h"

#include <algorithm>
#include <limits>
#include <tuple>

using namespace Qt::StringLiterals;

namespace tavelro::cashdesk {

using namespace members;

namespace {

    // Option group read by voidSale for its void switch.
    const QString kGroup = u"xiaofei"_s;

    QString lineError(const SaleLine &line, const QString &what)
    {
        // Row "3", name "Tea" and kSaleQuantityZero give "错误:第3行,Tea数量不能为0!".
        return u"错误:第"_s + line.row + u"行,"_s + line.name + what;
    }

    // A line's cells as the sale posts them, after the cell checks of OK.
    struct PricedLine
    {
        qint64 spid = 0;
        bool kept = false; // the goods is kept in stock
        Decimal shu;
        Decimal jia;
        Decimal zhekou;
        Decimal jine;
    };

    // The line's cells read whole under their columns' rules into `l`, or why one holds no
    // figure its column keeps, in the words after the line's name ("单价不是有效的数字!").
    std::optional<QString> priced(const SaleLine &line, bool kept, PricedLine &l)
    {
        l = { line.spid, kept, {}, {}, {}, {} };
        // Each entry binds a cell's text, its column name, its rule and the field of `l` it fills
        // by reference; the loop writes straight into `l`, and the first faulty cell in the order
        // quantity, price, discount, amount decides the text.
        const std::tuple<const QString &, QString, const FigureRule &, Decimal &> cells[] = {
            { line.shu, u"数量"_s, figures::Quantity, l.shu },
            { line.jia, u"单价"_s, figures::Money, l.jia },
            { line.zhekou, u"折扣"_s, figures::Quantity, l.zhekou },
            { line.jine, u"金额"_s, figures::Money, l.jine },
        };
        for (const auto &[text, column, rule, into] : cells) {
            const Figure figure = readFigure(text, rule);
            if (!figure.ok())
                return figureFaultText(column, figure.fault, rule);
            into = figure.value;
        }
        return std::nullopt;
    }

    // Why the line's figures may not be posted, in the words after its name. A line brings goods
    // back by its quantity alone: a price or discount below 0, or an amount whose sign is not
    // its quantity's, would pay the card for goods sold (or charge it for goods brought back).
    // What the line comes to before and after its discount stays within a figure's limit too:
    // the confirmation totals the one, the grid shows the other.
    std::optional<QString> lineFault(const SaleLine &line, bool kept, PricedLine &l)
    {
        if (std::optional<QString> fault = priced(line, kept, l))
            return fault;
        if (l.shu.isZero())
            return kSaleQuantityZero;
        if (l.jia.isNegative())
            return kSalePriceNegative;
        if (l.zhekou.isNegative())
            return kSaleDiscountNegative;
        // An amount of 0 passes on any quantity; quantity -2 with amount 20 is refused, quantity
        // -2 with amount -20 passes.
        if (!l.jine.isZero() && l.jine.isNegative() != l.shu.isNegative())
            return kSaleAmountSign;
        constexpr FigureRule anyDecimals { Decimal::Places };
        // Whatever fault checkFigure finds in a product, it is reported with this one range text.
        const QString beyond = u"金额"_s + figureFaultText(FigureFault::Range, anyDecimals);
        try {
            // Both products can throw DecimalOverflow; it is caught and given the same range text.
            for (const Decimal made : { l.jia * l.shu, lineAmount(l.zhekou, l.jia, l.shu) }) {
                if (checkFigure(made, anyDecimals) != FigureFault::None)
                    return beyond;
            }
        } catch (const DecimalOverflow &) {
            return beyond;
        }
        return std::nullopt;
    }

} // namespace

Decimal lineAmount(Decimal percent, Decimal price, Decimal quantity)
{
    // The exact product of the three, rounded once: percent × price first and then the quantity
    // would round twice, and a half could move.
    using Wide = __int128;
    // Each raw value carries Decimal::Scale, so the product of three carries Scale cubed, and the
    // percent adds a factor of 100.
    const Wide scale = Decimal::Scale;
    const Wide divisor = scale * scale * scale * 100; // three scaled figures and the percent
    // Two 64-bit raws multiply within 128 bits without overflow; only the third factor needs the
    // check.
    Wide product = Wide(percent.raw()) * Wide(price.raw());
    if (__builtin_mul_overflow(product, Wide(quantity.raw()), &product))
        throw DecimalOverflow();
    Wide units = product / divisor;
    const Wide rest = product % divisor;
    // Half away from zero: 85 × 10 × 1 leaves 8 units with a rest of exactly half the divisor,
    // giving 9; with quantity -3 the product is -25.5 and becomes -26.
    if (2 * (rest < 0 ? -rest : rest) >= divisor)
        units += product < 0 ? -1 : 1;
    // The bound is qint64's maximum over Decimal::Scale on both sides, so a whole-unit result that
    // a scaled raw could not hold throws.
    if (units > std::numeric_limits<qint64>::max() / Decimal::Scale
        || units < -(std::numeric_limits<qint64>::max() / Decimal::Scale))
        throw DecimalOverflow();
    return Decimal::fromInt(qint64(units));
}

std::optional<QString> saleLinesFault(const QList<SaleLine> &lines)
{
    for (const SaleLine &line : lines) {
        if (line.spid == 0)
            continue;
        PricedLine l;
        if (const std::optional<QString> fault = lineFault(line, false, l))
            return lineError(line, *fault);
    }
    return std::nullopt;
}

SaleTotals saleTotals(const QList<SaleLine> &lines)
{
    SaleTotals totals;
    for (const SaleLine &line : lines) {
        if (line.spid == 0)
            continue;
        const Decimal shu = shownFigure(line.shu);
        totals.shu += shu;
        totals.yuanjia += shownFigure(line.jia) * shu;
        totals.jine += shownFigure(line.jine);
    }
    return totals;
}

Decimal typeDiscount(db::Connection &conn, qint64 userid, qint64 lid)
{
    const db::Recordset type = conn.GetRecordset(
        db::Sql("select zhekou from hy_hylei where lid=? and userid=?", { lid, userid })
        + db::Sql::byKey());
    // No type row, or its switch off, means no discount: 100.
    if (type.isEmpty() || !type.flag(u"zhekou"))
        return Decimal::fromInt(100);
    // The row with the highest zkid is the one used.
    const db::Recordset rule = conn.GetRecordset(
        db::Sql("select zhekou from hy_hyzhekou where lid=? and userid=? order by zkid desc",
                { lid, userid })
        + db::Sql::byKey());
    if (rule.isEmpty())
        throw db::DbError(u"该会员卡类别没有折扣设置!"_s);
    return rule.decimal(u"zhekou");
}

std::optional<Confirmation> confirmation(db::Connection &conn, qint64 userid, qint64 hyid,
                                         const SaleTotals &totals, Decimal typePercent)
{
    const db::Recordset member = conn.GetRecordset(
        db::Sql("select lid,yufu from hy_hy where hyid=? and userid=?", { hyid, userid })
        + db::Sql::byKey());
    if (member.isEmpty())
        return std::nullopt;
    const std::optional<CardType> type = loadCardType(conn, userid, member.integer(u"lid"));
    if (!type)
        return std::nullopt;
    Confirmation c;
    c.counted = type->jici;
    c.needed = checkoutDebitsBalance(*type);
    c.balance = member.decimal(u"yufu");
    // On a counted card both gross and due are the total quantity, so the computed percent is 100.
    c.gross = c.counted ? totals.shu : totals.yuanjia;
    c.due = c.counted ? totals.shu : totals.jine;
    if (!c.gross.isZero()) {
        // Truncated toward zero, as the dialog shows it.
        const __int128 percent = __int128(c.due.raw()) * 100 / c.gross.raw();
        // The Decimal scales cancel in the ratio above: due 8.99 over gross 10 gives 89.9,
        // truncated to 89; the clamp keeps extreme ratios within int. With a gross of 0 the
        // discount stays 100.
        c.discount = int(std::clamp<__int128>(percent, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
    }
    // The type's own percent stands for a computed one within 1 of it, which the whole-unit
    // rounding of the lines makes. A counted card's due is its gross: 100 stays.
    if (!c.counted) {
        // The type's percent truncated to whole units; type 85 against a computed 84 or 86 shows
        // 85, against 83 the 83 stands.
        const qint64 typeWhole = typePercent.raw() / Decimal::Scale;
        if (typeWhole - c.discount == 1 || typeWhole - c.discount == -1)
            c.discount = int(typeWhole);
    }
    c.after = c.balance - c.due;
    return c;
}

SaleResult postSale(db::Connection &conn, qint64 userid, documents::DocumentNumber &doc,
                    const SaleRequest &request, bool notify)
{
    return db::runPosting(conn, [&]() -> SaleResult {
        SaleResult result;
        auto refuse = [&](const QString &text, bool row = false) {
            result.refusal = text;
            result.rowRefusal = row;
            return result;
        };

        MemberPosting posting(conn, userid);
        // The member is locked before anything is read from it; the later checks and the relative
        // updates work on this row.
        if (const std::optional<QString> refusal = posting.lockMember(request, kSaleCardExpiredOrVoid))
            return refuse(*refusal);
        const db::Recordset &member = posting.member();
        const std::optional<CardType> type = loadCardType(conn, userid, member.integer(u"lid"));
        if (!type)
            return refuse(kNoMember);
        // Expiry is judged by the type's rules against today's date, with the same refusal as a
        // void card.
        if (expiryPassed(*type, member.date(u"daoqi"), platform::today()))
            return refuse(kSaleCardExpiredOrVoid);

        QList<PricedLine> lines;
        // Per line, in grid order: goods still held, then the figures, then whether the card's
        // type sells it; the first failure refuses the whole sale as a row message.
        for (const SaleLine &line : request.lines) {
            if (line.spid == 0)
                continue;
            const std::optional<bool> kept = goods::holdGoods(conn, userid, line.spid);
            if (!kept)
                return refuse(lineError(line, kSaleGoodsGone), true);
            PricedLine l;
            if (const std::optional<QString> fault = lineFault(line, *kept, l))
                return refuse(lineError(line, *fault), true);
            if (!sellsGoods(*type, line.spid))
                return refuse(lineError(line, kSaleNotCountedGoodsOfType), true);
            lines.append(l);
        }
        // Only grid rows with goods count; a grid of empty rows is refused.
        if (lines.isEmpty())
            return refuse(kSaleNoLines);
        if (request.jingshou == 0)
            return refuse(accounts::kEmployeeMissing);
        if (const std::optional<QString> refusal
            = documents::holdJournalNames(conn, userid, request.jingshou, 0))
            return refuse(*refusal);

        Decimal uses, amount;
        for (const PricedLine &l : std::as_const(lines)) {
            uses += l.shu;
            amount += l.jine;
        }
        // What the card gives: uses on a counted card with a limit, money on a stored-value card.
        const bool debits = checkoutDebitsBalance(*type);
        const Decimal base = type->jici ? uses : amount;
        const Decimal balance = member.decimal(u"yufu");
        if (const std::optional<QString> refusal = topUpRefusal(*type, request.topUp))
            return refuse(*refusal);
        const Decimal topUp = request.topUp;
        // A counted card is never topped up: 3 uses left against a base of 5 is refused whatever
        // topUp says.
        if (debits && type->jici && balance < base)
            return refuse(kSaleUsesShort);
        // Money cards count the agreed top-up: balance 50, base 80, top-up 30 passes; top-up 20 is
        // refused as a changed balance.
        if (debits && !type->jici && balance + topUp < base)
            return refuse(kSaleBalanceChanged);
        const Decimal earned = Decimal::fromInt(pointsEarned(*type, base));
        // The card is charged only when checkoutDebitsBalance says so; otherwise the change passed
        // to chargeCard is 0.
        const Decimal change = debits ? -base : Decimal();

        // The top-up is posted first, under its own number from postTopUp, so the balance it adds
        // is there when the sale is charged.
        if (!topUp.isZero())
            result.topUpBianhao = postTopUp(conn, userid, request, topUp);

        result.bianhao = doc.claim(conn, userid);
        chargeCard(conn, userid, request,
                   { kinds::Sale, result.bianhao, request.jingshou, amount, base, change, earned },
                   topUp);

        QList<goods::StockMovement> movements;
        for (const PricedLine &l : std::as_const(lines)) {
            // One row per posted line, with the figures as priced rather than as the grid showed
            // them.
            conn.ExecuteSql(db::Sql("insert into hy_spxfmx"
                                    " (userid, hyid, bianhao, spid, shu, jia, zhekou, jine, beizhu)"
                                    " values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                    { userid, request.hyid, result.bianhao, l.spid,
                                      QVariant::fromValue(l.shu), QVariant::fromValue(l.jia),
                                      QVariant::fromValue(l.zhekou), QVariant::fromValue(l.jine),
                                      request.beizhu }));
            // Goods not kept in stock get a line row and no movement.
            if (l.kept)
                movements.append({ l.spid, l.shu, l.jia, l.jine });
        }
        if (!movements.isEmpty()) {
            // Signed passes negative quantities through, so goods brought back raise the stock. A
            // refusal here returns without commit.
            if (const std::optional<QString> refusal = goods::postMovements(
                    conn, userid, kinds::Sale, goods::StockWay::Out, result.bianhao, request.did,
                    request.jingshou, request.beizhu, movements, goods::Signs::Signed))
                return refuse(*refusal);
        }
        result.base = base;
        result.earned = earned;
        result.points = member.decimal(u"jifen") + earned;
        if (!notify) {
            posting.commit();
            return result;
        }
        XiaofeiNotice n;
        n.phone = member.text(u"dianhua");
        n.holder = member.text(u"ming");
        n.bianhao = result.bianhao;
        n.hyid = request.hyid;
        n.earned = earned.toPlainText();
        n.points = result.points.toPlainText();
        n.store = request.store;
        result.noticeError = posting.commit(n, result.notice);
        return result;
    });
}

std::optional<StoredSale> loadSale(db::Connection &conn, qint64 userid, const QString &bianhao)
{
    std::optional<StoredOperation> operation = loadStoredOperation(conn, userid, bianhao);
    if (!operation || operation->lei != kinds::Sale.lei)
        return std::nullopt;
    StoredSale sale;
    sale.operation = *operation;
    sale.ygid = conn.GetRecordset(db::Sql("select ygid from hy_caiwumx where cwmxid=?",
                                          { operation->cwmxid }))
                    .integer(u"ygid");
    // The left join keeps a line whose goods was deleted, with empty name and unit; lines come in
    // spmxid order.
    for (db::Recordset rs = conn.GetRecordset(
             db::Sql("select a.spid,a.shu,a.jia,a.zhekou,a.jine,b.ming,b.danwei from hy_spxfmx a"
                     " left join hy_shangpin b on b.spid=a.spid and b.userid=a.userid"
                     " where a.bianhao=? and a.userid=? order by a.spmxid",
                     { bianhao, userid }));
         !rs.atEnd(); rs.next()) {
        sale.lines.append({ rs.integer(u"spid"), rs.text(u"ming"), rs.text(u"danwei"),
                            rs.decimal(u"shu"), rs.decimal(u"jia"), rs.decimal(u"zhekou"),
                            rs.decimal(u"jine") });
    }
    return sale;
}

std::optional<QString> voidSale(db::Connection &conn, qint64 userid, const QString &bianhao)
{
    return db::runPosting(conn, [&]() -> std::optional<QString> {
        // The void runs in its own transaction, committed only after the charge, lines and
        // movements are all taken back.
        db::Transaction transaction(conn);
        // The option comes first, so a switched-off void touches nothing; a false from
        // giveBackCharge is then the single case answered with kNoSuchSale.
        if (!accounts::optionOn(conn, userid, kGroup, u"允许作废"_s))
            return kVoidNotAllowed;
        // Locked, so that two workstations voiding the sale at once take it back once: the second
        // finds it gone. A sale from before the journal kept its effect: the rule of the card's type
        // now.
        if (!giveBackCharge(conn, userid, kinds::Sale, bianhao, checkoutDebitsBalance))
            return kNoSuchSale;
        conn.ExecuteSql(db::Sql("delete from hy_spxfmx where bianhao=? and userid=?",
                                { bianhao, userid }));
        goods::reverseMovements(conn, userid, kinds::Sale, goods::StockWay::Out, bianhao);
        transaction.commit();
        return std::nullopt;
    });
}

} // namespace tavelro::cashdesk
