/*
 * Brings the members of an older edition over from its SQL Server. The constructor builds the
 * server, login and masked password edits with a single "连接" button. OnInitDialog ends the dialog
 * as cancelled where the older edition left no data, and otherwise proposes the defaults. OnOK
 * checks the fields, then connects and imports while a wait box is shown, and ends on the import's
 * summary or refusal. The connect flag and the import result are filled inside the lambdas by
 * reference and read once they return.
 */
#include "lianjiedlg.h"

#include "accounts/windows/dialogform.h"
#include "members/engine/oldimport.h"

#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/waitdlg.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using namespace Qt::StringLiterals;

CLianjieDlg::CLianjieDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(u"连接服务器"_s);
    accounts::form::useDialogFont(this);

    m_editServer = new QLineEdit(this);
    m_editUid = new QLineEdit(this);
    m_editPwd = accounts::form::masked(new QLineEdit(this));

    auto *grid = new QGridLayout;
    accounts::form::addRow(grid, u"服务器名或地址:"_s, m_editServer);
    accounts::form::addRow(grid, u"用户名:"_s, m_editUid);
    accounts::form::addRow(grid, u"密  码:"_s, m_editPwd);

    // No cancel button: the close box cancels.
    m_btnOk = accounts::form::button(u"连接"_s, this);
    m_btnOk->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(accounts::form::buttonRow({ m_btnOk }));
    connect(m_btnOk, &QPushButton::clicked, this, &CLianjieDlg::OnOK);
}

bool CLianjieDlg::OnInitDialog()
{
    if (!members::oldEditionPresent()) {
        platform::msg::info(members::kOldDataMissing, this);
        // Rejecting here ends the dialog as cancelled before the operator sees it; the false
        // return tells the runner not to go on.
        QDialog::reject();
        return false;
    }
    // The password the older edition kept for its server; when its file cannot be read the
    // operator types all three.
    QString password;
    // The defaults below are set only after the read succeeded, so a failed read leaves the server
    // and login empty as well as the password.
    if (!ui::guarded(this, [&] { password = m_jiuban.firstValue(u"lian"_s, u"mima"_s); }))
        return true;
    m_editServer->setText(u"(local)"_s);
    m_editUid->setText(u"sa"_s);
    m_editPwd->setText(password);
    return true;
}

void CLianjieDlg::OnOK()
{
    const QString server = m_editServer->text();
    const QString uid = m_editUid->text();
    // Only the server and the login must hold more than blanks; an empty password is passed on as
    // typed.
    if (server.trimmed().isEmpty()) {
        platform::msg::info(u"服务器名或地址不能为空!"_s, this);
        m_editServer->setFocus();
        return;
    }
    if (uid.trimmed().isEmpty()) {
        platform::msg::info(u"服务器或sql数据库用户名不能为空!"_s, this);
        m_editUid->setFocus();
        return;
    }

    // Connecting and a long import run beside the window, on connections of their own.
    ui::WaitBox box = ui::openWaitBox(this, u"正在连接本地服务器,请稍候..."_s);
    // The field texts and the session are taken here, before the work beside the window starts, so
    // the lambdas read only these locals.
    const QString pwd = m_editPwd->text();
    Session &session = m_session;
    CWaitDlg &wait = *box;
    bool connected = false;
    members::OldImportResult result;
    const bool done = ui::guarded(this, [&] {
        ui::runBeside(wait, [&] {
            db::CAdoConnJiubanSql source;
            source.m_strServer = server;
            source.m_strUid = uid;
            source.m_strPwd = pwd;
            // A failed connect has shown its message; the operator may correct the fields.
            if (!source.Connect())
                return;
            connected = true;
            wait.postText(u"正在导入会员信息,请稍候..."_s);
            result = members::importOldMembers(session.conn(), source, session.userid(),
                                               session.op());
        });
    });
    // The connect failed and has already shown why: returning keeps the dialog and its fields for
    // another try.
    if (done && !connected)
        return;
    // The wait box is released before any message below appears.
    box.reset();
    if (!done) {
        // The error was shown; the import wrote nothing.
        accept();
        return;
    }
    // A refusal from the import is shown and ends the dialog as cancelled; a success shows the
    // summary and ends it accepted.
    if (!result.ok()) {
        platform::msg::info(result.refusal, this);
        reject();
        return;
    }
    platform::msg::done(members::oldImportSummary(result), this);
    accept();
}
