// Reads accounts and prints every rule they break, one line each ("rule<TAB>subject<TAB>detail").
// Exit 0 when none is broken, 1 with findings, 2 when the database cannot be opened or read.

#include "proof/engine/invariants.h"

#include "accounts/engine/qualifiedtable.h"
#include "subsystems/subsystems.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/damage.h"
#include "foundation/db/dberror.h"
#include "foundation/platform/paths.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// Unreadable covers both a failed connection and a database error raised by any check; Usage (3)
// is returned for arguments that do not parse.
constexpr int Clean = 0;
constexpr int Broken = 1;
constexpr int Unreadable = 2;
constexpr int Usage = 3;

int usage(QTextStream &err)
{
    err << "usage: tavelro-check [--database URL | --home DIR] (--account N | --all)\n";
    return Usage;
}

QList<qint64> allAccounts(db::Connection &conn)
{
    QList<qint64> ids;
    for (db::Recordset rs = conn.GetRecordset(
             db::Sql("select yhid from ")
             + accounts::tableSql(conn, db::Database::Yonghu, "yonghu")
             + db::Sql(" order by yhid"));
         !rs.atEnd(); rs.next())
        ids.append(rs.integer(u"yhid"));
    return ids;
}

// An embedded file read through before its rows are trusted: a half-copied or damaged file may
// answer the rules' statements from the pages it still has.
void readThrough(db::Connection &conn)
{
    // Only the embedded backend is read through before the checks; a server database is queried as
    // it stands.
    if (conn.backend() == db::Backend::Sqlite)
        db::quickCheck(conn.handle(), conn.config().embeddedFile());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tavelro-check"_s);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = app.arguments().mid(1);
    std::optional<qint64> account;
    bool all = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // A flag that takes a value matches only when one follows, so a trailing --account falls
        // to the last branch and prints the usage.
        const bool hasValue = i + 1 < args.size();
        if (a == u"--all") {
            all = true;
        } else if (a == u"--account" && hasValue) {
            bool ok = false;
            account = args.at(++i).toLongLong(&ok);
            if (!ok)
                return usage(err);
        } else if (a == u"--database" && hasValue) {
            platform::setDatabaseOverride(args.at(++i));
        } else if (a == u"--home" && hasValue) {
            platform::setDataRootOverride(args.at(++i));
            // Clears any database override from an earlier --database; a --database given after
            // --home still sets one.
            platform::setDatabaseOverride(QString());
        } else {
            return usage(err);
        }
    }
    // Exactly one of --all and --account is required: both, or neither, is a usage error.
    if (all == account.has_value())
        return usage(err);

    registerEngine();
    db::CAdoConn conn;
    QString connectFailure;
    // The connection reports why it failed through this reporter, not through Connect's return, so
    // the text is kept to print with exit code 2.
    db::setConnectFailureReporter([&](const QString &text) { connectFailure = text; });
    int exitCode = Clean;
    try {
        if (!conn.Connect()) {
            err << "tavelro-check: " << connectFailure << '\n';
            return Unreadable;
        }
        readThrough(conn);
        const QList<qint64> ids = all ? allAccounts(conn) : QList<qint64> { *account };
        for (const qint64 userid : ids) {
            for (const proof::Finding &f : proof::checkAccount(conn, userid)) {
                proof::Finding named = f;
                // With --all the account is put before the subject, as "account 7, member 0012",
                // so lines from different accounts stay apart.
                if (all)
                    named.subject = u"account "_s + QString::number(userid) + u", "_s + f.subject;
                out << proof::findingLine(named) << '\n';
                exitCode = Broken;
            }
            // Flushed after each account, so the findings written so far reach stdout before a
            // later account's database error.
            out.flush();
        }
    } catch (const db::DbError &e) {
        // Findings already printed stay on stdout; the error goes to stderr, and the exit is 2
        // even when rules were already found broken.
        out.flush();
        err << "tavelro-check: " << e.description() << '\n';
        return Unreadable;
    }
    return exitCode;
}
