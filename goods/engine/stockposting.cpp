/*
 * Posts, loads and voids purchase and return orders together with their stock movements. postOrder
 * checks every line's texts and holds the goods and the store. It then claims the number, writes
 * the hy_jintui lines and hands the parsed movements to postMovements. postMovements writes the
 * hy_kucunmx rows and upserts hy_kucun and hy_ckkucun. voidOrder calls reverseMovements, which
 * takes the stored movements back and deletes them, and then removes the order lines.
 * postMovements and reverseMovements require an open transaction, take any document kind, and
 * announce kStockTopic when done.
 */
#include "stockposting.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/rowlock.h"
#include "foundation/db/transaction.h"
#include "foundation/util/figures.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavelro::goods {

namespace {

    // A figure of a line: the grid's name for it, the rule it is typed under, and whether it
    // must be above 0 (a quantity) or only not below (a price or an amount). A line that moved
    // stock against its kind would undo what the order says it did.
    struct LineFigure
    {
        QString name;
        FigureRule rule;
        bool positive;
    };
    const LineFigure kShu { u"数量"_s, figures::Quantity, true };
    const LineFigure kJia { u"单价"_s, figures::Money, false };
    const LineFigure kJine { u"金额"_s, figures::Money, false };

    // Why the value may not be posted as the figure, in the words that follow a line's name.
    std::optional<QString> valueFault(Decimal value, const LineFigure &figure)
    {
        // The checks run in the order rule, zero, sign, so a value that breaks its rule and is
        // also negative is reported by its rule fault.
        if (const FigureFault fault = checkFigure(value, figure.rule); fault != FigureFault::None)
            return figureFaultText(figure.name, fault, figure.rule);
        // A quantity of 0 gives "数量不能为0!". A price of 0 passes, while a price of -1 gives
        // "单价不能为负数!".
        if (figure.positive && value.isZero())
            return figure.name + u"不能为0!"_s;
        if (value.isNegative())
            return figure.name + u"不能为负数!"_s;
        return std::nullopt;
    }

    // A cell's figure into `value`, or why it may not be posted. "1e3", "-" and "" are refused
    // rather than read as something the operator did not see.
    std::optional<QString> cellFault(const QString &text, const LineFigure &figure, Decimal &value)
    {
        const Figure typed = readFigure(text, figure.rule);
        if (!typed.ok())
            return figureFaultText(figure.name, typed.fault, figure.rule);
        value = typed.value;
        return valueFault(value, figure);
    }

    std::optional<QString> movementFault(const StockMovement &m, Signs signs)
    {
        // Under Signed, a movement is checked only against its rules and for a non-zero quantity,
        // so negative figures pass here. Under Positive, valueFault checks all three figures,
        // quantity first.
        if (signs == Signs::Signed) {
            for (const auto &[value, figure] :
                 { std::pair { m.shu, kShu }, std::pair { m.jia, kJia }, std::pair { m.jine, kJine } }) {
                const FigureFault fault = checkFigure(value, figure.rule);
                if (fault != FigureFault::None)
                    return figureFaultText(figure.name, fault, figure.rule);
            }
            if (m.shu.isZero())
                return kShu.name + u"不能为0!"_s;
            return std::nullopt;
        }
        if (auto fault = valueFault(m.shu, kShu))
            return fault;
        if (auto fault = valueFault(m.jia, kJia))
            return fault;
        return valueFault(m.jine, kJine);
    }

    QString lineError(const OrderLine &line, const QString &what)
    {
        // Row "3", a goods named X and the fault "数量不能为0!" give "错误:第3行,X数量不能为0!".
        return u"错误:第"_s + line.row + u"行,"_s + line.name + what;
    }

    QString notKeptText(OrderKind kind)
    {
        return kind == OrderKind::Tuihuo ? u"未计入库存,请在商品信息中修改后操作!"_s
                                         : u"未计入库存,请在商品信息中修改!"_s;
    }

    bool accountRowExists(db::Connection &conn, const db::Sql &query)
    {
        return !conn.GetRecordset(query).isEmpty();
    }

    // Adds `change` to the goods' total stock and to its stock in the store, creating either row
    // when it is missing.
    void changeStock(db::Connection &conn, qint64 userid, qint64 spid, qint64 did, Decimal change)
    {
        const QVariant amount = QVariant::fromValue(change);
        // The first movement of a goods creates its row with the change itself, so a return of 2
        // into no row leaves -2. The store row is keyed on userid, spid and did.
        conn.ExecuteSql(db::Sql("insert into hy_kucun (userid, spid, kucun) values (?, ?, ?)"
                                " on conflict (userid, spid)"
                                " do update set kucun=hy_kucun.kucun+excluded.kucun",
                                { userid, spid, amount }));
        conn.ExecuteSql(
            db::Sql("insert into hy_ckkucun (userid, did, spid, ckkucun) values (?, ?, ?, ?)"
                    " on conflict (userid, spid, did)"
                    " do update set ckkucun=hy_ckkucun.ckkucun+excluded.ckkucun",
                    { userid, did, spid, amount }));
    }

    // A return's quantity of 3 becomes -3 here. reverseMovements negates the result again to take
    // the stock back.
    Decimal directed(StockWay way, Decimal shu)
    {
        return way == StockWay::Out ? -shu : shu;
    }

} // namespace

// forUse holds the row until the commit. The result is the jiru flag, or nothing for a goods that
// is not this account's.
std::optional<bool> holdGoods(db::Connection &conn, qint64 userid, qint64 spid)
{
    const db::Recordset goods = conn.GetRecordset(
        db::Sql("select jiru from hy_shangpin where spid=? and userid=?", { spid, userid })
        + db::Sql::forUse());
    if (goods.isEmpty())
        return std::nullopt;
    return goods.flag(u"jiru");
}

StockWay stockWay(OrderKind kind)
{
    // Only a purchase moves stock in; a return moves it out.
    return kind == OrderKind::Jinhuo ? StockWay::In : StockWay::Out;
}

OrderResult postOrder(db::Connection &conn, qint64 userid, documents::DocumentNumber &doc,
                      const OrderRequest &request)
{
    return db::runPosting(conn, [&]() -> OrderResult {
        OrderResult result;
        // refuse returns the result with only the refusal set. Every refusal before the number is
        // claimed leaves no number claimed.
        auto refuse = [&](const QString &text) {
            result.refusal = text;
            return result;
        };

        db::Transaction transaction(conn);
        QList<StockMovement> movements;
        for (const OrderLine &line : request.lines) {
            // Lines without goods are skipped, so an order made only of empty lines ends in
            // kNoGoodsLines.
            if (line.spid == 0)
                continue;
            // Held against its deletion until the commit, as is the store below.
            const std::optional<bool> kept = holdGoods(conn, userid, line.spid);
            if (!kept)
                return refuse(lineError(line, u"不存在或已被删除!"_s));
            if (!*kept)
                return refuse(lineError(line, notKeptText(request.kind)));
            StockMovement movement { line.spid, {}, {}, {} };
            // The cells are read in the order quantity, price, amount, and only the first fault is
            // reported. The amount is not compared with quantity × price.
            std::optional<QString> fault = cellFault(line.shu, kShu, movement.shu);
            if (!fault)
                fault = cellFault(line.jia, kJia, movement.jia);
            if (!fault)
                fault = cellFault(line.jine, kJine, movement.jine);
            if (fault)
                return refuse(lineError(line, *fault));
            movements.append(movement);
        }
        if (movements.isEmpty())
            return refuse(kNoGoodsLines);
        // False means the account has no such store; otherwise the store row is held until the
        // commit.
        if (!db::lockForUse(conn, "hy_dian", "did", request.did, userid))
            return refuse(kNoStore);
        // The employee is only looked up: a movement keeps its employee when that is deleted later.
        if (!accountRowExists(conn,
                              db::Sql("select ygid from hy_yuangong where ygid=? and userid=?",
                                      { request.ygid, userid })))
            return refuse(kNoEmployee);

        // The number is claimed inside the transaction and only after the store and employee
        // checks.
        result.bianhao = doc.claim(conn, userid);
        const QString lei = documentKind(request.kind).lei;
        // Each movement gets one hy_jintui row, in grid order, carrying the order's store,
        // employee and note.
        for (const StockMovement &m : std::as_const(movements)) {
            conn.ExecuteSql(db::Sql("insert into hy_jintui"
                                    " (userid, bianhao, did, ygid, lei, spid, shu, jia, jine, beizhu)"
                                    " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                    { userid, result.bianhao, request.did, request.ygid, lei, m.spid,
                                      QVariant::fromValue(m.shu), QVariant::fromValue(m.jia),
                                      QVariant::fromValue(m.jine), request.beizhu }));
        }
        // postMovements checks the same figures again under Signs::Positive. A refusal returns
        // without a commit, after the hy_jintui rows were written in the same transaction.
        if (const std::optional<QString> refusal
            = postMovements(conn, userid, documentKind(request.kind), stockWay(request.kind), result.bianhao, request.did, request.ygid,
                            request.beizhu, movements))
            return refuse(*refusal);
        transaction.commit();
        result.lines = int(movements.size());
        return result;
    });
}

std::optional<QString> postMovements(db::Connection &conn, qint64 userid,
                                     const documents::DocumentKind &kind, StockWay way,
                                     const QString &bianhao, qint64 did, qint64 ygid,
                                     const QString &beizhu, const QList<StockMovement> &movements,
                                     Signs signs)
{
    db::requireTransaction(conn);
    // Every movement is checked before the first insert, so a bad movement leaves no row written
    // by this call.
    for (const StockMovement &m : movements) {
        if (std::optional<QString> fault = movementFault(m, signs))
            return fault;
    }
    for (const StockMovement &m : movements) {
        conn.ExecuteSql(
            db::Sql("insert into hy_kucunmx"
                    " (userid, bianhao, lei, did, ygid, spid, shu, jia, jine, beizhu)"
                    " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    { userid, bianhao, kind.lei, did, ygid, m.spid, QVariant::fromValue(m.shu),
                      QVariant::fromValue(m.jia), QVariant::fromValue(m.jine), beizhu }));
    }
    // Stock rows are written in the order of their goods: two postings that hold the same goods
    // in other orders then wait for each other instead of deadlocking.
    QList<StockMovement> byGoods = movements;
    // stable_sort keeps two movements of the same goods in their input order.
    std::stable_sort(
        byGoods.begin(), byGoods.end(),
        [](const StockMovement &a, const StockMovement &b) { return a.spid < b.spid; });
    for (const StockMovement &m : std::as_const(byGoods))
        changeStock(conn, userid, m.spid, did, directed(way, m.shu));
    conn.announce(kStockTopic);
    return std::nullopt;
}

std::optional<StoredOrder> loadOrder(db::Connection &conn, qint64 userid, OrderKind kind,
                                     const QString &bianhao)
{
    // The left joins keep a movement whose goods, employee or store row is gone, with those names
    // empty.
    db::Recordset rs = conn.GetRecordset(
        db::Sql("select a.kcmxid, a.did, a.ygid, a.spid, a.shu, a.jia, a.jine, a.beizhu,"
                " b.ming, b.danwei, c.ming as yuangong, d.ming as dian"
                " from hy_kucunmx a"
                " left join hy_shangpin b on b.spid=a.spid and b.userid=a.userid"
                " left join hy_yuangong c on c.ygid=a.ygid and c.userid=a.userid"
                " left join hy_dian d on d.did=a.did and d.userid=a.userid"
                " where a.bianhao=? and a.lei=? and a.userid=? order by a.kcmxid",
                { bianhao, documentKind(kind).lei, userid }));
    if (rs.isEmpty())
        return std::nullopt;
    StoredOrder order;
    order.bianhao = bianhao;
    // The store, employee and note are read from the first movement by kcmxid. postOrder writes
    // the same values on every row.
    order.did = rs.integer(u"did");
    order.ygid = rs.integer(u"ygid");
    order.dian = rs.text(u"dian");
    order.yuangong = rs.text(u"yuangong");
    order.beizhu = rs.text(u"beizhu");
    for (; !rs.atEnd(); rs.next()) {
        order.lines.append({ rs.integer(u"kcmxid"), rs.integer(u"spid"), rs.text(u"ming"),
                             rs.text(u"danwei"), rs.decimal(u"shu"), rs.decimal(u"jia"),
                             rs.decimal(u"jine") });
    }
    return order;
}

std::optional<QString> voidOrder(db::Connection &conn, qint64 userid, OrderKind kind,
                                 const QString &bianhao)
{
    return db::runPosting(conn, [&]() -> std::optional<QString> {
        db::Transaction transaction(conn);
        const documents::DocumentKind &document = documentKind(kind);
        // Zero reversed movements means the order was already voided or never posted, and nothing
        // is deleted then.
        if (reverseMovements(conn, userid, document, stockWay(kind), bianhao) == 0)
            return kNoOrderLines;
        // The hy_jintui rows are deleted after the movements, so the stock change and both
        // deletions commit together.
        conn.ExecuteSql(db::Sql("delete from hy_jintui where bianhao=? and lei=? and userid=?",
                                { bianhao, document.lei, userid }));
        transaction.commit();
        return std::nullopt;
    });
}

int reverseMovements(db::Connection &conn, qint64 userid, const documents::DocumentKind &kind,
                     StockWay way, const QString &bianhao)
{
    db::requireTransaction(conn);
    // Locked, so that two workstations voiding the document at once take its stock back once.
    db::Recordset rs = conn.GetRecordset(
        db::Sql("select spid, did, shu from hy_kucunmx where bianhao=? and lei=? and userid=?"
                " order by spid, did",
                { bianhao, kind.lei, userid })
        + db::Sql::forUpdate());
    if (rs.isEmpty())
        return 0;
    int count = 0;
    for (; !rs.atEnd(); rs.next(), ++count) {
        // A purchase of 5 is stored as shu 5; directed gives 5, and the negation takes 5 from both
        // stocks. A return of 2 gives -2, which the negation turns into +2.
        changeStock(conn, userid, rs.integer(u"spid"), rs.integer(u"did"),
                    -directed(way, rs.decimal(u"shu")));
    }
    conn.ExecuteSql(db::Sql("delete from hy_kucunmx where bianhao=? and lei=? and userid=?",
                            { bianhao, kind.lei, userid }));
    conn.announce(kStockTopic);
    return count;
}

} // namespace tavelro::goods
