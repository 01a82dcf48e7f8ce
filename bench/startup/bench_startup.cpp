// The time from the start of the program to its maximised main window on the embedded back end,
// for a workstation that knows its account and store: database check, connections, upgrade and
// provisioning, the main window, the operator login (answered at once) and the version check.
// With `members` and `journal rows` the file is a busy shop's first (see bench/busyshop.h), so
// the quick check a clean start runs beside it has something to read meanwhile.
// Run with QT_QPA_PLATFORM=offscreen; prints the file's size and the median of the rounds.
//
//     build/bin/bench_startup [rounds [members journal-rows]]

#include "bench/busyshop.h"
#include "tests/support/testservice.h"

#include "shell/mainframe.h"
#include "shell/tavelroapp.h"
#include "shell/workstation.h"

#include "accounts/windows/dengludlg.h"
#include "foundation/desktop/dialogrunner.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tavelro;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    test::TestService service(db::Backend::Sqlite);
    if (argc > 3)
        bench::seedBusyShop(service, std::max(1, atoi(argv[2])), std::max(1, atoi(argv[3])));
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
        QElapsedTimer timer;
        timer.start();
        const bool started = theApp.InitInstance();
        QApplication::processEvents();
        ms.push_back(timer.nsecsElapsed() / 1e6);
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
