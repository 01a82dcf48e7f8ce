#pragma once
// The raw side of a posting benchmark: statements prepared once on the connection's own handle,
// run with their values bound by position. Any failure ends the run.

#include "bench/measure.h"

#include "foundation/db/adoconn.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariantList>

namespace tavelro::bench {

class RawStatements
{
public:
    explicit RawStatements(db::Connection &conn)
        : m_conn(conn)
    {
    }

    QSqlQuery prepared(const QString &text) const
    {
        QSqlQuery q(m_conn.handle());
        q.setForwardOnly(true);
        if (!q.prepare(m_conn.nativeText(text)))
            qFatal("%s", qPrintable(q.lastError().text()));
        return q;
    }

    static void exec(QSqlQuery &q, const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }

    // exec(), counted.
    void run(QSqlQuery &q, const QVariantList &values)
    {
        ++m_statements;
        exec(q, values);
    }

    void plain(const QString &text) const
    {
        ++m_statements;
        QSqlQuery q(m_conn.handle());
        if (!q.exec(text))
            qFatal("%s", qPrintable(q.lastError().text()));
    }

    // The statements run() and plain() sent since the start, to set beside the layer's (db::Connection::traffic()).
    qint64 statements() const { return m_statements; }

private:
    db::Connection &m_conn;
    mutable qint64 m_statements = 0;
};

// `rounds` pairs of one posting (alternate()), the layer's on `conn` and the raw side's on `raw`;
// then `verify` with the postings each side made (the warm-up included). Prints the medians, the
// ratio layer / raw of the medians and the median of the per-pair ratios, and the statements
// each side sent per posting, and stops the run when the two sides sent different statements.
inline void compareSides(QTextStream &out, const char *name, const char *what, int rounds,
                         db::Connection &conn, const RawStatements &raw,
                         const std::function<void()> &layer, const std::function<void()> &rawSide,
                         const std::function<void(int)> &verify)
{
    const qint64 layerBefore = conn.traffic().statements;
    const qint64 rawBefore = raw.statements();
    const Pairs p = alternate(rounds, layer, rawSide);
    const double layerSent = double(conn.traffic().statements - layerBefore) / (rounds + 1);
    const double rawSent = double(raw.statements() - rawBefore) / (rounds + 1);
    verify(rounds + 1);
    const double ml = median(p.layer), mr = median(p.raw);
    out << name << "  " << what << ": layer " << QString::number(ml, 'f', 3) << " ms  raw "
        << QString::number(mr, 'f', 3) << " ms  ratio " << QString::number(ml / mr, 'f', 3)
        << "  (per pair " << QString::number(median(p.ratios), 'f', 3)
        << ")  statements per posting: layer " << layerSent << " raw " << rawSent << "\n";
    if (layerSent != rawSent)
        qFatal("the two sides sent different statements");
    out.flush();
}

} // namespace tavelro::bench
