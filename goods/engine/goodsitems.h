#pragma once
// Goods and services of the account (hy_shangpin) with the stock typed for one store, and the
// account's units (hy_jldanwei).
//
// Stock typed here is set directly, without a movement: the store's row (hy_ckkucun) takes the
// figure and the total (hy_kucun) becomes the sum over the goods' stores, both by upsert in the
// goods' own transaction, so the total never drifts from its stores. Once a goods has movements
// its stock belongs to the postings: an edit then leaves the store's figure alone and only
// brings the total back to the sum.
//
// Category and store are carried as keys. Numbers are exact: an empty price or stock is 0, any
// other text must be a number ("1e3" and a lone "-" are not).

#include "foundation/util/decimal.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::goods {

// A goods item as the goods dialog holds it.
struct GoodsForm
{
    QString ming;
    QString pinyin;
    QString bianma; // code; may repeat
    qint64 leiid = 0;
    QString jia = QStringLiteral("0"); // preset unit price as typed
    QString danwei; // unit; a new one joins the account's units
    bool jiru = false; // kept in stock
    qint64 did = 0; // the store whose stock is typed
    QString kucun = QStringLiteral("0"); // that store's stock as typed
};

// Where the operator mends a refused form.
enum class GoodsField { None, Name, Category, Price, Store, Stock };

// What a save came to: the goods' key, or why nothing was written and where to mend it.
struct GoodsResult
{
    qint64 spid = 0;
    QString refusal;
    GoodsField field = GoodsField::None;
    bool ok() const { return refusal.isEmpty(); }
};

// The account's goods with the stock of the store `did` (0 without a row); nothing for goods of
// another account or none. Throws DbError.
std::optional<GoodsForm> loadGoods(db::Connection &conn, qint64 userid, qint64 spid, qint64 did);
// The goods' stock in one store, 0 without a row. Throws DbError.
Decimal storeStock(db::Connection &conn, qint64 userid, qint64 spid, qint64 did);
// Whether any stock movement names the goods: its typed stock is then read-only.
bool hasMovements(db::Connection &conn, qint64 userid, qint64 spid);

// Adds the goods, its unit when new, and with `jiru` its stock in the chosen store and its total,
// in one transaction.
GoodsResult addGoods(db::Connection &conn, qint64 userid, const GoodsForm &form);
// Rewrites the goods and its unit when new; with `jiru` sets the chosen store's stock (unless
// the goods has movements) and the total to the sum over its stores. Clearing `jiru` ends
// stock keeping and leaves the stock rows as they are. One transaction.
GoodsResult editGoods(db::Connection &conn, qint64 userid, qint64 spid, const GoodsForm &form);

// Deletes goods that no sale line, counted-use rule, stock movement or timed consumption names,
// with its stock rows, in one transaction. Refused with kGoodsInUse.
GoodsResult deleteGoods(db::Connection &conn, qint64 userid, qint64 spid);

// The account's units, in the order they were added. Throws DbError.
QStringList listUnits(db::Connection &conn, qint64 userid);
// Replaces the account's units with the initial data's, in their order, in one transaction;
// goods keep their unit texts. Returns the new list. Throws DbError.
QStringList resetUnits(db::Connection &conn, qint64 userid);

inline const QString kGoodsNameEmpty = QStringLiteral("请填写商品名称或服务!");
inline const QString kGoodsCategoryEmpty = QStringLiteral("请选择商品或服务类别!");
inline const QString kGoodsExists = QStringLiteral("该商品名(服务)已存在!");
inline const QString kGoodsMissing = QStringLiteral("数据不存在!");
inline const QString kGoodsNotANumber = QStringLiteral("请输入正确的数字!");
inline const QString kGoodsPriceNegative = QStringLiteral("预设单价不能为负数!");
inline const QString kGoodsInUse = QStringLiteral("无法完成删除,至少有一条信息与其关联!");
inline const QString kGoodsStoreMissing = QStringLiteral("请选择仓库(门店)!");
// The name's edit holds at most this; a longer text is refused rather than cut.
inline const QString kGoodsNameTooLong = QStringLiteral("品名(服务)不能超过60个字符!");
inline constexpr int kGoodsNameMax = 60;

} // namespace tavelro::goods
