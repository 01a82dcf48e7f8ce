#pragma once
// The raw side of a posting benchmark: statements prepared once on the connection's own handle,
// run with their values bound by position. Any failure ends the run.

#include "bench/measure.h"

#include "foundation/db/adoconn.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariantList>
#include <functional>
#include <optional>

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

    // A writing transaction begun as the layer begins one: on the embedded back end it takes the
    // write lock at once, on the service back end it lets the server settle on its plans.
    void begin() const { plain(db::Connection::beginStatement(m_conn.backend())); }

    // The statements run() and plain() sent since the start, to set beside the layer's (db::Connection::traffic()).
    qint64 statements() const { return m_statements; }

private:
    db::Connection &m_conn;
    mutable qint64 m_statements = 0;
};

// The raw side's document number, sent as the layer sends it (documents/numbers.h): one statement
// claims the counter shown (or the next, when the stored one has gone past it) and moves it on,
// one looks for a posted document with the number; after the commit the next number is shown by
// reading the counter and looking the number up again. `counter` is the raw side's own counter
// kind, `format` makes the number of a counter (unlike the layer's, so that neither side finds the
// other's), `used` is the kind's select of a posted row by bianhao and userid.
class RawNumber
{
public:
    RawNumber(RawStatements &raw, QString counter, std::function<QString(int)> format,
              const QString &used)
        : m_raw(raw)
        , m_counter(std::move(counter))
        , m_format(std::move(format))
        , m_claim(raw.prepared(QStringLiteral(
              "insert into hy_bianhao (userid, lei, bianhao) values (?, ?, ?)"
              " on conflict (userid, lei) do update set bianhao = case when hy_bianhao.bianhao > ?"
              " then hy_bianhao.bianhao + 1 else ? end returning bianhao")))
        , m_read(raw.prepared(QStringLiteral("select bianhao from hy_bianhao where lei=? and userid=?")))
        , m_used(raw.prepared(used))
    {
    }

    // Inside the posting's transaction.
    QString claim(qint64 userid)
    {
        m_raw.run(m_claim, { userid, m_counter, std::max(m_shown, 1) + 1, m_shown, m_shown + 1 });
        m_claim.next();
        const int counter = m_claim.value(0).toInt() - 1;
        m_claim.finish();
        const QString number = text(counter);
        if (posted(number, userid))
            qFatal("raw number in use");
        return number;
    }

    // After the commit: the next document's number, as a dialog shows it.
    void open(qint64 userid)
    {
        m_raw.run(m_read, { m_counter, userid });
        m_read.next();
        m_shown = m_read.value(0).toInt();
        m_read.finish();
        posted(text(m_shown), userid);
    }

private:
    QString text(int counter) const { return m_format(counter); }
    bool posted(const QString &number, qint64 userid)
    {
        m_raw.run(m_used, { number, userid });
        const bool found = m_used.next();
        m_used.finish();
        return found;
    }

    RawStatements &m_raw;
    QString m_counter;
    std::function<QString(int)> m_format;
    QSqlQuery m_claim, m_read, m_used;
    int m_shown = 1;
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
