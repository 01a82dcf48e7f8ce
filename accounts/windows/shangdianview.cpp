/*
 * Supplies the stores list window with its columns, query, key column and record actions, all run
 * over the list's session. The store dialog does the adding and editing. The window watches the
 * stores topic so that it reacts when stores change.
 */
#include "shangdianview.h"
#include "accounts/engine/registration.h"

#include "rightchecks.h"
#include "shangdiandlg.h"
#include "accounts/engine/stores.h"
#include "accounts/engine/topics.h"

#include "foundation/desktop/dialogrunner.h"

using namespace tavelro;
using ui::Grid;

namespace {

const QString Title = QStringLiteral("门店信息");

} // namespace

CShangdianView::CShangdianView(Session &session, QWidget *parent)
    : ui::ListWindow(session, Title, {}, parent)
{
    setButtonTexts(QStringLiteral("添加门店"), QStringLiteral("编辑门店"),
                   QStringLiteral("删除门店Del"));
    // Any change published on the stores topic reaches this list.
    watch({ accounts::topics::Stores });
}

// Any operator may look at the stores; deleting one takes the right.
bool CShangdianView::checkRecordRight()
{
    return accounts::checkDialogRight(session(), accounts::RightStores, this);
}

QList<ui::ListColumn> CShangdianView::columns() const
{
    return {
        { QString(), 0, Grid::idField(QStringLiteral("did")) },
        { QStringLiteral("门店名称"), 1800, Grid::field(QStringLiteral("ming")) },
        { QStringLiteral("联系电话"), 1200, Grid::field(QStringLiteral("dianhua")) },
        { QStringLiteral("地址"), 1800, Grid::field(QStringLiteral("dizhi")) },
    };
}

db::Sql CShangdianView::selectPart() const
{
    return accounts::storeListSelect(session().userid());
}

QString CShangdianView::keyColumn() const
{
    return accounts::storeListKey();
}

void CShangdianView::addRecord()
{
    // The dialog stays open for the next store; each one shows at once in every open list.
    CShangdianDlg dlg(session(), this);
    dlg.m_opener = CShangdianDlg::Opener::List;
    dlg.m_mode = CShangdianDlg::Mode::Add;
    platform::runDialog(&dlg);
}

bool CShangdianView::editRecord(qint64 key)
{
    CShangdianDlg dlg(session(), this);
    dlg.m_opener = CShangdianDlg::Opener::List;
    dlg.m_mode = CShangdianDlg::Mode::Edit;
    dlg.m_did = key;
    // True only when the edit was accepted, that is, saved.
    return platform::runDialog(&dlg) == QDialog::Accepted;
}

QString CShangdianView::deleteQuestion() const
{
    return QStringLiteral("确定要删除门店:");
}

QString CShangdianView::deleteRecord(qint64 key)
{
    // The session's store id goes along so the engine can tell the workstation's own store from
    // the one being deleted.
    return accounts::deleteStore(m_conn, session().userid(), key, session().storeId());
}
