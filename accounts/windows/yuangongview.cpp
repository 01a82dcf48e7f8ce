/*
 * Supplies the employee list's parts to ListWindow: grid columns, the select SQL and key column,
 * add and edit through the employee dialog, delete texts and calls, the search kind and export
 * columns. Adding runs the dialog in Add mode and ignores its result. Editing reports whether the
 * dialog closed with OK. The list registers for both the employee and store topics.
 */
#include "yuangongview.h"

#include "rightchecks.h"
#include "yuangongdlg.h"
#include "accounts/engine/employees.h"
#include "accounts/engine/topics.h"

#include "foundation/desktop/dialogrunner.h"

using namespace tavelro;
using ui::Grid;

CYuangongView::CYuangongView(Session &session, QWidget *parent)
    : ui::ListWindow(session, CYuangongDlg::ListTitle, Search | ShowAll | Export, parent)
{
    setButtonTexts(QStringLiteral("添加员工"), QStringLiteral("编辑员工"),
                   QStringLiteral("删除员工"));
    // Stores is watched as well, because each row shows its store's name from dian.
    watch({ accounts::topics::Employees, accounts::topics::Stores });
}

// Deleting an employee and exporting the list take the right the employee dialog takes.
bool CYuangongView::checkRecordRight()
{
    // Deleting and exporting reuse the right the dialog checks, so both are refused together with
    // editing.
    return accounts::checkDialogRight(session(), CYuangongDlg::EmployeesRight, this);
}

QList<ui::ListColumn> CYuangongView::columns() const
{
    // The bangding flag is shown as 是 or 否, centred in a narrow column.
    const Grid::CellSource bound = [](const db::Recordset &rs) {
        return rs.flag(u"bangding") ? QStringLiteral("是") : QStringLiteral("否");
    };
    return {
        { QString(), 0, Grid::idField(QStringLiteral("ygid")) },
        { QStringLiteral("工    号"), 1200, Grid::field(QStringLiteral("bianhao")) },
        { QStringLiteral("姓    名"), 1200, Grid::field(QStringLiteral("ming")) },
        { QStringLiteral("电    话"), 1200, Grid::field(QStringLiteral("tel")) },
        { QStringLiteral("地    址"), 1800, Grid::field(QStringLiteral("dizhi")) },
        { QStringLiteral("所属门店"), 1800, Grid::field(QStringLiteral("dian")) },
        { QStringLiteral("级    别"), 1800, Grid::field(QStringLiteral("jibie")) },
        { QStringLiteral("绑    定"), 800, bound, Qt::AlignCenter },
    };
}

db::Sql CYuangongView::selectPart() const
{
    return accounts::employeeListSelect(session().userid());
}

QString CYuangongView::keyColumn() const
{
    return accounts::employeeListKey();
}

void CYuangongView::addRecord()
{
    CYuangongDlg dlg(session(), this);
    dlg.m_mode = CYuangongDlg::Mode::Add;
    // The result is ignored: the Add dialog saves each employee while it is open, not on close.
    platform::runDialog(&dlg);
}

bool CYuangongView::editRecord(qint64 key)
{
    CYuangongDlg dlg(session(), this);
    dlg.m_mode = CYuangongDlg::Mode::Edit;
    dlg.m_ygid = key;
    // Only an edit closed with OK counts as changed.
    return platform::runDialog(&dlg) == QDialog::Accepted;
}

QString CYuangongView::deleteQuestion() const
{
    return QStringLiteral("确定要删除员工:");
}

int CYuangongView::nameColumn() const
{
    return 3;
}

QString CYuangongView::deleteRefusal(qint64 key)
{
    return accounts::employeeDeleteRefusal(m_conn, session().userid(), key);
}

QString CYuangongView::deleteRecord(qint64 key)
{
    return accounts::deleteEmployee(m_conn, session().userid(), key);
}

QString CYuangongView::searchKind() const
{
    return QStringLiteral("员工查询");
}

QList<ui::ExportColumn> CYuangongView::exportColumns() const
{
    // The export leaves out the id and the bound flag that the grid carries.
    return {
        { QStringLiteral("员工编号"), Grid::field(QStringLiteral("bianhao")) },
        { QStringLiteral("姓名"), Grid::field(QStringLiteral("ming")) },
        { QStringLiteral("电话"), Grid::field(QStringLiteral("tel")) },
        { QStringLiteral("地址"), Grid::field(QStringLiteral("dizhi")) },
        { QStringLiteral("门店"), Grid::field(QStringLiteral("dian")) },
        { QStringLiteral("级别"), Grid::field(QStringLiteral("jibie")) },
    };
}

int CYuangongView::helpTopic() const
{
    return 5;
}
