#include "dxmobanview.h"
#include "dxmobandlg.h"

#include "sms/engine/registration.h"
#include "sms/engine/templates.h"

#include "accounts/windows/rightchecks.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/xlsxexport.h"

#include <QLabel>
#include <QPushButton>

using namespace tavelro;
using namespace Qt::StringLiterals;
using ui::Grid;

namespace {

QVariant systemWord(const db::Recordset &rs)
{
    return rs.integer(u"xt") == 1 ? u"是"_s : u"否"_s;
}

} // namespace

CDxmobanView::CDxmobanView(Session &session, QWidget *parent)
    : ui::ListWindow(session, u"短信模板"_s, Export, parent)
{
    setButtonTexts(u"新增"_s, u"查看与修改"_s, u"删除"_s);
    watch({ sms::TemplatesTopic });
}

// Any operator opens the list; the signature the messages end with is made here when the
// account still lacks one. A failure to make it is shown and the list opens all the same.
bool CDxmobanView::checkRight()
{
    ui::guarded(this,
                [this] { sms::ensureSignature(m_conn, session().userid(), session().storeId()); });
    return true;
}

bool CDxmobanView::checkDeleteRight()
{
    return accounts::checkDialogRight(session(), sms::RightTemplates, this);
}

QList<ui::ListColumn> CDxmobanView::columns() const
{
    const Qt::Alignment centre = Qt::AlignCenter;
    return {
        { QString(), 0, Grid::idField(u"mbid"_s) },
        { u"模板名"_s, 1200, Grid::field(u"ming"_s), centre },
        { u"短信内容"_s, 10000, Grid::field(u"neirong"_s) },
        { u"系统"_s, 800, systemWord, centre },
    };
}

db::Sql CDxmobanView::selectPart() const
{
    return sms::templateListSelect(session().userid());
}

QString CDxmobanView::keyColumn() const
{
    return sms::templateListKey();
}

void CDxmobanView::addRecord()
{
    // The dialog stays open for the next template; each shows at once from the change notice.
    CDxmobanDlg dlg(session(), this);
    dlg.m_strMode = CDxmobanDlg::ModeAdd;
    platform::runDialog(&dlg);
}

bool CDxmobanView::editRecord(qint64 key)
{
    CDxmobanDlg dlg(session(), this);
    dlg.m_strMode = CDxmobanDlg::ModeEdit;
    dlg.m_mbid = key;
    return platform::runDialog(&dlg) == QDialog::Accepted;
}

QString CDxmobanView::deleteQuestion() const
{
    return u"确定要删除模板:"_s;
}

QString CDxmobanView::deleteRefusal(qint64 key)
{
    return sms::templateDeleteRefusal(m_conn, session().userid(), key);
}

QString CDxmobanView::deleteRecord(qint64 key)
{
    return sms::deleteTemplate(m_conn, session().userid(), key);
}

QList<ui::ExportColumn> CDxmobanView::exportColumns() const
{
    return { { u"模板名"_s, Grid::field(u"ming"_s) },
             { u"内容"_s, Grid::field(u"neirong"_s) },
             { u"系统"_s, systemWord } };
}

QString CDxmobanView::exportPath() const
{
    return ui::exportFilePath(QString(), u"导出短信模板信息"_s);
}

