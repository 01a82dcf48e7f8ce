// What a start after an unclean end pays for reading the embedded file through: the set-up with
// SQLite's quick check first, against the set-up a clean start runs alone, on the file of a busy
// shop (by default 100,000 members and 1,000,000 journal rows with their indexes). The quick check
// is timed with the file in the page cache (a start soon after a crash) and with the file's pages
// dropped from it first (a start after a power cut). Prints the file's size and the medians.
//
//     build/bin/bench_quickcheck [rounds [members [journal rows]]]

#include "bench/measure.h"
#include "bench/rawsql.h"
#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/setup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <fcntl.h>
#include <unistd.h>

using namespace tavelro;
using namespace tavelro::db;

using tavelro::bench::median;
using tavelro::bench::timed;

namespace {

int argument(int argc, char **argv, int i, int fallback)
{
    return argc > i ? std::max(1, QString::fromLocal8Bit(argv[i]).toInt()) : fallback;
}

void seed(const test::TestService &service, int members, int journal)
{
    const qint64 userid = service.userid;
    CAdoConn c;
    c.Connect();
    bench::RawStatements raw(c);
    raw.plain(QStringLiteral("BEGIN IMMEDIATE"));
    QSqlQuery member = raw.prepared(QStringLiteral(
        "insert into hy_hy (userid,bianhao,ming,dianhua,dizhi,jifen,yufu,beizhu) values (?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < members; ++i)
        bench::RawStatements::exec(
            member, {userid, QStringLiteral("K%1").arg(i, 7, 10, QChar(u'0')),
                     QStringLiteral("会员%1").arg(i), QStringLiteral("138%1").arg(i, 8, 10, QChar(u'0')),
                     QStringLiteral("东街%1号").arg(i % 500), qint64(i % 3000) * 1000000,
                     qint64(i % 700) * 1000000, i % 7 == 0 ? QStringLiteral("老客户") : QStringLiteral("")});
    QSqlQuery line = raw.prepared(QStringLiteral(
        "insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,mingxi,beizhu,shijian) "
        "values (?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < journal; ++i)
        bench::RawStatements::exec(
            line, {userid, 1 + i % members, service.did, service.adminYgid, QStringLiteral("XF%1").arg(i, 9, 10, QChar(u'0')),
                   i % 3 ? QStringLiteral("消费") : QStringLiteral("充值"), qint64(i % 500) * 1000000,
                   qint64(i % 90) * 1000000, QStringLiteral("会员卡消费"),
                   QStringLiteral("2024-%1-%2 10:%3:00")
                       .arg(1 + i % 12, 2, 10, QChar(u'0'))
                       .arg(1 + i % 28, 2, 10, QChar(u'0'))
                       .arg(i % 60, 2, 10, QChar(u'0'))});
    raw.plain(QStringLiteral("COMMIT"));
    raw.plain(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// As after a power cut: the next read comes from the disk.
void dropFromPageCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        qFatal("cannot open %s", qPrintable(path));
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argument(argc, argv, 1, 7);
    const int members = argument(argc, argv, 2, 100000);
    const int journal = argument(argc, argv, 3, 1000000);
    QTextStream out(stdout);

    test::TestService service(Backend::Sqlite);
    seed(service, members, journal);
    const DbConfig config = DbConfig::current();
    const QString file = config.embeddedFile();
    out << members << " members, " << journal << " journal rows: "
        << QString::number(QFileInfo(file).size() / 1e6, 'f', 1) << " MB; " << rounds
        << " rounds (+1 warm-up), medians in ms\n";

    std::vector<double> clean, warm, cold;
    for (int r = 0; r <= rounds; ++r) {
        const double c = timed([&] { ensureDatabase(config); });
        const double w = timed([&] { ensureDatabase(config, FileCheck::Quick); });
        dropFromPageCache(file);
        const double d = timed([&] { ensureDatabase(config, FileCheck::Quick); });
        if (r == 0)
            continue;
        clean.push_back(c);
        warm.push_back(w);
        cold.push_back(d);
    }
    out << "set-up alone (a clean start): " << QString::number(median(clean), 'f', 1) << '\n'
        << "with the quick check, file cached: " << QString::number(median(warm), 'f', 1) << '\n'
        << "with the quick check, file read from disk: " << QString::number(median(cold), 'f', 1)
        << '\n';
    return 0;
}
