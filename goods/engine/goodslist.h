#pragma once
// The goods list's query apart from the window that shows it.
//
// The list reads the account's goods with the name of their category; a goods whose category row
// is gone is not listed. The category picked in the tree narrows by its key, so two categories
// that once shared a name, or a name with a quote, never mix.

#include "foundation/db/sql.h"

namespace tavelro::goods {

// The list's statement up to its account filter: spid, lei, bianma, ming, danwei, jia, jiru over
// the aliases a (hy_shangpin) and b (hy_splei) that the search conditions use.
db::Sql goodsListSelect(qint64 userid);
// The key the list is ordered and read by (see db::Cursor).
QString goodsListKey();
// The condition of a category picked in the tree.
db::Sql goodsCategoryCondition(qint64 leiid);

} // namespace tavelro::goods
