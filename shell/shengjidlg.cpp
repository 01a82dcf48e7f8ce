/*
 * Offers a newer published version. It shows the version's notes, a switch that silences the
 * notice and a button that starts the upgrade. OnInitDialog reads the notes and the switch through
 * the application's connections. When the upgrade program is missing, it disables the button and
 * names the missing path. The switch is saved on each click, and a successful OK ends the program.
 */
#include "shengjidlg.h"

#include "shell/tavelroapp.h"
#include "shell/versioncheck.h"
#include "accounts/engine/upgradenotice.h"

#include "foundation/ui/guard.h"
#include "foundation/db/dberror.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/process.h"
#include "foundation/ui/icons.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;

CShengjiDlg::CShengjiDlg(QWidget *parent) : ui::Dialog(parent)
{
    setWindowTitle(QStringLiteral("发现升级版本"));
    auto *picture = new QLabel(this);
    picture->setPixmap(ui::appIcon().pixmap(48, 48));
    m_stcText = new QLabel(QStringLiteral("发现有新的版本可以使用!"), this);
    m_stcText->setWordWrap(true);
    m_stcText->setMinimumWidth(260);
    m_chkNoRemind = new QCheckBox(QStringLiteral("以后不再提示"), this);
    m_btnOk = new QPushButton(QStringLiteral("升级"), this);
    m_btnOk->setDefault(true);

    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(m_stcText, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_chkNoRemind);
    bottom->addStretch();
    bottom->addWidget(m_btnOk);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    connect(m_chkNoRemind, &QCheckBox::clicked, this, &CShengjiDlg::OnNoRemind);
    connect(m_btnOk, &QPushButton::clicked, this, &CShengjiDlg::OnOK);
}

bool CShengjiDlg::OnInitDialog()
{
    // If the read fails, ui::guarded returns false. The dialog then still opens, with its default
    // text and the box unchecked.
    const bool read = ui::guarded(this, [this] {
        m_strText = accounts::readPublishedVersion(theApp.connYonghu()).notes;
        m_bNoRemind = accounts::upgradeNoticeSilenced(theApp.conn(), theApp.userid()) ? 1 : 0;
    });
    if (!read)
        return true;
    m_stcText->setText(m_strText);
    m_chkNoRemind->setChecked(m_bNoRemind == 1);
    // Without the upgrade program the button could only fail; say why instead.
    if (!QFileInfo(shell::upgradeProgramPath()).isFile()) {
        m_stcText->setText(m_strText + QStringLiteral("\n\n找不到升级程序: ") + shell::upgradeProgramPath());
        m_btnOk->setEnabled(false);
    }
    return true;
}

void CShengjiDlg::OnNoRemind()
{
    // The choice is written at each click rather than when the dialog closes, so it stays however
    // the dialog is closed.
    m_bNoRemind = m_chkNoRemind->isChecked() ? 1 : 0;
    ui::guarded(this, [this] {
        accounts::setUpgradeNoticeSilenced(theApp.conn(), theApp.userid(), m_bNoRemind == 1);
    });
}

void CShengjiDlg::OnOK()
{
    // A false return means the upgrade program could not be started. The dialog then stays open
    // and reports the path.
    if (!shell::startUpgradeProgram()) {
        platform::msg::missing(QStringLiteral("找不到升级程序: ") + shell::upgradeProgramPath(), this);
        return;
    }
    // Once the upgrade program has started, the process ends with status 0.
    platform::exitProcess(0);
}
