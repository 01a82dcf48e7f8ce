/*
 * Shows the confirmation for system initialisation and, on 确定, deletes the account's rows from the
 * tables that accounts::initialisedTables() lists, then restarts the program. The deletion runs
 * inside ui::guarded under a wait box, so a failure ends in a rejected dialog instead of the
 * restart.
 */
#include "chushihuadlg.h"
#include "systemreset.h"
#include "tavelroapp.h"

#include "accounts/engine/accountreset.h"
#include "accounts/windows/dialogform.h"
#include "foundation/ui/guard.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/ui/icons.h"
#include "foundation/ui/waitdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;

CChushihuaDlg::CChushihuaDlg(QWidget *parent)
    : tavelro::ui::Dialog(parent)
{
    setWindowTitle(QStringLiteral("系统初始化"));
    accounts::form::useDialogFont(this);

    auto *icon = new QLabel(this);
    icon->setPixmap(ui::iconById(163).pixmap(32, 32));
    auto *text
        = new QLabel(QStringLiteral("系统初始化将删除所有操作流水信息及配置,确定要继续?"), this);
    text->setWordWrap(true);
    // Narrowed by hand, the question would wrap into more lines than the box is high.
    text->setMinimumWidth(text->fontMetrics().horizontalAdvance(text->text()) / 2 + 8);
    m_btnOk = accounts::form::button(QStringLiteral("确定"), this);
    m_btnOk->setDefault(true);

    auto *row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(accounts::form::buttonRow({ m_btnOk }));
    connect(m_btnOk, &QPushButton::clicked, this, &CChushihuaDlg::OnOK);
}

void CChushihuaDlg::OnOK()
{
    const bool deleted = ui::guarded(this, [] {
        // The wait box lives only until the lambda returns, so it has closed before either the
        // error or the done message appears.
        auto box = ui::openWaitBox(nullptr, QStringLiteral("正在初始化,请稍候..."));
        accounts::deleteAccountRows(theApp.conn(), theApp.userid(),
                                    accounts::initialisedTables());
    });
    // A false result from guarded means the deletion threw; the dialog ends rejected, with no done
    // message and no restart.
    if (!deleted) {
        done(QDialog::Rejected);
        return;
    }
    platform::msg::done(QStringLiteral("系统初始化完成!按确定后重新启动系统!"), this);
    shell::restartProgram();
}
