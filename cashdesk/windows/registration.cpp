/*
 * Registers the cash desk's menu commands and a home-page picture, and hands other modules the
 * functions that open its dialogs, so the member card dialog, the document journal and the timing
 * list reach them without knowing the dialog classes. Each command's dialog is built with the
 * workspace's session and window and runs until runDialog returns. Stored recharges, sales and
 * timings open by their number in View mode; the timing list also opens new and settle modes
 * through runTiming.
 */
#include "registration.h"
#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/registration.h"

#include "hychongzhidlg.h"
#include "hyduihuandlg.h"
#include "hyxiaofeidlg.h"
#include "jishidlg.h"
#include "jishiopener.h"
#include "jishiview.h"
#include "xiaopiaodlg.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/workspace.h"
#include "foundation/util/days.h"
#include "goods/windows/documentopeners.h"
#include "members/windows/firstposting.h"

using namespace Qt::StringLiterals;

namespace tavelro::cashdesk {

namespace {
    // The dialog checks its own right before it reads anything.
    template<typename Dialog> void runOver(ui::Workspace &w)
    {
        // Built per run and destroyed when runDialog returns, so each opening starts from a fresh
        // dialog.
        Dialog dlg(w.session(), w.window());
        platform::runDialog(&dlg);
    }

    // The member card dialog's hand-over of a stored-value card it just issued: one recharge of
    // the type's minimum, then the dialog closes.
    void openFirstRecharge(Session &session, QWidget *parent, const members::NewCard &card,
                           const QString &minimum)
    {
        CHychongzhiDlg dlg(session, parent);
        dlg.m_opener = CHychongzhiDlg::Opener::CardDialog;
        dlg.m_hyid = card.hyid;
        dlg.m_strKahao = card.kahao;
        dlg.m_strMing = card.ming;
        dlg.m_strHylei = card.hylei;
        dlg.m_strDianhua = card.dianhua;
        dlg.m_nDaoqi = card.leiDaoqi;
        dlg.m_nChongzhi = 1;
        dlg.m_nJici = card.jici;
        // An invalid expiry leaves the dialog's own value; a valid one is taken from the start of
        // that day.
        if (card.daoqi.isValid())
            dlg.m_dtDaoqi = dayStart(card.daoqi);
        // The one minimum goes into all three amount fields, so they agree when the dialog opens.
        dlg.m_strXianjin = dlg.m_strJine = dlg.m_strZonge = minimum;
        platform::runDialog(&dlg);
    }

    // A stored recharge, opened from the operation journal to reprint or void it.
    void openRecharge(Session &session, QWidget *parent, const QString &bianhao)
    {
        CHychongzhiDlg dlg(session, parent);
        dlg.m_mode = CHychongzhiDlg::Mode::View;
        dlg.m_strBianhao = bianhao;
        platform::runDialog(&dlg);
    }

    // A stored sale, opened from the stock movements and the operation journal to reprint or
    // void it.
    void openSale(Session &session, QWidget *parent, const QString &bianhao)
    {
        CHyxiaofeiDlg dlg(session, parent);
        dlg.m_mode = CHyxiaofeiDlg::Mode::View;
        dlg.m_strBianhao = bianhao;
        platform::runDialog(&dlg);
    }

    // Shared by the timing list's opener and the journal's: it returns true only for
    // QDialog::Accepted, the value the list's editRecord passes on.
    bool runTiming(Session &session, QWidget *parent, const QString &mode, const QString &bianhao)
    {
        CJishiDlg dlg(session, parent);
        dlg.m_strMode = mode;
        dlg.m_strBianhao = bianhao;
        return platform::runDialog(&dlg) == QDialog::Accepted;
    }
} // namespace

// The cash desk's menu commands, home-page pictures and the openers of its stored documents.
void registerWindows()
{
    ui::registerCommand({ .popup = u"会员管理"_s,
                          .caption = u"会员充值"_s,
                          .order = 20,
                          .picture = u"recharge"_s,
                          .run = runOver<CHychongzhiDlg>,
                          .toolLabel = u"会员充值"_s,
                          .toolOrder = 20 });
    // Hands the member card dialog its first-recharge step; the journal finds recharges and sales
    // by the lei of their kind.
    members::setRechargeOpener(openFirstRecharge);
    goods::registerDocumentOpener(kinds::Recharge.lei, openRecharge);
    goods::registerDocumentOpener(kinds::Sale.lei, openSale);
    // Until this runs, openTiming returns false and the timing list's 新增消费 and 结算/查看 open nothing.
    setTimingOpener(runTiming);
    // The journal opens a settled timing to reprint or void it.
    goods::registerDocumentOpener(kinds::TimedSale.lei,
                                  [](Session &session, QWidget *parent, const QString &bianhao) {
                                      // The journal's opener returns nothing, so whether the
                                      // dialog ended with OK is dropped.
                                      runTiming(session, parent, CJishiDlg::View, bianhao);
                                  });
    ui::registerCommand({ .popup = u"会员管理"_s,
                          .caption = u"会员消费"_s,
                          .order = 40,
                          .picture = u"consume"_s,
                          .run = runOver<CHyxiaofeiDlg>,
                          .toolLabel = u"会员消费"_s,
                          .toolOrder = 10 });
    // The only command here with a right, and the only one that opens a list in the workspace
    // instead of running a dialog.
    ui::registerCommand({ .popup = u"会员管理"_s,
                          .caption = u"计时消费"_s,
                          .order = 50,
                          .right = RightTimedConsumption,
                          .picture = u"timer"_s,
                          .run = openJishiView });
    ui::registerCommand({ .popup = u"会员管理"_s,
                          .caption = u"积分兑换"_s,
                          .order = 60,
                          .picture = u"gift"_s,
                          .run = runOver<CHyduihuanDlg> });
    // The one 系统管理 command here, set apart from what precedes it by a separator.
    ui::registerCommand({ .popup = u"系统管理"_s,
                          .caption = u"小票配置"_s,
                          .order = 270,
                          .picture = u"receipt"_s,
                          .run = runOver<CXiaopiaoDlg>,
                          .separatorBefore = true });
    // The picture names its command by the caption 积分兑换 registered above.
    ui::registerHomePicture({ .tab = u"会员管理"_s,
                              .label = u"积分兑换"_s,
                              .command = u"积分兑换"_s,
                              .x = 75,
                              .y = 51,
                              .arrowFrom = u"会员管理"_s });
}

} // namespace tavelro::cashdesk
