// Mixed postings from many workstations at once, each a process of its own that works through
// the engines as the windows do, with faults on demand: workers killed at random moments, the
// database server restarted, the embedded file copied while it is written.
//
//   tavelro-load [--database URL | --home DIR] [--setup] [--accounts A] [--members M]
//                [--seed S] [--ops N] [--procs P] [--kill K]
//                [--restart-command CMD --restarts R] [--copy-to DIR] [--during CMD]
//                [--verbose]
//
// Without --database or --home it works on the program's own database. --setup makes A load
// accounts (default 1) with M members of each card type (default 20) first. The run spreads N
// operations over P workers (each on account i % A of the load accounts); the seed fixes every
// worker's choices and the moments of the faults, so a run that finds a fault replays with the
// same arguments (one worker replays exactly; several meet each other in another order). --kill kills K workers with SIGKILL at random
// moments and starts each again for its remaining operations; --restart-command runs CMD (which
// restarts the server) R times during the run; --copy-to copies the embedded file (with its
// write-ahead log) into DIR's data folder halfway through; --during runs CMD (the set-up of a new
// version, say) once beside the workers, at a random moment of the run's first half. It prints
// the operations done, the refusals by text, the errors by text, the throughput and the p50/p99
// time of a posting; on the service back end also the most connections the database had at once
// (not counted in a run that restarts the server).
//
// Exit: 0 when every worker did its operations, no error came outside a server restart or
// without a text to show and the command --during names succeeded, 1 otherwise, 2 for wrong
// arguments or a database that cannot be opened.

#include "subsystems/subsystems.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dbconfig.h"
#include "foundation/db/dberror.h"
#include "foundation/db/setup/setup.h"
#include "foundation/platform/paths.h"
#include "proof/engine/loadfixture.h"
#include "proof/engine/loadoperations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

#include <csignal>
#include <sys/types.h>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// A worker's seed: the run's, its slot and how often the slot was started again.
quint64 workerSeed(quint64 seed, int slot, int generation)
{
    return seed * 1000003ULL + quint64(slot) * 7919ULL + quint64(generation) * 104729ULL + 1;
}

// One worker: its share of the operations on one account; a line per operation.
int runWorker(qint64 userid, int ops, quint64 seed)
{
    QTextStream out(stdout);
    db::CAdoConn conn;
    std::unique_ptr<proof::LoadTill> till;
    // A worker started while the server restarts waits for it, as a till's operator would.
    for (const QDeadlineTimer patience(60000); !till;) {
        try {
            till = std::make_unique<proof::LoadTill>(conn, userid, seed);
        } catch (const db::DbError &e) {
            if (patience.hasExpired()) {
                out << "fatal " << e.description().simplified() << '\n';
                return 1;
            }
            // A connection that never opened is not tried again by itself: start it anew.
            conn.close();
            QThread::msleep(200);
        }
    }
    out << "ready\n";
    out.flush();
    for (int n = 0; n < ops; ++n) {
        QElapsedTimer timer;
        timer.start();
        try {
            const proof::LoadOutcome o = till->runNext();
            if (o.refusal.isEmpty())
                out << "done " << proof::loadOpName(o.op) << ' ' << timer.nsecsElapsed() / 1000;
            else
                out << "refused " << proof::loadOpName(o.op) << ' ' << o.refusal.simplified();
        } catch (const db::DbError &e) {
            out << "error " << e.description().simplified();
            out << '\n';
            out.flush();
            // The server may be gone for a moment: the next operation connects again.
            QThread::msleep(200);
            continue;
        }
        out << '\n';
        out.flush();
    }
    out << "end\n";
    return 0;
}

struct Slot
{
    qint64 userid = 0;
    int left = 0; // operations still to run
    int generation = 0;
    bool killed = false;
    std::unique_ptr<QProcess> process;
    QByteArray pending;
};

struct Tally
{
    qint64 done = 0;
    qint64 refused = 0;
    qint64 errors = 0;
    qint64 errorsOutsideRestart = 0;
    qint64 errorsWithoutText = 0; // the operator would read an empty message
    QMap<QString, qint64> doneByOp;
    QMap<QString, qint64> refusals;
    QMap<QString, qint64> errorTexts;
    std::vector<qint64> micros;
    QStringList fatal;
};

class Run
{
public:
    Run(const QStringList &databaseArgs, quint64 seed, bool verbose)
        : m_databaseArgs(databaseArgs), m_random(seed), m_seed(seed), m_verbose(verbose)
    {
    }

    void start(Slot &slot)
    {
        slot.process = std::make_unique<QProcess>();
        // The workers' logs repeat each failure their output line already carries.
        if (m_verbose)
            slot.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        else
            slot.process->setStandardErrorFile(QProcess::nullDevice());
        slot.killed = false;
        slot.pending.clear();
        slot.process->start(QCoreApplication::applicationFilePath(),
                            m_databaseArgs
                                    + QStringList { u"--worker"_s, QString::number(slot.userid),
                                                    u"--ops"_s, QString::number(slot.left),
                                                    u"--seed"_s,
                                                    QString::number(workerSeed(
                                                            m_seed, int(&slot - m_slots.data()),
                                                            slot.generation)) });
    }

    void read(Slot &slot, bool restarting)
    {
        slot.pending += slot.process->readAllStandardOutput();
        qsizetype eol;
        while ((eol = slot.pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(slot.pending.left(eol));
            slot.pending.remove(0, eol + 1);
            const QString word = line.section(u' ', 0, 0);
            if (word == u"done") {
                --slot.left;
                ++t.done;
                ++t.doneByOp[line.section(u' ', 1, 1)];
                t.micros.push_back(line.section(u' ', 2, 2).toLongLong());
            } else if (word == u"refused") {
                --slot.left;
                ++t.refused;
                ++t.refusals[line.section(u' ', 1, 1) + u": "_s + line.section(u' ', 2)];
            } else if (word == u"error") {
                --slot.left;
                ++t.errors;
                if (!restarting)
                    ++t.errorsOutsideRestart;
                if (line.section(u' ', 1).trimmed().isEmpty())
                    ++t.errorsWithoutText;
                ++t.errorTexts[line.section(u' ', 1)];
            } else if (word == u"fatal") {
                t.fatal << line;
            }
        }
    }

    std::vector<Slot> m_slots;
    Tally t;
    QStringList m_databaseArgs;
    QRandomGenerator m_random;
    quint64 m_seed;
    bool m_verbose;
};

qint64 percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    const std::size_t at = std::min(v.size() - 1, std::size_t(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + qsizetype(at), v.end());
    return v[at];
}

// The embedded file and its write-ahead log, copied as a backup taken while tills write would
// copy them: one after the other, with no lock.
bool copyEmbedded(const QString &fromRoot, const QString &toRoot, QTextStream &err)
{
    const QString file = db::DbConfig::current().embeddedFile();
    platform::setDataRootOverride(toRoot);
    const QString target = db::DbConfig::current().embeddedFile();
    platform::setDataRootOverride(fromRoot);
    QDir().mkpath(QFileInfo(target).absolutePath());
    for (const QString &suffix : { QString(), u"-wal"_s }) {
        QFile::remove(target + suffix);
        if (QFileInfo::exists(file + suffix) && !QFile::copy(file + suffix, target + suffix)) {
            err << "tavelro-load: cannot copy " << file + suffix << '\n';
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tavelro-load"_s);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Mixed postings from many workstations, with faults."_s);
    parser.addHelpOption();
    const QCommandLineOption database(u"database"_s, u"The service database."_s, u"URL"_s);
    const QCommandLineOption home(u"home"_s, u"The data root of an embedded database."_s, u"DIR"_s);
    const QCommandLineOption setup(u"setup"_s, u"Make the load accounts first."_s);
    const QCommandLineOption accountsOpt(u"accounts"_s, u"Accounts to work on."_s, u"A"_s, u"1"_s);
    const QCommandLineOption membersOpt(u"members"_s, u"Members of each type per account."_s,
                                        u"M"_s, u"20"_s);
    const QCommandLineOption seedOpt(u"seed"_s, u"The seed of every choice."_s, u"S"_s);
    const QCommandLineOption opsOpt(u"ops"_s, u"Operations in all."_s, u"N"_s, u"0"_s);
    const QCommandLineOption procsOpt(u"procs"_s, u"Worker processes."_s, u"P"_s, u"1"_s);
    const QCommandLineOption killOpt(u"kill"_s, u"Workers to kill during the run."_s, u"K"_s,
                                     u"0"_s);
    const QCommandLineOption restartCommand(u"restart-command"_s,
                                            u"A command that restarts the server."_s, u"CMD"_s);
    const QCommandLineOption restartsOpt(u"restarts"_s, u"Server restarts during the run."_s,
                                         u"R"_s, u"1"_s);
    const QCommandLineOption copyTo(u"copy-to"_s,
                                    u"Copy the embedded file into DIR halfway through."_s,
                                    u"DIR"_s);
    const QCommandLineOption during(u"during"_s,
                                    u"A command run once beside the workers (an upgrade)."_s,
                                    u"CMD"_s);
    const QCommandLineOption verbose(u"verbose"_s, u"Show the workers' logs."_s);
    const QCommandLineOption worker(u"worker"_s, u"(internal) run as a worker."_s, u"USERID"_s);
    parser.addOptions({ database, home, setup, accountsOpt, membersOpt, seedOpt, opsOpt, procsOpt,
                        killOpt, restartCommand, restartsOpt, copyTo, during, verbose, worker });
    parser.process(app);

    QStringList databaseArgs;
    if (parser.isSet(home)) {
        platform::setDataRootOverride(parser.value(home));
        databaseArgs << u"--home"_s << parser.value(home);
    }
    // A data root given alone means its embedded file, whatever the database setting says;
    // without either the program's own database is worked on.
    if (parser.isSet(database) || parser.isSet(home)) {
        platform::setDatabaseOverride(parser.value(database));
        databaseArgs << u"--database"_s << parser.value(database);
    }
    registerEngine();

    const quint64 seed = parser.isSet(seedOpt)
            ? parser.value(seedOpt).toULongLong()
            : QRandomGenerator::global()->bounded(1000000000u);
    if (parser.isSet(worker))
        return runWorker(parser.value(worker).toLongLong(), parser.value(opsOpt).toInt(), seed);

    const int accountCount = std::max(1, parser.value(accountsOpt).toInt());
    const int procs = std::max(1, parser.value(procsOpt).toInt());
    const int ops = std::max(0, parser.value(opsOpt).toInt());
    const int kills = std::max(0, parser.value(killOpt).toInt());
    const int restarts = parser.isSet(restartCommand) ? std::max(0, parser.value(restartsOpt).toInt())
                                                      : 0;
    out << "seed " << seed << '\n';
    out.flush();

    QList<qint64> accounts;
    const db::DbConfig config = db::DbConfig::current();
    db::CAdoConn main;
    try {
        if (parser.isSet(setup)) {
            db::ensureDatabase(config);
            db::CAdoConnYonghu yonghu;
            const QList<qint64> made = proof::setUpLoadAccounts(
                    main, yonghu, QString::number(seed), accountCount,
                    std::max(1, parser.value(membersOpt).toInt()));
            out << "set up accounts";
            for (qint64 id : made)
                out << ' ' << id;
            out << '\n';
            out.flush();
        }
        db::CAdoConnYonghu yonghu;
        accounts = proof::loadAccountIds(yonghu).mid(0, accountCount);
    } catch (const db::DbError &e) {
        err << "tavelro-load: " << config.describe() << ": " << e.description() << '\n';
        return 2;
    }
    if (ops == 0)
        return 0;
    if (accounts.isEmpty()) {
        err << "tavelro-load: no load accounts in " << config.describe() << " (run with --setup)\n";
        return 2;
    }

    Run run(databaseArgs, seed, parser.isSet(verbose));
    run.m_slots.resize(std::size_t(procs));
    for (int i = 0; i < procs; ++i) {
        Slot &slot = run.m_slots[std::size_t(i)];
        slot.userid = accounts.at(i % accounts.size());
        slot.left = ops / procs + (i < ops % procs ? 1 : 0);
    }
    // Faults fall at even shares of the operations, each at a random moment within its share.
    const auto moments = [&](int count) {
        QList<qint64> at;
        for (int k = 0; k < count; ++k)
            at << qint64(ops) * k / count + run.m_random.bounded(std::max(1, ops / count));
        std::sort(at.begin(), at.end());
        return at;
    };
    QList<qint64> killAt = moments(kills);
    QList<qint64> restartAt = moments(restarts);
    qint64 copyAt = parser.isSet(copyTo) ? ops / 2 : -1;
    // Drawn after the other moments, so that a seed replays those as it did without it.
    qint64 duringAt = parser.isSet(during) ? run.m_random.bounded(std::max(1, ops / 2)) : -1;
    QProcess beside;
    beside.setStandardOutputFile(QProcess::nullDevice());
    beside.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    int killed = 0;
    int restarted = 0;
    bool restarting = false;
    QDeadlineTimer restartGrace;
    qint64 peakConnections = 0;
    QElapsedTimer sample;
    sample.start();

    QElapsedTimer elapsed;
    elapsed.start();
    for (Slot &slot : run.m_slots)
        run.start(slot);
    for (;;) {
        bool running = false;
        for (Slot &slot : run.m_slots) {
            if (!slot.process)
                continue;
            slot.process->waitForReadyRead(0);
            run.read(slot, restarting);
            if (slot.process->state() == QProcess::NotRunning) {
                run.read(slot, restarting);
                if (slot.killed && slot.left > 0) {
                    ++slot.generation;
                    run.start(slot);
                } else {
                    // One killed after its last operation but before its end is done all the same.
                    if (!slot.killed
                        && (slot.process->exitStatus() != QProcess::NormalExit
                            || slot.process->exitCode() != 0))
                        run.t.fatal << u"worker on account %1 ended with %2"_s.arg(slot.userid).arg(
                                slot.process->exitCode());
                    slot.process.reset();
                    continue;
                }
            }
            running = true;
        }
        const qint64 progressed = run.t.done + run.t.refused + run.t.errors;
        // Started even when the workers are through, which a short run's may be at once.
        if (duringAt >= 0 && (progressed >= duringAt || !running)) {
            duringAt = -1;
            beside.start(u"/bin/sh"_s, { u"-c"_s, parser.value(during) });
        }
        if (!running)
            break;
        if (!killAt.isEmpty() && progressed >= killAt.first()) {
            killAt.removeFirst();
            std::vector<Slot *> live;
            for (Slot &slot : run.m_slots)
                if (slot.process && slot.process->state() == QProcess::Running && slot.left > 0)
                    live.push_back(&slot);
            if (!live.empty()) {
                Slot *victim = live[run.m_random.bounded(quint32(live.size()))];
                // Within a posting, between two or at its commit: wherever the moment falls.
                QThread::usleep(run.m_random.bounded(20000u));
                ::kill(pid_t(victim->process->processId()), SIGKILL);
                victim->killed = true;
                ++killed;
            }
        }
        if (!restartAt.isEmpty() && progressed >= restartAt.first()) {
            restartAt.removeFirst();
            restarting = true;
            const int code = QProcess::execute(u"/bin/sh"_s,
                                               { u"-c"_s, parser.value(restartCommand) });
            if (code != 0)
                run.t.fatal << u"restart command ended with %1"_s.arg(code);
            ++restarted;
            // What a worker was doing when the server went reports in the moments after.
            restartGrace = QDeadlineTimer(3000);
        }
        if (restarting && restartGrace.hasExpired())
            restarting = false;
        if (copyAt >= 0 && progressed >= copyAt) {
            copyAt = -1;
            if (!copyEmbedded(parser.value(home), parser.value(copyTo), err))
                run.t.fatal << u"copy failed"_s;
        }
        // Not while the server restarts: the count would only lose its connection.
        if (config.backend == db::Backend::Postgres && restarts == 0 && sample.hasExpired(500)) {
            sample.restart();
            try {
                peakConnections = std::max(
                        peakConnections,
                        main.GetRecordset(db::Sql("select count(*) as n from pg_stat_activity"
                                                  " where datname=current_database()"))
                                        .integer(u"n")
                                - 1);
            } catch (const db::DbError &) {
                main.close();
            }
        }
        QThread::msleep(2);
    }
    const double seconds = double(elapsed.nsecsElapsed()) / 1e9;
    if (parser.isSet(during)) {
        beside.waitForFinished(-1);
        if (beside.error() == QProcess::FailedToStart || beside.exitStatus() != QProcess::NormalExit
            || beside.exitCode() != 0)
            run.t.fatal << u"the command beside the run ended with %1"_s.arg(beside.exitCode());
    }

    const Tally &t = run.t;
    out << "operations " << t.done + t.refused + t.errors << " in " << QString::number(seconds, 'f', 1)
        << " s on " << accounts.size() << " account(s) by " << procs << " process(es)\n";
    out << "done " << t.done << ", refused " << t.refused << ", errors " << t.errors << '\n';
    for (auto it = t.doneByOp.cbegin(); it != t.doneByOp.cend(); ++it)
        out << "  done " << it.key() << ' ' << it.value() << '\n';
    for (auto it = t.refusals.cbegin(); it != t.refusals.cend(); ++it)
        out << "  refused " << it.key() << " x" << it.value() << '\n';
    for (auto it = t.errorTexts.cbegin(); it != t.errorTexts.cend(); ++it)
        out << "  error " << it.key() << " x" << it.value() << '\n';
    out << "throughput " << QString::number(double(t.done + t.refused) / seconds, 'f', 1)
        << " operations/s\n";
    out << "posting time p50 " << QString::number(double(percentile(t.micros, 0.5)) / 1000, 'f', 1)
        << " ms, p99 " << QString::number(double(percentile(t.micros, 0.99)) / 1000, 'f', 1)
        << " ms\n";
    if (kills)
        out << "kills " << killed << '\n';
    if (restarts)
        out << "server restarts " << restarted << '\n';
    if (config.backend == db::Backend::Postgres && restarts == 0)
        out << "server connections at most " << peakConnections << '\n';
    for (const QString &f : t.fatal)
        out << "failed: " << f << '\n';
    if (t.errorsWithoutText)
        out << "failed: " << t.errorsWithoutText << " error(s) without a text\n";
    return t.fatal.isEmpty() && t.errorsOutsideRestart == 0 && t.errorsWithoutText == 0 ? 0 : 1;
}
