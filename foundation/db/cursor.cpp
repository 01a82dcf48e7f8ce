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
    QString key;
    std::shared_ptr<const Recordset::Header> header;
    int keyColumn = -1;
    // The records read and not fetched yet, row after row, from `next` on.
    std::vector<QVariant> cells;
    std::vector<QVariant> room; // of a page given back, empty
    int rows = 0;
    int next = 0;
    QVariant lastKey; // of the last record read; none before the first page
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
    return Sql(" order by ") + Sql::identifier(key);
}

void Cursor::readPage(int rows)
{
    State &s = *d;
    if (!s.conn) {
        s.end();
        return;
    }
    Sql sql = s.select;
    if (s.lastKey.isValid())
        sql += Sql(" and ") + Sql::identifier(s.key) + Sql(" > ?", { s.lastKey });
    sql += orderBy(s.key) + Sql(" limit ?", { rows });
    const Sql::Rendered r = sql.render(s.conn->backend());
    try {
        Connection::Statement &statement = s.conn->run(r);
        QSqlQuery &query = statement.query;
        if (!statement.header)
            statement.header = Recordset::headerOf(query);
        if (!s.header) {
            s.header = statement.header;
            const QString name = s.key.section(u'.', -1);
            const QStringList &names = s.header->names;
            const auto found = std::find_if(names.cbegin(), names.cend(), [&](const QString &n) {
                return n.compare(name, Qt::CaseInsensitive) == 0;
            });
            s.keyColumn = found == names.cend() ? -1 : int(found - names.cbegin());
            if (s.keyColumn < 0)
                throw DbError(
                    QStringLiteral("the list's key %1 is not one of its columns").arg(name), {},
                    r.text);
        }
        // What was fetched goes; the records in hand move to the front.
        s.cells.erase(s.cells.begin(), s.cells.begin() + std::ptrdiff_t(s.next) * s.width());
        s.rows -= s.next;
        s.next = 0;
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
        s.exhausted = read < rows;
        if (read > 0)
            s.lastKey = s.cells[std::size_t(s.rows - 1) * std::size_t(s.width())
                                + std::size_t(s.keyColumn)];
    } catch (...) {
        s.end();
        throw;
    }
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
    ensureOpen();
    auto state = std::make_shared<Cursor::State>();
    state->conn = this;
    state->select = select;
    state->key = key;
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
