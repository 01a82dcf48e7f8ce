#include "cursor.h"
#include "adoconn.h"
#include "dberror.h"
#include "rowreader.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <utility>
#include <vector>

namespace tavelro::db {

namespace {

    // The records the opening reads, enough for any list's first view.
    constexpr int FirstRows = 500;

} // namespace

struct Cursor::State
{
    Connection *conn = nullptr; // none once the cursor ended
    Sql select; // up to and including its conditions
    Order order;
    std::shared_ptr<const Recordset::Header> header;
    std::vector<int> keyColumns; // of each column of the order, in the records read
    // The records read and not fetched yet, row after row, from `next` on.
    std::vector<QVariant> cells;
    std::vector<QVariant> room; // of a page given back, empty
    int rows = 0;
    int next = 0;
    std::vector<QVariant> lastKey; // the order's values of the last record read; none before the first page
    bool exhausted = false; // the database holds no record after lastKey
    int fetched = 0;

    int width() const { return header ? int(header->names.size()) : 0; }
    bool hasRecord() const { return next < rows; }

    void end()
    {
        conn = nullptr;
        exhausted = true;
        cells = {};
        room = {};
        rows = next = 0;
    }
};

Cursor::Cursor() = default;
Cursor::Cursor(std::shared_ptr<State> state)
    : d(std::move(state))
{
}
Cursor::~Cursor() = default;
Cursor::Cursor(Cursor &&) noexcept = default;
Cursor &Cursor::operator=(Cursor &&) noexcept = default;

Sql Cursor::orderBy(const QString &key)
{
    return orderBy(Order { { key } });
}

Sql Cursor::orderBy(const Order &order)
{
    Sql sql(" order by ");
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i > 0)
            sql += Sql(",");
        sql += Sql::identifier(order.at(i).column);
        if (order.at(i).descending)
            sql += Sql(" desc");
    }
    return sql;
}

namespace {

    Sql beyond(const OrderKey &key, const QVariant &value)
    {
        return Sql::identifier(key.column) + Sql(key.descending ? " < ?" : " > ?", { value });
    }

    Sql equal(const OrderKey &key, const QVariant &value)
    {
        return Sql::identifier(key.column) + Sql("=?", { value });
    }

    // Records of the order that follow one another: those of the condition, in the order of its
    // columns from `from` on (the columns before it are equal throughout).
    struct Range
    {
        Sql condition;
        qsizetype from = 0;
    };

    // The ranges of the records after `last` (none: from the first record), in the order they
    // come. Each is one condition of equal columns and one column beyond, which an index of the
    // order reads as one stretch; a condition that joined them with "or" leaves a planner the
    // choice of walking the order from its start through every record before `last`, or of
    // sorting the records of every range.
    QList<Range> rangesAfter(const Order &order, const std::vector<QVariant> &last)
    {
        QList<Range> ranges;
        const OrderKey &lead = order.first();
        qsizetype group = -1; // the place of last's leading value among the lead's values
        if (!last.empty()) {
            for (qsizetype i = order.size() - 1; i >= 1; --i) {
                Sql condition;
                for (qsizetype j = 0; j < i; ++j)
                    condition += equal(order.at(j), last[std::size_t(j)]) + Sql(" and ");
                ranges.append({ condition + beyond(order.at(i), last[std::size_t(i)]), i });
            }
            group = lead.values.indexOf(last.front());
            if (group < 0) {
                // Ungrouped, or among the values after the groups.
                ranges.append({ beyond(lead, last.front()), 0 });
                return ranges;
            }
        }
        if (lead.values.isEmpty()) {
            ranges.append({ Sql(), 0 });
            return ranges;
        }
        for (qsizetype v = group + 1; v < lead.values.size(); ++v)
            ranges.append({ equal(lead, lead.values.at(v)), 1 });
        // Rows beyond the values are rare by their naming: the embedded back end is told, or it
        // reads whatever else narrows the list and sorts it to find none.
        ranges.append({ Sql::rare(beyond(lead, lead.values.last())), 0 });
        return ranges;
    }

    Sql rangeStatement(const Sql &select, const Order &order, const Range &range, int rows)
    {
        Sql sql = select;
        if (!range.condition.isEmpty())
            sql += Sql(" and ") + range.condition;
        // Only the last column is left to order a range of one value of the lead.
        const Order rest = order.mid(range.from);
        return sql + Cursor::orderBy(rest.isEmpty() ? order : rest) + Sql(" limit ?", { rows });
    }

} // namespace

QList<Sql> Cursor::pageStatements(const Sql &select, const Order &order, const QVariantList &last,
                                  int rows)
{
    QList<Sql> statements;
    const std::vector<QVariant> after(last.cbegin(), last.cend());
    for (const Range &range : rangesAfter(order, after))
        statements.append(rangeStatement(select, order, range, rows));
    return statements;
}

void Cursor::readPage(int rows)
{
    State &s = *d;
    if (!s.conn) {
        s.end();
        return;
    }
    try {
        // What was fetched goes; the records in hand move to the front.
        s.cells.erase(s.cells.begin(), s.cells.begin() + std::ptrdiff_t(s.next) * s.width());
        s.rows -= s.next;
        s.next = 0;
        int read = 0;
        for (const Range &range : rangesAfter(s.order, s.lastKey)) {
            read += readRange(rangeStatement(s.select, s.order, range, rows - read), rows - read);
            if (read == rows)
                break;
        }
        s.exhausted = read < rows;
        if (read > 0) {
            const std::size_t lastRow = std::size_t(s.rows - 1) * std::size_t(s.width());
            s.lastKey.clear();
            for (const int column : s.keyColumns)
                s.lastKey.push_back(s.cells[lastRow + std::size_t(column)]);
        }
    } catch (...) {
        s.end();
        throw;
    }
}

int Cursor::readRange(const Sql &sql, int rows)
{
    State &s = *d;
    const Sql::Rendered r = sql.render(s.conn->backend());
    // The service back end's driver reads a forward-only result a row at a time, each row a
    // result of its own; a page comes whole instead, and is no larger than the page.
    Connection::Statement &statement = s.conn->run(r, s.conn->backend() != Backend::Postgres);
    QSqlQuery &query = statement.query;
    if (!statement.header)
        statement.header = Recordset::headerOf(query);
    if (!s.header) {
        s.header = statement.header;
        const QStringList &names = s.header->names;
        for (const OrderKey &key : std::as_const(s.order)) {
            const QString name = key.column.section(u'.', -1);
            const auto found = std::find_if(names.cbegin(), names.cend(), [&](const QString &n) {
                return n.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (found == names.cend())
                throw DbError(QStringLiteral("the list's key %1 is not one of its columns").arg(name),
                              {}, r.text);
            s.keyColumns.push_back(int(found - names.cbegin()));
        }
    }
    s.cells.reserve(s.cells.size() + std::size_t(rows) * std::size_t(s.width()));
    QSqlError error;
    const int read = appendRows(query, s.width(), s.cells, error);
    if (error.isValid()) {
        query.finish();
        s.conn->m_statements.erase(r.text);
        s.conn->fail(error, r);
    }
    query.finish();
    s.rows += read;
    return read;
}

Recordset Cursor::fetch(int rows)
{
    if (atEnd() || rows <= 0)
        return Recordset::page(d ? d->header : nullptr, d ? d->fetched : 0, {}, 0);
    State &s = *d;
    // One record more than wanted tells whether the list goes on, without a page that comes
    // back empty.
    while (s.rows - s.next < rows && !s.exhausted)
        readPage(rows - (s.rows - s.next) + 1);
    const int taken = std::min(rows, s.rows - s.next);
    const std::size_t width = std::size_t(s.width());
    const auto from = s.cells.begin() + std::ptrdiff_t(std::size_t(s.next) * width);
    const auto to = from + std::ptrdiff_t(std::size_t(taken) * width);
    std::vector<QVariant> cells;
    if (s.next == 0 && s.rows - taken <= taken) {
        // The page is the front of the records in hand: the block goes out whole, and the few
        // records after the page move to a block of their own. A page of a million-row list
        // thus costs no move of each of its values.
        std::vector<QVariant> rest = std::exchange(s.room, {});
        rest.reserve(std::size_t(s.rows - taken) * width);
        std::move(to, s.cells.end(), std::back_inserter(rest));
        s.cells.erase(to, s.cells.end());
        cells = std::exchange(s.cells, std::move(rest));
        s.rows -= taken;
    } else {
        cells.reserve(std::size_t(taken) * width);
        std::move(from, to, std::back_inserter(cells));
        s.next += taken;
    }
    // The records in hand ran out just as the page filled: read on, so atEnd() tells the truth.
    if (!s.hasRecord() && !s.exhausted)
        readPage(FirstRows + 1);
    const int first = s.fetched;
    s.fetched += taken;
    return Recordset::page(s.header, first, std::move(cells), taken);
}

void Cursor::recycle(Recordset page)
{
    if (!d || !d->conn)
        return;
    std::vector<QVariant> room = page.takeRoom();
    if (room.capacity() > d->room.capacity())
        d->room = std::move(room);
}

bool Cursor::atEnd() const
{
    return !d || !d->hasRecord();
}

int Cursor::fetched() const
{
    return d ? d->fetched : 0;
}

void Cursor::close()
{
    if (d)
        d->end();
}

Cursor Connection::openCursor(const Sql &select, const QString &key)
{
    return openCursor(select, Order { { key } });
}

Cursor Connection::openCursor(const Sql &select, const Order &order)
{
    ensureOpen();
    auto state = std::make_shared<Cursor::State>();
    state->conn = this;
    state->select = select;
    state->order = order;
    Cursor cursor(state);
    cursor.readPage(FirstRows + 1);
    std::erase_if(m_cursors, [](const std::weak_ptr<Cursor::State> &c) { return c.expired(); });
    m_cursors.push_back(std::move(state));
    return cursor;
}

void Connection::endCursors()
{
    for (const std::weak_ptr<Cursor::State> &c : m_cursors) {
        if (const std::shared_ptr<Cursor::State> state = c.lock())
            state->end();
    }
    m_cursors.clear();
}

} // namespace tavelro::db
