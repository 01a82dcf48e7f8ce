#pragma once
// "连接服务器" (its command needs the right 会员信息): brings the members of a shop's older edition
// over from its SQL Server. The dialog opens only where the older edition left its data, proposes
// the server, login and password that edition used, and on "连接" connects and imports (see
// members/engine/oldimport.h). A server that cannot be reached leaves the dialog open for another
// try.

#include "foundation/db/jiubanconn.h"
#include "foundation/ui/dialog.h"

class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
}

class CLianjieDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CLianjieDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // Checks that the older edition left its data, then fills the edits. False when the dialog
    // ended as cancelled instead.
    bool OnInitDialog() override;
    // "连接".
    void OnOK();

    QLineEdit *m_editServer = nullptr;
    QLineEdit *m_editUid = nullptr;
    QLineEdit *m_editPwd = nullptr;
    QPushButton *m_btnOk = nullptr;

private:
    tavelro::Session &m_session;
    tavelro::db::CAdoConnJiuban m_jiuban;
};
