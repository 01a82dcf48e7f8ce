#include "registration.h"
#include "goods/engine/registration.h"

#include "documentopeners.h"
#include "kucunview.h"
#include "orderdlg.h"
#include "shangpindlg.h"
#include "shangpinview.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/listwindow.h"
#include "foundation/ui/workspace.h"
#include "foundation/ui/xuanzedlg.h"

using namespace Qt::StringLiterals;

namespace tavelro::goods {

namespace {

// A stored order shown read-only, where it can be voided.
template <typename Dlg>
void viewOrder(Session &session, QWidget *parent, const QString &bianhao)
{
    Dlg dlg(session, parent);
    dlg.m_mode = COrderDlg::Mode::View;
    dlg.m_strBianhao = bianhao;
    platform::runDialog(&dlg);
}

} // namespace

void registerWindows()
{
    // Any operator opens the list, a new one each time; the goods dialog and the delete ask for
    // the right.
    ui::registerCommand({ .popup = u"基本信息"_s,
                          .caption = u"商品服务信息"_s,
                          .order = 70,
                          .picture = u"goods"_s,
                          .run = ui::openList<CShangpinView> });
    ui::registerCommand(
        { .popup = u"商品进退货"_s,
          .caption = u"进货单"_s,
          .order = 100,
          .picture = u"purchase"_s,
          // The order dialogs check their right themselves, before anything is read.
          .run = [](ui::Workspace &w) {
              CJinhuoDlg dlg(w.session(), w.window());
              platform::runDialog(&dlg);
          } });
    ui::registerCommand({ .popup = u"商品进退货"_s,
                          .caption = u"退货单"_s,
                          .order = 110,
                          .picture = u"return"_s,
                          .run = [](ui::Workspace &w) {
                              CTuihuodanDlg dlg(w.session(), w.window());
                              platform::runDialog(&dlg);
                          } });
    ui::registerCommand({ .popup = u"数据查询"_s,
                          .caption = u"库存状况"_s,
                          .order = 210,
                          .right = RightStock,
                          .picture = u"stock"_s,
                          .run =
                              [](ui::Workspace &w) {
                                  auto *view = new CKucunView(w.session(), w);
                                  w.openView(view);
                                  view->OnInitialUpdate();
                              },
                          .separatorBefore = true });
    ui::registerPicture(u"商品信息"_s, u"goods"_s);

    // The movement view opens the orders behind its movements.
    registerDocumentOpener(u"进货"_s, viewOrder<CJinhuoDlg>);
    registerDocumentOpener(u"退货"_s, viewOrder<CTuihuodanDlg>);

    // The goods picker's 新增 adds one goods item and closes; the picker then lists the newest.
    CXuanzeDlg::setAddHandler(u"选择商品"_s, [](QWidget *parent) {
        auto *picker = qobject_cast<CXuanzeDlg *>(parent);
        if (!picker)
            return false;
        CShangpinDlg dlg(picker->m_session, picker);
        dlg.m_mode = CShangpinDlg::Mode::Add;
        dlg.m_opener = CShangpinDlg::Opener::Picker;
        return platform::runDialog(&dlg) == QDialog::Accepted;
    });
}

} // namespace tavelro::goods
