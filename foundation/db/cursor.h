#pragma once
// A query's result read a page at a time, for lists too long to read at once: the first page is
// there at once, the rest stays with the database until it is asked for.
//
//     db::Cursor cursor = conn.openCursor(Sql("select * from hy_hy where userid=?", {id}));
//     db::Recordset page = cursor.fetch(500); // records 0..499
//     page = cursor.fetch(500);               // records 500..999: position() goes on counting
//
// A cursor holds a statement of its own, apart from the statements the connection keeps, so the
// connection runs other statements (and postings) while a cursor is open:
// - Embedded back end: the statement steps through the file as pages are asked for. Writes on
//   the same connection in between, committed or rolled back, are allowed; whether the rows
//   still to come show them is SQLite's affair, so a list that wants them reloads. Other
//   workstations write on meanwhile (the file keeps a write-ahead log), but the log cannot be
//   folded back into the file past a cursor still open, so one should not be left half read
//   for hours: a list that reloads or closes drops its cursor.
// - Service back end: the rows wait in a cursor on the server, declared over a connection the
//   cursor has to itself, and come a page per round trip as they are fetched, so a long list
//   costs only its first page to open and other statements on the connection go on. That
//   connection sees what others committed; a cursor opened inside a transaction, whose rows
//   only its own connection sees, takes the whole result at once from there instead.
// A cursor that outlives its connection's close() ends there: atEnd() becomes true.

#include "recordset.h"

#include <memory>

namespace tavelro::db {

class Connection;

class Cursor
{
public:
    // A cursor over no rows.
    Cursor();
    ~Cursor();
    Cursor(Cursor &&) noexcept;
    Cursor &operator=(Cursor &&) noexcept;
    Q_DISABLE_COPY(Cursor)

    // The next records, at most `rows` of them (fewer at the end); throws DbError when the
    // database fails on the way.
    Recordset fetch(int rows);
    // Whether every record has been fetched (true as soon as the last one went out).
    bool atEnd() const;
    // The records fetched so far.
    int fetched() const;
    // Drops the records not fetched yet.
    void close();

private:
    friend class Connection;
    struct State;
    explicit Cursor(std::shared_ptr<State> state);

    std::shared_ptr<State> d;
};

} // namespace tavelro::db
