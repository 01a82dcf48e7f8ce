#include "registration.h"

#include "dxmobandlg.h"
#include "dxmobanview.h"
#include "tongxunludlg.h"
#include "tongxunluview.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/listwindow.h"
#include "foundation/ui/xuanzedlg.h"

using namespace Qt::StringLiterals;

namespace tavelro::sms {

namespace {

    template<typename Dlg>
    bool addFromPicker(QWidget *parent)
    {
        auto *picker = qobject_cast<CXuanzeDlg *>(parent);
        if (!picker)
            return false;
        Dlg dlg(picker->m_session, picker);
        dlg.m_strMode = Dlg::ModeAdd;
        dlg.m_strSubMode = Dlg::SubModeDlg;
        return platform::runDialog(&dlg) == QDialog::Accepted;
    }

} // namespace

// Commands whose windows are still to come are shown disabled.
void registerWindows()
{
    ui::registerCommand({ .popup = u"短信平台"_s,
                          .caption = u"服务中心"_s,
                          .order = 120,
                          .picture = u"smscenter"_s,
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
                          .toolLabel = u"发送短信"_s,
                          .toolOrder = 50 });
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

    // The pickers' 新增 adds one template or contact and closes; the picker then lists the newest.
    CXuanzeDlg::setAddHandler(u"选择模板"_s, addFromPicker<CDxmobanDlg>);
    CXuanzeDlg::setAddHandler(u"选择通讯录"_s, addFromPicker<CTongxunluDlg>);
}

} // namespace tavelro::sms
