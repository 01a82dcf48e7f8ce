#pragma once
// A list's rows read a page at a time by its key, for lists too long to read at once: the first
// page is there at once, the rest stays with the database until it is asked for.
//
//     db::Cursor cursor
//         = conn.openCursor(Sql("select * from hy_hy where userid=?", {id}), u"hyid"_s);
//     db::Recordset page = cursor.fetch(500); // records 0..499
//     page = cursor.fetch(500);               // records 500..999: position() goes on counting
//
// The statement ends in its conditions (it has a where); the cursor orders it by the key, a
// unique column of the result named as the statement names it ("a.hyid" is the result's "hyid"),
// and asks for each page on its own: the statement, "and key > the last key read", ordered by
// the key, as many rows as the page wants. A list may be ordered by columns before its key, and
// each column either way (open timings first, then newest first): a page then goes on after the
// last record's values of all of them, by a statement for each stretch of the order that follows
// it (the records that share all but the last column with it, then those that share one column
// fewer, and so on), until the page is full. So a page is a statement (at a stretch's end a few)
// run on the cursor's connection like any other, and between pages nothing stays open: no statement, no second
// connection, no transaction, no snapshot. A long list costs the database nothing while it waits
// half read, on either back end, and the connection runs other statements (and postings) between
// pages.
//
// The opening reads the first page; later pages are read as they are asked for, each with one
// record more, to know whether the list goes on. Each page sees the database as it is then: a row
// written meanwhile, by this connection or another, shows in a later page if its key comes after
// the last key read and is missed if it comes before; a row deleted before its page came is not
// there. No row shows twice, since the order only goes on. Once a read finds no more records the
// cursor has ended, and rows added after that show at the next reload. A cursor that outlives its
// connection's close() ends there: atEnd() becomes true.

#include "recordset.h"
#include "sql.h"

#include <QList>
#include <memory>

namespace tavelro::db {

class Connection;

// A column a list is ordered by, as the statement names it; the last one of an order is unique,
// and none holds nulls (a page goes on by comparing them).
struct OrderKey
{
    QString column;
    bool descending = false;
    // Only for the first column of an order of several: the few values it takes, in the list's
    // order (open timings, then settled ones). The rows of each value are read as a stretch of
    // their own, by the value and the rest of the order, so that an index that leads with the
    // column and goes on with the rest of the order reads every page as one stretch, whatever
    // else narrows the list; rows of any other value follow them, beyond the last value.
    QVariantList values = {};
};
using Order = QList<OrderKey>;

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
    // database fails on the way, and is at its end after that.
    Recordset fetch(int rows);
    // Takes back a page the caller is done with: the next pages are read into its memory rather
    // than into new memory, which a long list would otherwise touch afresh for every page. A
    // page still shared with a copy is only dropped.
    void recycle(Recordset page);
    // Whether every record has been fetched (true as soon as the last one went out).
    bool atEnd() const;
    // The records fetched so far.
    int fetched() const;
    // Drops the records not fetched yet.
    void close();

    // What follows the conditions of a statement read by this key: its order, for a caller that
    // reads the whole list at once in the order a cursor gives it.
    static Sql orderBy(const QString &key);
    static Sql orderBy(const Order &order);
    // The statements a page of at most `rows` records reads, in turn until it has them, after a
    // record whose values of the order are `last` (none: the first page), for a record of their
    // plans.
    static QList<Sql> pageStatements(const Sql &select, const Order &order,
                                     const QVariantList &last, int rows);

private:
    friend class Connection;
    struct State;
    explicit Cursor(std::shared_ptr<State> state);
    // Reads the next page after the records in hand, `rows` at most.
    void readPage(int rows);
    // Appends the records of one statement of a page; returns how many it read.
    int readRange(const Sql &sql, int rows);

    std::shared_ptr<State> d;
};

} // namespace tavelro::db
