/*
 * Builds the member list on the shared list window by supplying its columns, query parts, tree
 * categories and record actions. Each refresh reads selectPart(), then the category or search
 * condition, then narrowPart(), so m_bShowAll and m_strTixing decide how much the grid shows. The
 * reminder menu, the reminders queued at opening and showReminder() all set m_strTixing and then
 * refresh. Adding and editing open the member card dialog, and deleting goes to the engine. The
 * Excel import and the group message read through the session's connection and hand their outcome
 * to message boxes.
 */
#include "hyxinxiview.h"
#include "members/engine/registration.h"
#include "exceldaorudlg.h"
#include "hytixingdlg.h"
#include "hyxinxidlg.h"
#include "messageopener.h"

#include "accounts/windows/rightchecks.h"
#include "members/engine/excelimport.h"
#include "members/engine/membercards.h"
#include "members/engine/memberlist.h"
#include "members/engine/notices.h"
#include "members/engine/topics.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/clock.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/waitdlg.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace tavelro;
using ui::Grid;

namespace {

const QString Title = QStringLiteral("会员信息");
const QString &Right = tavelro::members::RightMembers;

// A switch as "是" or "否"; empty where the card type is gone.
Grid::CellSource yesNo(const QString &column)
{
    // The null test comes before integer(), so a missing value shows as an empty cell instead of
    // being read as 0 and shown as 否. Any non-zero value shows 是, for example 2 as well as 1.
    return [column](const db::Recordset &rs) {
        if (rs.isNull(column))
            return QVariant();
        return QVariant(rs.integer(column) == 0 ? QStringLiteral("否") : QStringLiteral("是"));
    };
}

} // namespace

CHyxinxiView::CHyxinxiView(Session &session, QWidget *parent)
    : ui::ListWindow(session, Title, Search | ShowAll | Export | Tree, parent)
{
    setButtonTexts(QStringLiteral("新增发卡"), QStringLiteral("编辑资料"),
                   QStringLiteral("删除会员"));
    // The list reloads when either members or card types are announced. The tree watches card
    // types only, because its categories are the card type names.
    watch({ members::topics::Members, members::topics::CardTypes });
    watchTree({ members::topics::CardTypes });

    // The export moves into the import and export menu, beside the import.
    m_btnExport->hide();
    // This button and its menu stand in for the hidden export button, so the export stays
    // reachable.
    m_btnImportExport = new QPushButton(QStringLiteral("▲导入与导出"), this);
    m_mnuImportExport = new QMenu(this);
    m_mnuImportExport->addAction(QStringLiteral("导出EXCEL"), this, &CHyxinxiView::OnExportExcel);
    m_mnuImportExport->addAction(QStringLiteral("从EXCEL导入"), this, &CHyxinxiView::OnImportExcel);
    // Both menus open above their button.
    auto popUpAbove = [](QPushButton *button, QMenu *menu) {
        const QPoint corner = button->mapToGlobal(QPoint(0, 0));
        // The menu's top edge is raised by its own height from the button's top-left corner, so
        // its bottom meets the button. For example, a button at global y 700 with a menu 80 high
        // pops up at y 620.
        menu->popup(corner - QPoint(0, menu->sizeHint().height()));
    };
    connect(m_btnImportExport, &QPushButton::clicked, this,
            [=, this] { popUpAbove(m_btnImportExport, m_mnuImportExport); });

    m_btnTixing = new QPushButton(QStringLiteral("▲会员提醒"), this);
    m_mnuTixing = new QMenu(this);
    // All three reminder actions pass this callback, so whichever reminder runs, its condition
    // ends up in showReminder().
    const members::ShowMembers show = [this](const db::Sql &condition) { showReminder(condition); };
    m_mnuTixing->addAction(QStringLiteral("生日提醒"), this, [this, show] {
        ui::guarded(this, [&] {
            members::runReminderCommand(this->session(), this, members::ReminderKind::Shengri,
                                        show);
        });
    });
    m_mnuTixing->addAction(QStringLiteral("到期提醒"), this, [this, show] {
        ui::guarded(this, [&] {
            members::runReminderCommand(this->session(), this, members::ReminderKind::Daoqi, show);
        });
    });
    m_mnuTixing->addAction(QStringLiteral("过期提醒"), this, [this, show] {
        // Unlike the birthday and expiry reminders, the expired-cards reminder is given only the
        // callback, not the session or this window.
        ui::guarded(this, [&] { members::showExpiredCards(show); });
    });
    connect(m_btnTixing, &QPushButton::clicked, this,
            [=, this] { popUpAbove(m_btnTixing, m_mnuTixing); });
    m_btnSendSms = new QPushButton(QStringLiteral("发送短信"), this);
    // This is decided once, at construction, and nothing here enables the button again later.
    m_btnSendSms->setEnabled(members::hasMessageOpener());
    connect(m_btnSendSms, &QPushButton::clicked, this, ui::guard(this, &CHyxinxiView::OnGroupMessage));

    m_stcNewest = new QLabel(
        QStringLiteral("***提示:当会员超过100时,系统只显示后100,通过查询或显示全部可显示所有会员"),
        this);
    // The label takes m_stcHint's palette so that both hints have the same colours.
    m_stcNewest->setPalette(m_stcHint->palette());
    m_stcNewest->setWordWrap(true);
    // It goes in just before the search row's last item, with stretch 1 so that it takes the spare
    // width.
    searchRow()->insertWidget(searchRow()->count() - 1, m_stcNewest, 1);
    // The bottom row in the member list's own order.
    setButtonRow({ m_btnAdd, m_btnEdit, m_btnTixing, m_btnSendSms, m_btnDelete, m_btnShowAll,
                   m_btnImportExport, m_btnHelp });
}

bool CHyxinxiView::OnInitialUpdate()
{
    // If the base opening fails, it returns before any reminder is queued.
    if (!ListWindow::OnInitialUpdate())
        return false;
    // The reminders come once the list is on screen.
    QTimer::singleShot(0, this, [this] {
        ui::guarded(this, [this] {
            members::runOpeningReminders(
                session(), this, [this](const db::Sql &condition) { showReminder(condition); });
        });
    });
    return true;
}

QList<ui::TreeCategory> CHyxinxiView::treeCategories() const
{
    // A category replaces a search, and the reverse; a reminder stays.
    QList<ui::TreeCategory> categories;
    // There is one category per card type name of the current user, and each one filters through
    // the condition built from that name.
    for (const QString &name : members::cardTypeNames(m_conn, session().userid()))
        categories.append({ name, members::memberCategoryCondition(name) });
    return categories;
}

void CHyxinxiView::OnShowAll()
{
    // The flag is set and the reminder cleared before the base call, so the reload it triggers
    // reads all members without any narrowing.
    m_bShowAll = true;
    m_strTixing = {};
    ListWindow::OnShowAll();
}

void CHyxinxiView::OnImportExcel()
{
    // The right is checked before the file chooser appears, so an operator without 会员信息 sees no
    // dialog.
    if (!checkRecordRight())
        return;
    CExcelDaoruDlg dlg(this);
    if (platform::runDialog(&dlg) != QDialog::Accepted)
        return;
    // Declining still refreshes the grid, even though nothing was imported.
    if (!platform::msg::ask(QStringLiteral("确定要从EXCEL中导入会员信息?"), this)) {
        RefreshGrid();
        return;
    }
    members::ExcelImportResult result;
    ui::WaitBox box = ui::openWaitBox(this, QStringLiteral("正在导入数据,请稍候..."));
    // A sheet of many thousand rows takes minutes: it goes in beside the window, on a connection
    // of its own. A workbook that cannot be read, or a database failure, is told in the
    // framework's box as the database's errors are; nothing was written then.
    Session &s = session();
    // The user id, operator, path and date are copied into locals before the work starts, and the
    // worker reads only these and the session's connection.
    const qint64 userid = s.userid();
    const qint64 ygid = s.op().ygid;
    const QString path = dlg.m_strPath;
    const QDate today = platform::today();
    if (!ui::guarded(this, [&] {
            ui::runBeside(*box, [&] {
                result = members::importMembersFromWorkbook(s.conn(), userid, ygid, path, today);
            });
        }))
        return;
    // The order of checks is a failure first (framework box), then a refusal (exclamation box
    // titled 报错信息), and only then success.
    if (!result.failure.isEmpty()) {
        platform::msg::framework(result.failure, this);
        return;
    }
    if (!result.ok()) {
        platform::messageBox({ QStringLiteral("报错信息"), result.refusal, platform::Buttons::Ok,
                               platform::Icon::Exclamation, this });
        return;
    }
    // The wait box is released before the done message, so the message is not shown beneath it.
    box.reset();
    platform::msg::done(members::importDoneText(result), this);
    RefreshGrid();
}

void CHyxinxiView::OnGroupMessage()
{
    // The rows the grid shows, without their order: the send dialog reads them by key.
    const db::Sql shown = selectPart() + condition() + narrowPart();
    // A single query counts both the members the list shows and those whose phones are bad.
    const members::ListPhones phones = members::listPhones(m_conn, shown);
    if (phones.members == 0) {
        platform::msg::info(members::kNobodyToMessage, this);
        return;
    }
    if (!platform::msg::ask(QStringLiteral("是否要给该列表显示的所有会员群发短信?"), this))
        return;
    db::Sql chosen = shown;
    // Answering yes appends the eleven-character-phone condition, so only those members are sent.
    // Answering no stops here, so the operator can edit the numbers.
    if (phones.badPhones > 0) {
        if (!platform::msg::ask(QStringLiteral("有一个或多个会员电话号码不合规范,按是系统自动筛选,"
                                               "按否返回修改!"),
                                this))
            return;
        chosen += members::elevenCharacterPhones();
    }
    // The send dialog gets the chosen condition, not a list of members.
    members::openMessage(session(), this, { 0, {}, chosen });
}

void CHyxinxiView::showReminder(const db::Sql &condition)
{
    // An empty condition removes the narrowing but leaves m_bShowAll as it was.
    m_strTixing = condition;
    // A non-empty reminder switches to all members, so the reminder is not limited to the newest
    // 100.
    if (!condition.isEmpty())
        m_bShowAll = true;
    RefreshGrid();
}


bool CHyxinxiView::checkRecordRight()
{
    return accounts::checkDialogRight(session(), Right, this);
}

QList<ui::ListColumn> CHyxinxiView::columns() const
{
    const Qt::Alignment centre = Qt::AlignCenter;
    // The first column is the id key and has width 0. The other columns follow the order the
    // export renames by position.
    return {
        { QString(), 0, Grid::idField(QStringLiteral("hyid")) },
        { QStringLiteral("会员类别"), 1200, Grid::field(QStringLiteral("lei")), centre },
        { QStringLiteral("会员卡号"), 1500, Grid::field(QStringLiteral("bianhao")) },
        { QStringLiteral("持卡人"), 1200, Grid::field(QStringLiteral("ming")), centre },
        { QStringLiteral("联系电话"), 1200, Grid::field(QStringLiteral("dianhua")) },
        { QStringLiteral("地址"), 1800, Grid::field(QStringLiteral("dizhi")) },
        { QStringLiteral("出生日期"), 1000, Grid::dateField(QStringLiteral("chusheng")) },
        { QStringLiteral("积分"), 1000, Grid::decimalField(QStringLiteral("jifen")), centre },
        { QStringLiteral("卡内余额(次)"), 1000, Grid::decimalField(QStringLiteral("yufu")),
          centre },
        { QStringLiteral("消费金额(次)"), 1000, Grid::decimalField(QStringLiteral("xiaofei")),
          centre },
        { QStringLiteral("设置到期"), 800, yesNo(QStringLiteral("szdaoqi")), centre },
        { QStringLiteral("到期日期"), 1000, Grid::dateField(QStringLiteral("daoqi")) },
        { QStringLiteral("作废"), 500, yesNo(QStringLiteral("zuofei")), centre },
        { QStringLiteral("经手人"), 1000, Grid::field(QStringLiteral("jingshou")), centre },
        { QStringLiteral("备注"), 1500, Grid::field(QStringLiteral("beizhu")) },
    };
}

db::Sql CHyxinxiView::selectPart() const
{
    // A category or a search reads all members, and keeps reading them after it is cleared.
    return members::memberListSelect(session().userid(), m_bShowAll || !condition().isEmpty());
}

db::Sql CHyxinxiView::narrowPart() const
{
    // The reminder narrows after the category or search.
    return m_strTixing;
}

QString CHyxinxiView::keyColumn() const
{
    return members::memberListKey();
}

void CHyxinxiView::addRecord()
{
    // The dialog stays open for the next card; each one shows from its announcement.
    CHyxinxiDlg dlg(session(), this);
    dlg.m_mode = CHyxinxiDlg::Mode::Add;
    platform::runDialog(&dlg);
}

bool CHyxinxiView::editRecord(qint64 key)
{
    CHyxinxiDlg dlg(session(), this);
    dlg.m_mode = CHyxinxiDlg::Mode::Edit;
    dlg.m_hyid = key;
    // The list learns of a change only through an accepted dialog; cancelling returns false.
    return platform::runDialog(&dlg) == QDialog::Accepted;
}

QString CHyxinxiView::deleteQuestion() const
{
    return QStringLiteral("确定要删除会员:");
}

QString CHyxinxiView::deleteRecord(qint64 key)
{
    // The text that deleteMember returns is handed back to the list window unchanged.
    return members::deleteMember(m_conn, session().userid(), key);
}

QString CHyxinxiView::searchKind() const
{
    return QStringLiteral("会员信息查询");
}

QList<ui::ExportColumn> CHyxinxiView::exportColumns() const
{
    // The export names two columns otherwise than the grid does.
    QList<ui::ExportColumn> result = ListWindow::exportColumns();
    // These indexes are positions in the base export list. Adding or reordering a column changes
    // which headers these two lines rename.
    result[1].header = QStringLiteral("会员编号");
    result[8].header = QStringLiteral("消费余额(次)");
    return result;
}
