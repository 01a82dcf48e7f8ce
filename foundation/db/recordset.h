#pragma once
// The rows of one query, held in memory. A recordset stays valid after its connection runs the
// next query (copies share the rows), so a caller can walk one result while reading others.
//
//     Recordset rs = conn.GetRecordset(Sql("select * from hy_hy where userid=?", {id}));
//     for (; !rs.atEnd(); rs.next())
//         list << rs.text("ming");

#include "foundation/util/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QSqlQuery;

namespace tavelro::db {

// A stored day as the program reads it: a date, a date-time's day, or a "yyyy-MM-dd" text, which
// may go on with a time; anything else, and a day that does not exist, is an invalid date.
QDate readDate(const QVariant &v);
// A stored value read as the named field access of a recordset reads it (see below), for a caller
// that found its column once and reads the cells by index.
QString readText(const QVariant &v);
qint64 readInteger(const QVariant &v);
Decimal readDecimal(const QVariant &v);
QDateTime readDateTime(const QVariant &v);

class Recordset
{
public:
    Recordset();
    Recordset(const Recordset &);
    Recordset &operator=(const Recordset &);
    ~Recordset();

    // The column names of a query's result; a prepared statement keeps its own and hands it to
    // every result, so a result does not have to index its columns again.
    struct Header
    {
        QStringList names;
        quint64 serial = nextSerial(); // tells results apart where addresses are reused
        static quint64 nextSerial();
    };
    static std::shared_ptr<const Header> headerOf(const QSqlQuery &query);
    // Reads every row of an executed query.
    static Recordset fromQuery(QSqlQuery &query, std::shared_ptr<const Header> header = {});
    // One page of a longer result (see Cursor): `rows` records of `cells`, row after row, the
    // first of them the result's record number `firstPosition`.
    static Recordset page(std::shared_ptr<const Header> header, int firstPosition,
                          std::vector<QVariant> cells, int rows);

    bool isEmpty() const;
    int size() const;       // the exact number of rows
    bool atEnd() const;     // past the last row (also true when there are no rows)
    void next();
    void first();
    // The current record's number in its result, from 0; a cursor's later pages go on counting
    // where the page before them stopped. seek() takes the same numbers.
    int position() const;
    void seek(int row);
    // The records from the current one to the end.
    int remaining() const;

    QStringList columnNames() const;
    bool hasColumn(QStringView name) const;

    // Field access by column name (case-insensitive) on the current row. Asking for a column the
    // query did not return, or reading past the end, throws DbError: it is a programming error
    // the operator should see rather than a silent empty value.
    QVariant value(QStringView name) const;
    bool isNull(QStringView name) const;
    QString text(QStringView name) const;      // NULL reads as empty text
    qint64 integer(QStringView name) const;    // whole numbers: keys, flags, counters
    Decimal decimal(QStringView name) const;   // money, quantities and points columns
    Decimal number(QStringView name) const;    // the leading number of a text column
    bool flag(QStringView name) const;         // on only when the value equals 1
    QDate date(QStringView name) const;
    QDateTime dateTime(QStringView name) const;

    // Field access by position, for a caller that reads many records of one result: the index
    // of a column (throws DbError as the named access does), then the current record's field at
    // that index (throws DbError past the end).
    int column(QStringView name) const;
    const QVariant &at(int column) const;

private:
    friend class Cursor;
    struct Data;
    int columnIndex(QStringView name) const;
    // The room of the cells, emptied, for the next page of a cursor; none while a copy of the
    // recordset still shares them.
    std::vector<QVariant> takeRoom();
    const QVariant &cell(QStringView name) const;

    QSharedDataPointer<Data> d;
    int m_row = 0;
};

} // namespace tavelro::db
