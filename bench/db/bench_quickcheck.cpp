// What a start after an unclean end pays for reading the embedded file through: the set-up with
// SQLite's quick check first, against the set-up a clean start runs alone, on the file of a busy
// shop (by default 100,000 members and 1,000,000 journal rows with their indexes). The quick check
// is timed with the file in the page cache (a start soon after a crash) and with the file's pages
// dropped from it first (a start after a power cut). Then the check a clean start runs beside
// its work: from its start to its end, file cached and read from disk, and how long a check
// stopped half-way (the program ending) takes to let go, reading or waiting for the lock of
// another program that holds the file. Prints the file's size and the medians.
//
//     build/bin/bench_quickcheck [rounds [members [journal rows]]]

#include "bench/measure.h"
#include "bench/busyshop.h"
#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/damage.h"
#include "foundation/db/setup/setup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <chrono>
#include <memory>
#include <fcntl.h>
#include <thread>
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
    bench::seedBusyShop(service, members, journal);
    const DbConfig config = DbConfig::current();
    const QString file = config.embeddedFile();
    out << members << " members, " << journal << " journal rows: "
        << QString::number(QFileInfo(file).size() / 1e6, 'f', 1) << " MB; " << rounds
        << " rounds (+1 warm-up), medians in ms\n";

    const auto besideToItsEnd = [&] {
        QuickCheckBeside check(file);
        check.start();
        if (check.wait() != QuickCheckBeside::Outcome::Sound)
            qFatal("the check beside did not find the file sound");
    };
    std::vector<double> clean, warm, cold, beside, besideCold, stopped, lockedOut;
    for (int r = 0; r <= rounds; ++r) {
        const double c = timed([&] { ensureDatabase(config); });
        const double w = timed([&] { ensureDatabase(config, FileCheck::Quick); });
        dropFromPageCache(file);
        const double d = timed([&] { ensureDatabase(config, FileCheck::Quick); });
        const double b = timed(besideToItsEnd);
        dropFromPageCache(file);
        const double bc = timed(besideToItsEnd);
        double s = 0;
        {
            auto check = std::make_unique<QuickCheckBeside>(file);
            check->start();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            s = timed([&] { check.reset(); });
        }
        double l = 0;
        {
            const test::FileLockedElsewhere lock(file);
            if (!lock.held())
                qFatal("the file could not be locked");
            auto check = std::make_unique<QuickCheckBeside>(file);
            check->start();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            l = timed([&] { check.reset(); });
        }
        if (r == 0)
            continue;
        clean.push_back(c);
        warm.push_back(w);
        cold.push_back(d);
        beside.push_back(b);
        besideCold.push_back(bc);
        stopped.push_back(s);
        lockedOut.push_back(l);
    }
    out << "set-up alone (a clean start): " << QString::number(median(clean), 'f', 1) << '\n'
        << "with the quick check, file cached: " << QString::number(median(warm), 'f', 1) << '\n'
        << "with the quick check, file read from disk: " << QString::number(median(cold), 'f', 1)
        << '\n'
        << "the check beside, start to end, file cached: "
        << QString::number(median(beside), 'f', 1) << '\n'
        << "the check beside, start to end, file read from disk: "
        << QString::number(median(besideCold), 'f', 1) << '\n'
        << "a check beside stopped after 100 ms, until it let go: "
        << QString::number(median(stopped), 'f', 1) << '\n'
        << "a check beside waiting for another program's lock, stopped after 100 ms, until it "
           "let go: "
        << QString::number(median(lockedOut), 'f', 1) << '\n';
    return 0;
}
