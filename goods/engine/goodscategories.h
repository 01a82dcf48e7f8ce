#pragma once
// The account's goods categories (hy_splei): listed in the order they were added, added and
// renamed under names unique within the account, deleted only while no goods of the account
// uses them. Goods keep their category by id, so a rename shows under every goods at once.

#include <QList>
#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::goods {

struct GoodsCategory
{
    qint64 leiid = 0;
    QString lei;
};

// What a write came to: the category's key, or why nothing was written.
struct CategoryResult
{
    qint64 leiid = 0;
    QString refusal;
    bool ok() const { return refusal.isEmpty(); }
};

// The account's categories by key. Throws DbError.
QList<GoodsCategory> listCategories(db::Connection &conn, qint64 userid);
// The account's category; nothing for one of another account or none. Throws DbError.
std::optional<GoodsCategory> loadCategory(db::Connection &conn, qint64 userid, qint64 leiid);
// Refused with kCategoryNameEmpty, kCategoryNameTooLong or kCategoryExists.
CategoryResult addCategory(db::Connection &conn, qint64 userid, const QString &lei);
// Its own unchanged name passes. Refused with kCategoryNameEmpty, kCategoryNameTooLong,
// kCategoryMissing or kCategoryRenamedExists.
CategoryResult renameCategory(db::Connection &conn, qint64 userid, qint64 leiid,
                              const QString &lei);
// Refused with kCategoryInUse while any goods of the account is in the category.
CategoryResult deleteCategory(db::Connection &conn, qint64 userid, qint64 leiid);

inline const QString kCategoryNameEmpty = QStringLiteral("请填写商品类别!");
inline const QString kCategoryExists = QStringLiteral("该商品类别已存在!");
inline const QString kCategoryRenamedExists = QStringLiteral("修改的商品类别已存在!");
inline const QString kCategoryMissing = QStringLiteral("该商品类别不存在!");
inline const QString kCategoryInUse = QStringLiteral("不能删除该商品类别,至少有一个商品信息关联!");
// The name's edit holds at most this; a longer text is refused rather than cut.
inline const QString kCategoryNameTooLong = QStringLiteral("商品类别不能超过60个字符!");
inline constexpr int kCategoryNameMax = 60;

} // namespace tavelro::goods
