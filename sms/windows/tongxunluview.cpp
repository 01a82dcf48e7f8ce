#include "tongxunluview.h"
#include "tongxunludlg.h"

#include "sms/engine/contacts.h"
#include "sms/engine/registration.h"

#include "accounts/windows/rightchecks.h"
#include "foundation/desktop/dialogrunner.h"

using namespace tavelro;
using namespace Qt::StringLiterals;
using ui::Grid;

CTongxunluView::CTongxunluView(Session &session, QWidget *parent)
    : ui::ListWindow(session, u"通讯录"_s, { Search, ShowAll, Export }, parent)
{
    setButtonTexts(u"新增"_s, u"修改"_s, u"删除"_s);
    watch({ sms::ContactsTopic });
}

bool CTongxunluView::checkDeleteRight()
{
    return accounts::checkDialogRight(session(), sms::RightContacts, this);
}

QList<ui::ListColumn> CTongxunluView::columns() const
{
    return {
        { QString(), 0, Grid::idField(u"hmid"_s) },
        { u"姓名"_s, 1000, Grid::field(u"ming"_s) },
        { u"号码"_s, 1200, Grid::field(u"hao"_s) },
    };
}

// A search stands in for the list's own statement until 显示全部.
db::Sql CTongxunluView::selectPart() const
{
    return sms::contactListSelect(session().userid(), condition());
}

QString CTongxunluView::keyColumn() const
{
    return sms::contactListKey();
}

void CTongxunluView::addRecord()
{
    // The dialog stays open for the next contact; each shows at once from the change notice.
    CTongxunluDlg dlg(session(), this);
    dlg.m_strMode = CTongxunluDlg::ModeAdd;
    platform::runDialog(&dlg);
}

bool CTongxunluView::editRecord(qint64 key)
{
    CTongxunluDlg dlg(session(), this);
    dlg.m_strMode = CTongxunluDlg::ModeEdit;
    dlg.m_hmid = key;
    return platform::runDialog(&dlg) == QDialog::Accepted;
}

QString CTongxunluView::deleteQuestion() const
{
    return u"确定要删除姓名:"_s;
}

QString CTongxunluView::deleteRecord(qint64 key)
{
    sms::deleteContact(m_conn, session().userid(), key);
    return {};
}

QList<ui::ExportColumn> CTongxunluView::exportColumns() const
{
    return { { u"姓名"_s, Grid::field(u"ming"_s) }, { u"电话号码"_s, Grid::field(u"hao"_s) } };
}
