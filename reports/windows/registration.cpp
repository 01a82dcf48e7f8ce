/*
 * Registers this module's report windows: a journal-opener callback that hands card-number journal
 * requests to openLiushuiView, four 数据查询 menu commands ordered 170 to 200 with a right each, three
 * home-page pictures and a picture name. The three member reports open through openReport, while
 * the journal list uses ui::openList.
 */
#include "registration.h"
#include "reports/engine/registration.h"

#include "journalopener.h"
#include "liushuiview.h"
#include "memberreportview.h"

#include "foundation/ui/commands.h"
#include "foundation/ui/workspace.h"

using namespace Qt::StringLiterals;

namespace tavelro::reports {

namespace {

    // A new report each time, in its own child window.
    template<typename View> void openReport(ui::Workspace &workspace)
    {
        // The view is created without a parent, handed to the workspace, and only then
        // initialised, so OnInitialUpdate runs on a view the workspace already holds.
        auto *view = new View(workspace);
        workspace.openView(view);
        view->OnInitialUpdate();
    }

} // namespace

void registerWindows()
{
    registerJournalOpener([](ui::Workspace &workspace, QWidget *parent, const QString &kahao,
                             const QString &kind) {
        openLiushuiView(workspace, kahao, kind, parent);
    });
    // Only this command also gets a toolbar entry.
    ui::registerCommand({ .popup = u"数据查询"_s,
                          .caption = u"会员操作流水"_s,
                          .order = 170,
                          .right = RightJournal,
                          .picture = u"journal"_s,
                          .run = ui::openList<CLiushuiView>,
                          .toolLabel = u"操作流水"_s,
                          .toolOrder = 60 });
    ui::registerCommand({ .popup = u"数据查询"_s,
                          .caption = u"会员财务状况"_s,
                          .order = 180,
                          .right = RightFinances,
                          .picture = u"finance"_s,
                          .run = openReport<CHycaiwuView> });
    ui::registerCommand({ .popup = u"数据查询"_s,
                          .caption = u"会员消费状况"_s,
                          .order = 190,
                          .right = RightConsumption,
                          .picture = u"consumereport"_s,
                          .run = openReport<CHyxiaofeiView> });
    ui::registerCommand({ .popup = u"数据查询"_s,
                          .caption = u"会员积分状况"_s,
                          .order = 200,
                          .right = RightPoints,
                          .picture = u"points"_s,
                          .run = openReport<CHyjifenView> });
    // Home pictures name their command by its caption, so each .command string must equal a
    // registered caption exactly.
    ui::registerHomePicture({ .tab = u"查询统计"_s,
                              .label = u"消费积分"_s,
                              .command = u"会员积分状况"_s,
                              .x = 33,
                              .y = 27 });
    ui::registerHomePicture({ .tab = u"查询统计"_s,
                              .label = u"财务状况"_s,
                              .command = u"会员财务状况"_s,
                              .x = 55,
                              .y = 28 });
    ui::registerHomePicture({ .tab = u"查询统计"_s,
                              .label = u"操作明细"_s,
                              .command = u"会员操作流水"_s,
                              .x = 75,
                              .y = 28 });
    ui::registerPicture(u"操作流水"_s, u"journal"_s);
}

} // namespace tavelro::reports
