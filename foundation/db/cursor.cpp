#include "cursor.h"
#include "adoconn.h"
#include "damage.h"
#include "dberror.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <libpq-fe.h>
#include <utility>
#include <vector>

namespace tavelro::db {

namespace {

    // The rows one round trip to the server brings.
    constexpr int ServerPage = 500;
    const QString ServerCursorName = QStringLiteral("tavelro_rows");

    // libpq numbers its parameters; the statements mark them with "?" outside quoted texts and
    // names.
    QByteArray numberedParameters(const QString &text)
    {
        QString out;
        out.reserve(text.size() + 16);
        QChar quote;
        int n = 0;
        for (const QChar c : text) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'?') {
                out += u'$' + QString::number(++n);
                continue;
            }
            out += c;
        }
        return out.toUtf8();
    }

    // The values come bindable (see Sql::render): texts, whole numbers, dates as texts.
    QByteArray parameterText(const QVariant &value)
    {
        return value.toString().toUtf8();
    }

} // namespace

struct Cursor::State
{
    QSqlQuery query;
    std::shared_ptr<const Recordset::Header> header;
    QString text; // the statement, for the message of a failure
    QString file; // the embedded back end's file, which a failure may find damaged
    bool onRecord = false; // the query stands on a record not fetched yet
    int fetched = 0;
    // The service back end's rows wait on the server, behind a connection of the cursor's own,
    // and come a page at a time.
    QString reader;
    std::function<void(const QString &reader)> release;
    int pageRows = 0; // rows of the page the query holds that were stood on

    ~State() { end(); }

    void end()
    {
        onRecord = false;
        query = QSqlQuery();
        if (!reader.isEmpty() && release)
            release(std::exchange(reader, QString()));
    }

    [[noreturn]] void fail(const QSqlError &error)
    {
        end();
        throwIfDamaged(error, file, text);
        throw DbError(error.databaseText().isEmpty() ? error.text() : error.databaseText(),
                      error.nativeErrorCode(), text);
    }

    void fetchPage()
    {
        if (!query.exec(
                QStringLiteral("FETCH FORWARD %1 FROM %2").arg(ServerPage).arg(ServerCursorName)))
            fail(query.lastError());
        pageRows = 0;
    }

    // Moves to the next record; at the end the statement lets go of the database.
    void advance()
    {
        onRecord = query.next();
        if (!onRecord && !reader.isEmpty() && pageRows == ServerPage
            && !query.lastError().isValid()) {
            fetchPage();
            onRecord = query.next();
        }
        if (onRecord) {
            ++pageRows;
            return;
        }
        const QSqlError error = query.lastError();
        if (error.isValid())
            fail(error);
        end();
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
    state->file = m_file;
    // See cursor.h. The embedded back end leaves the rest of a forward-only result with the
    // database while the connection runs other statements. The service back end keeps it in a
    // cursor on the server, over a connection of its own, unless a transaction is open here,
    // whose rows only this connection sees: then the whole result comes at once.
    if (backend() == Backend::Postgres && !inTransaction()) {
        state->reader = takeReader();
        state->release = [this](const QString &reader) { releaseReader(reader); };
        const QSqlDatabase db = QSqlDatabase::database(state->reader, false);
        state->query = QSqlQuery(db);
        state->query.setForwardOnly(true);
        if (!state->query.exec(QStringLiteral("BEGIN READ ONLY")))
            state->fail(state->query.lastError());
        // Qt cannot bind values into a DECLARE; libpq sends them apart from the text.
        std::vector<QByteArray> texts;
        std::vector<const char *> values;
        texts.reserve(std::size_t(r.values.size()));
        for (const QVariant &v : r.values) {
            texts.push_back(parameterText(v));
            values.push_back(v.isNull() ? nullptr : texts.back().constData());
        }
        const QVariant native = db.driver()->handle();
        auto *pg = native.isValid() ? *static_cast<PGconn *const *>(native.constData()) : nullptr;
        if (!pg)
            throw DbError(QStringLiteral("no connection to the server"), {}, r.text);
        const QByteArray declare = "DECLARE " + ServerCursorName.toLatin1()
            + " NO SCROLL CURSOR FOR " + numberedParameters(r.text);
        PGresult *result = PQexecParams(pg, declare.constData(), int(values.size()), nullptr,
                                        values.data(), nullptr, nullptr, 0);
        const bool declared = PQresultStatus(result) == PGRES_COMMAND_OK;
        const QString error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        const QString code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        PQclear(result);
        if (!declared) {
            state->end();
            throw DbError(error, code, r.text);
        }
        state->fetchPage();
    } else {
        state->query = QSqlQuery(handle());
        state->query.setForwardOnly(backend() == Backend::Sqlite);
        if (!state->query.prepare(nativeText(r.text)))
            fail(state->query.lastError(), r);
        for (int i = 0; i < r.values.size(); ++i)
            state->query.bindValue(i, r.values.at(i));
        if (!state->query.exec())
            fail(state->query.lastError(), r);
    }
    state->header = Recordset::headerOf(state->query);
    state->advance();
    std::erase_if(m_cursors, [](const std::weak_ptr<Cursor::State> &c) { return c.expired(); });
    m_cursors.push_back(state);
    return Cursor(std::move(state));
}

void Connection::endCursors()
{
    for (const std::weak_ptr<Cursor::State> &c : m_cursors) {
        if (const std::shared_ptr<Cursor::State> state = c.lock()) {
            state->end();
            state->release = nullptr;
        }
    }
    m_cursors.clear();
}

QString Connection::takeReader()
{
    if (!m_idleReaders.empty()) {
        QString name = std::move(m_idleReaders.back());
        m_idleReaders.pop_back();
        return name;
    }
    const QString name = m_name + QStringLiteral("-reader-") + QString::number(m_readerCount++);
    QString error;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(handle(), name);
        ok = db.open() && preparePostgres(db, error);
        if (!ok && error.isEmpty())
            error = db.lastError().text();
    }
    if (!ok) {
        closeReader(name);
        throw DbError(error);
    }
    return name;
}

void Connection::releaseReader(const QString &name)
{
    // Ending the transaction drops the server's cursor with the rows not read; two readers
    // waiting are more than a window keeps busy at once.
    bool ok = m_idleReaders.size() < 2;
    if (ok) {
        QSqlQuery q(QSqlDatabase::database(name, false));
        ok = q.exec(QStringLiteral("ROLLBACK"));
    }
    if (ok)
        m_idleReaders.push_back(name);
    else
        closeReader(name);
}

void Connection::closeReader(const QString &name)
{
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

void Connection::closeReaders()
{
    for (const QString &name : std::exchange(m_idleReaders, {}))
        closeReader(name);
}

} // namespace tavelro::db
