#include "cursor.h"
#include "adoconn.h"
#include "dberror.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tavelro::db {

struct Cursor::State
{
    QSqlQuery query;
    std::shared_ptr<const Recordset::Header> header;
    QString text; // the statement, for the message of a failure
    bool onRecord = false; // the query stands on a record not fetched yet
    int fetched = 0;

    void end()
    {
        onRecord = false;
        query = QSqlQuery();
    }

    // Moves to the next record; at the end the statement lets go of the database.
    void advance()
    {
        onRecord = query.next();
        if (onRecord)
            return;
        const QSqlError error = query.lastError();
        end();
        if (error.isValid())
            throw DbError(error.databaseText().isEmpty() ? error.text() : error.databaseText(),
                          error.nativeErrorCode(), text);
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

Recordset Cursor::fetch(int rows)
{
    if (atEnd() || rows <= 0)
        return Recordset::page(d ? d->header : nullptr, d ? d->fetched : 0, {}, 0);
    std::vector<QVariant> cells;
    const int width = int(d->header->names.size());
    int read = 0;
    for (; d->onRecord && read < rows; ++read) {
        if (cells.empty())
            cells.reserve(std::size_t(rows) * std::size_t(width));
        for (int i = 0; i < width; ++i)
            cells.push_back(d->query.value(i));
        d->advance();
    }
    const int first = d->fetched;
    d->fetched += read;
    return Recordset::page(d->header, first, std::move(cells), read);
}

bool Cursor::atEnd() const
{
    return !d || !d->onRecord;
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

Cursor Connection::openCursor(const Sql &sql)
{
    ensureOpen();
    const Sql::Rendered r = sql.render(backend());
    auto state = std::make_shared<Cursor::State>();
    state->text = r.text;
    state->query = QSqlQuery(handle());
    // See cursor.h: only the embedded back end can leave the rest of a forward-only result with
    // the database while the connection runs other statements.
    state->query.setForwardOnly(backend() == Backend::Sqlite);
    if (!state->query.prepare(nativeText(r.text)))
        fail(state->query.lastError(), r);
    for (int i = 0; i < r.values.size(); ++i)
        state->query.bindValue(i, r.values.at(i));
    if (!state->query.exec())
        fail(state->query.lastError(), r);
    state->header = Recordset::headerOf(state->query);
    state->advance();
    std::erase_if(m_cursors, [](const std::weak_ptr<Cursor::State> &c) { return c.expired(); });
    m_cursors.push_back(state);
    return Cursor(std::move(state));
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
