/*
 * A list window showing the points redemptions of one card, with a delete that hands the whole
 * change to reports::deleteRedemption. The constructor hides add and edit, moves the delete button
 * onto OnDelete and watches the members topic, so points changed elsewhere refresh the list.
 * openHyjifenMxView builds the view, passes it with RightPoints to ui::requireRight, opens it in
 * the workspace and then runs OnInitialUpdate. OnInitialUpdate asks the period before ListWindow
 * reads the list. selectPart and keyColumn give ListWindow the engine's statement and key for the
 * card in m_strKahao and the period in m_period.
 */
#include "hyjifenmxvew.h"

#include "cashdesk/engine/registration.h"
#include "members/engine/topics.h"
#include "reports/engine/redemptions.h"
#include "reports/engine/registration.h"

#include "accounts/windows/rightchecks.h"
#include "goods/windows/periodquestion.h"

#include "foundation/desktop/messagebox.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/waitdlg.h"
#include "foundation/ui/workspace.h"

#include <QLabel>
#include <QPushButton>

using namespace tavelro;
using namespace Qt::StringLiterals;
using ui::Grid;

CHyjifenMxVew::CHyjifenMxVew(Session &session, const QString &kahao, QWidget *parent)
    : ui::ListWindow(session, Title, Export, parent)
    , m_strKahao(kahao)
{
    m_btnAdd->hide();
    m_btnEdit->hide();
    m_btnDelete->setText(u"删除明细"_s);
    // The redemption's own question and message, rather than the lists' shared delete.
    disconnect(m_btnDelete, nullptr, this, nullptr);
    connect(m_btnDelete, &QPushButton::clicked, this, &CHyjifenMxVew::OnDelete);
    // A redemption or its delete, from any window of the program, changes the member's points.
    watch({ members::topics::Members });
    m_stcMember = new QLabel(u"会员:"_s, this);
    m_stcMember->setPalette(m_stcHint->palette());
    m_stcPeriod = new QLabel(u"所有时间"_s, this);
    m_stcPeriod->setPalette(m_stcHint->palette());
    addCaptionLine({ m_stcMember });
    addCaptionLine({ m_stcPeriod });
    setButtonRow({ m_btnDelete, m_btnExport, m_btnHelp });
}

bool CHyjifenMxVew::OnInitialUpdate()
{
    // This has to come before ListWindow::OnInitialUpdate, because selectPart reads m_period; when
    // the dialog is cancelled, m_period and the caption keep what the constructor gave them.
    askPeriod();
    m_stcMember->setText(u"会员:"_s + m_strKahao);
    // The box is a local, so it stays up until this function returns and covers the first read of
    // the list.
    ui::WaitBox box = ui::openWaitBox(this, u"正在获取数据,请稍候..."_s);
    return ListWindow::OnInitialUpdate();
}

void CHyjifenMxVew::askPeriod()
{
    if (const std::optional<goods::PeriodAnswer> answer = goods::askPeriod(this)) {
        m_period = answer->period;
        m_stcPeriod->setText(answer->caption);
    }
}

void CHyjifenMxVew::OnDelete()
{
    // With no current row there is nothing to delete, and the list is not refreshed either.
    const std::optional<qint64> key = currentKey();
    if (!key)
        return;
    // The right is checked before the question, so an operator without it is never asked to
    // confirm.
    if (!accounts::checkDialogRight(session(), cashdesk::RightRedemption, this))
        return;
    if (platform::msg::ask(u"确定要删除该积分兑换明细吗?"_s, this)) {
        bool deleted = false;
        // When the guarded call fails, neither message shows and the list is still refreshed
        // below.
        if (ui::guarded(this, [&] {
                deleted = reports::deleteRedemption(m_conn, session().userid(), *key);
            })) {
            if (deleted)
                platform::msg::done(u"积分兑换明细已删除!"_s, this);
            else // another workstation deleted it first and gave its points back
                platform::msg::info(u"该积分兑换明细不存在!"_s, this);
        }
    }
    // This runs after a delete, after No and after a failure alike, so a row that another
    // workstation removed also leaves the list.
    RefreshGrid();
}

QList<ui::ListColumn> CHyjifenMxVew::columns() const
{
    const Qt::Alignment centre = Qt::AlignCenter;
    // The zero-width first column carries hyclid, the same column that keyColumn names, so the
    // grid's key for a row is the redemption that OnDelete deletes.
    return {
        { QString(), 0, Grid::idField(u"hyclid"_s) },
        { u"会员卡号"_s, 1800, Grid::field(u"bianhao"_s) },
        { u"持卡人"_s, 1200, Grid::field(u"ming"_s), centre },
        { u"兑换物品"_s, 1500, Grid::field(u"wupin"_s) },
        { u"经手人"_s, 1200, Grid::field(u"jingshou"_s), centre },
        { u"卡上积分"_s, 1000, Grid::decimalField(u"jifen1"_s), centre },
        { u"兑换积分"_s, 1000, Grid::decimalField(u"jifen2"_s), centre },
        { u"剩余积分"_s, 1000, Grid::decimalField(u"jifen3"_s), centre },
        { u"兑换时间"_s, 1000, Grid::dateTimeField(u"shijian"_s) },
        { u"备注"_s, 1500, Grid::field(u"beizhu"_s) },
    };
}

db::Sql CHyjifenMxVew::selectPart() const
{
    return reports::redemptionsSelect(session().userid(), m_strKahao, m_period);
}

QString CHyjifenMxVew::keyColumn() const
{
    return reports::redemptionsKey();
}


namespace tavelro::reports {

void openHyjifenMxView(ui::Workspace &workspace, const QString &kahao)
{
    // The view is made without a parent; openView is what places it in the workspace.
    auto *view = new CHyjifenMxVew(workspace.session(), kahao);
    // Only the points report leads here.
    ui::requireRight(view, RightPoints);
    workspace.openView(view);
    // This is called after openView, so the period dialog comes up over a window that is already
    // open.
    view->OnInitialUpdate();
}

} // namespace tavelro::reports
