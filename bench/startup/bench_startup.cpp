// The time from the start of the program to its maximised main window on the embedded back end,
// for a workstation that knows its account and store: database check, connections, upgrade and
// provisioning, the main window, the operator login (answered at once) and the version check.
// With `members` and `journal rows` the file is a busy shop's first (see bench/busyshop.h), so
// the quick check a clean start runs beside it has something to read meanwhile.
// Run with QT_QPA_PLATFORM=offscreen; prints the file's size, each round and the median.
//
// With `upgrade` first, the start on the shop of bench_scale (members with a journal row and a
// timing each, 1,000,000 unless told) put back before the sets of the numbers' characters and
// pairs (schema 39) before each round, so that the start upgrades it: the time to the first
// box shown, to each text the box shows in turn (its percentages left out) and to the main
// window. With TAVELRO_BENCH_KEEP naming a folder the shop is kept there and taken up again by
// the next run of the same size.
//
//     build/bin/bench_startup [rounds [members journal-rows]]
//     build/bin/bench_startup upgrade [rounds [members]]

#include "bench/busyshop.h"
#include "bench/scale/scaleshop.h"
#include "tests/support/testservice.h"

#include "shell/mainframe.h"
#include "shell/tavelroapp.h"
#include "shell/workstation.h"

#include "accounts/windows/dengludlg.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/waitdlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// The file back at schema 39, so that the start upgrades it.
void beforeTheNumbersSets(const QString &file)
{
    db::CAdoConn c;
    c.Connect();
    if (const QString failed = test::backBeforeTheNumbersSets(c); !failed.isEmpty())
        qFatal("%s on %s", qPrintable(failed), qPrintable(file));
}

// The texts of the boxes the start shows, each with when it first showed (ms from `since`),
// read by the windows' thread as often as it runs its events: percentages are left out, so
// each stage shows once.
class BoxTexts : public QObject
{
public:
    explicit BoxTexts(const QElapsedTimer &since)
        : m_since(since)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start(20);
    }
    void look()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<CWaitDlg *>(w);
            if (!box || !box->isVisible())
                continue;
            static const QRegularExpression figure(u"[0-9]+%"_s);
            const QString text = box->text().simplified().remove(figure).trimmed();
            if (seen.isEmpty() || seen.last().first != text)
                seen.append({ text, m_since.nsecsElapsed() / 1e6 });
        }
    }
    QList<std::pair<QString, double>> seen;

private:
    const QElapsedTimer &m_since;
    QTimer m_timer;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool upgrade = argc > 1 && qstrcmp(argv[1], "upgrade") == 0;
    if (upgrade) {
        --argc;
        ++argv;
    }
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : (upgrade ? 1 : 9);

    std::unique_ptr<bench::ScaleShop> shop;
    std::unique_ptr<test::TestService> plain;
    const int members = upgrade && argc > 2 ? std::max(1, atoi(argv[2])) : 1000000;
    const QString keep = qEnvironmentVariable("TAVELRO_BENCH_KEEP");
    const QString kept = keep + u"/startup-upgrade-%1.db"_s.arg(members);
    if (upgrade && (keep.isEmpty() || !QFileInfo::exists(kept))) {
        shop = std::make_unique<bench::ScaleShop>(db::Backend::Sqlite, members, true);
        QSqlQuery(shop->conn.handle()).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        if (!keep.isEmpty()
            && !(QDir().mkpath(keep) && QFile::copy(db::DbConfig::current().embeddedFile(), kept)))
            qFatal("the shop was not kept");
    } else {
        plain = std::make_unique<test::TestService>(db::Backend::Sqlite);
        const QString file = db::DbConfig::current().embeddedFile();
        if (upgrade) {
            for (const QString &part : { file + u"-wal"_s, file + u"-shm"_s, file })
                QFile::remove(part);
            if (!QFile::copy(kept, file))
                qFatal("the kept shop was not copied");
        } else if (argc > 3) {
            bench::seedBusyShop(*plain, std::max(1, atoi(argv[2])), std::max(1, atoi(argv[3])));
        }
    }
    const test::TestService &service = shop ? shop->service : *plain;
    const QString file = db::DbConfig::current().embeddedFile();
    std::printf("data file %.1f MB\n", QFileInfo(file).size() / 1e6);
    shell::setWorkstationId(service.xuhao);
    shell::rememberAccount(QString::number(service.userid));
    platform::setDialogRunner([&](QDialog *d) {
        auto *login = qobject_cast<CDengluDlg *>(d);
        if (!login)
            return int(QDialog::Rejected);
        login->initialise();
        login->m_cmbJibie->setCurrentText(QStringLiteral("系统管理员"));
        login->m_editBianhao->setText(service.adminNumber);
        login->m_editMima->setText(service.adminPassword);
        login->OnOK();
        return login->result();
    });

    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        if (upgrade)
            beforeTheNumbersSets(file);
        QElapsedTimer timer;
        timer.start();
        BoxTexts boxes(timer);
        const bool started = theApp.InitInstance();
        QApplication::processEvents();
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (upgrade) {
            std::printf("round %d: the first box after %s\n", i + 1,
                        boxes.seen.isEmpty()
                            ? "none"
                            : qPrintable(u"%1 ms"_s.arg(boxes.seen.first().second, 0, 'f', 1)));
            for (const auto &[text, at] : std::as_const(boxes.seen))
                std::printf("round %d:   %.1f ms: %s\n", i + 1, at, qPrintable(text));
            std::printf("round %d: the main window after %.1f ms\n", i + 1, ms.back());
        } else {
            std::printf("round %d: %.1f ms\n", i + 1, ms.back());
        }
        std::fflush(stdout);
        if (!started || !theApp.m_pMainWnd || theApp.m_strBianhao.isEmpty()) {
            std::fprintf(stderr, "the start-up did not reach the main window\n");
            return 1;
        }
        theApp.ExitInstance(0);
        theApp.Reset();
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start-up to main window, embedded back end: median %.1f ms over %d rounds (min %.1f, max %.1f)\n",
                ms[ms.size() / 2], rounds, ms.front(), ms.back());
    return 0;
}
