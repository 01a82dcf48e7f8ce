/*
 * Wires the SMS windows into the program at start-up. It sets the follow-up that opens the service
 * page after queued member notices, and registers four commands under one popup and three
 * home-page pictures with arrows between them. It also installs the opener that sends messages to
 * one member or to a set of members, and the add handlers of the template and contact pickers. The
 * follow-up lambda keeps a reference to the session, so that session must outlive every notice
 * queued later.
 */
#include "registration.h"
#include "dxpingtaidlg.h"
#include "servicepage.h"

#include "dxfasongdlg.h"
#include "dxmobandlg.h"
#include "dxmobanview.h"
#include "tongxunludlg.h"
#include "tongxunluview.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/listwindow.h"
#include "foundation/ui/workspace.h"
#include "foundation/ui/xuanzedlg.h"
#include "members/windows/memberopform.h"
#include "members/windows/messageopener.h"

using namespace Qt::StringLiterals;

namespace tavelro::sms {

namespace {
    // The dialog checks its own right before it reads anything.
    void runSendDialog(ui::Workspace &w)
    {
        CDxfasongDlg dlg(w.session(), w.window());
        platform::runDialog(&dlg);
    }

    void sendToMembers(Session &session, QWidget *parent, const members::MessageTo &to)
    {
        CDxfasongDlg dlg(session, parent);
        // A nonzero hyid sends to that one member at the given phone; otherwise the dialog gets
        // the member set in to.members.
        if (to.hyid) {
            dlg.m_strMode = CDxfasongDlg::ModeMember;
            dlg.m_hyid = to.hyid;
            dlg.m_strHaoma = to.phone;
        } else {
            dlg.m_strMode = CDxfasongDlg::ModeMembers;
            dlg.m_strSql = to.members;
        }
        platform::runDialog(&dlg);
    }

    template<typename Dlg>
    bool addFromPicker(QWidget *parent)
    {
        // The handler works only when called from a picker dialog; any other parent returns false
        // without opening anything.
        auto *picker = qobject_cast<CXuanzeDlg *>(parent);
        if (!picker)
            return false;
        // The new dialog borrows the picker's session and sits over the picker.
        Dlg dlg(picker->m_session, picker);
        dlg.m_strMode = Dlg::ModeAdd;
        // SubModeDlg makes both the template and the contact dialog close with OK after one add.
        // The result is true only then, which lets the picker list the newest entry.
        dlg.m_strSubMode = Dlg::SubModeDlg;
        return platform::runDialog(&dlg) == QDialog::Accepted;
    }

} // namespace

void registerWindows(Session &session)
{
    members::setQueuedNoticeFollowUp([&session](QWidget *parent) {
        // Mode "send" is passed to the service page after each queued notice.
        openServicePage(session, parent, QStringLiteral("send"));
    });
    // The dialog checks its right itself.
    ui::registerCommand({ .popup = u"短信平台"_s,
                          .caption = u"服务中心"_s,
                          .order = 120,
                          .picture = u"smscenter"_s,
                          .run =
                              [](ui::Workspace &w) {
                                  // The dialog is built on the stack and destroyed once runDialog
                                  // returns.
                                  CDxpingtaiDlg dlg(w.session(), w.window());
                                  platform::runDialog(&dlg);
                              },
                          .toolLabel = u"短信平台"_s,
                          .toolOrder = 40 });
    ui::registerCommand({ .popup = u"短信平台"_s,
                          .caption = u"短信模板"_s,
                          .order = 130,
                          .picture = u"template"_s,
                          .run = ui::openList<CDxmobanView> });
    ui::registerCommand({ .popup = u"短信平台"_s,
                          .caption = u"通讯录"_s,
                          .order = 140,
                          .picture = u"addressbook"_s,
                          .run = ui::openList<CTongxunluView> });
    ui::registerCommand({ .popup = u"短信平台"_s,
                          .caption = u"发送短信"_s,
                          .order = 150,
                          .picture = u"sendsms"_s,
                          .run = runSendDialog,
                          .toolLabel = u"发送短信"_s,
                          .toolOrder = 50 });
    // Each picture's command names a caption registered above, 发送短信 or 服务中心. arrowFrom links it to
    // another picture's label.
    ui::registerHomePicture({ .tab = u"短信平台"_s,
                              .label = u"发送短信"_s,
                              .command = u"发送短信"_s,
                              .x = 30,
                              .y = 27 });
    ui::registerHomePicture({ .tab = u"短信平台"_s,
                              .label = u"发件箱"_s,
                              .command = u"服务中心"_s,
                              .x = 55,
                              .y = 28,
                              .arrowFrom = u"发送短信"_s });
    ui::registerHomePicture({ .tab = u"短信平台"_s,
                              .label = u"发送记录"_s,
                              .command = u"服务中心"_s,
                              .x = 75,
                              .y = 28,
                              .arrowFrom = u"发件箱"_s });
    ui::registerPicture(u"短信平台"_s, u"smscenter"_s);
    members::setMessageOpener(sendToMembers);

    // The pickers' 新增 adds one template or contact and closes; the picker then lists the newest.
    CXuanzeDlg::setAddHandler(u"选择模板"_s, addFromPicker<CDxmobanDlg>);
    // The handlers are keyed by the pickers' titles, one per dialog type.
    CXuanzeDlg::setAddHandler(u"选择通讯录"_s, addFromPicker<CTongxunluDlg>);
}

} // namespace tavelro::sms
