/*
 * Shows every sensitive word in a two-column grid. OnInitDialog fills it once from the session's
 * SMS connection, numbering the rows from 1. Enter closes it as accepted.
 */
#include "mingandlg.h"

#include "foundation/session/session.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/guard.h"
#include "sms/engine/rules.h"

#include <QKeyEvent>
#include <QVBoxLayout>

using namespace tavelro;
using namespace Qt::StringLiterals;

CMinganDlg::CMinganDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(u"敏感字查询"_s);
    m_list = new ui::Grid(this);
    m_list->setColumns({ u"序号"_s, u"敏感字"_s }, { 50, 80 });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(260, 320);
}

bool CMinganDlg::OnInitDialog()
{
    QStringList words;
    // A read failure returns true, so the dialog stays open with an empty list.
    if (!ui::guarded(this, [&] { words = sms::sensitiveWords(m_session.smsConn()); }))
        return true;
    QList<QStringList> rows;
    rows.reserve(words.size());
    for (const QString &word : words)
        rows.append({ QString::number(rows.size() + 1), word });
    m_list->setRows(std::move(rows));
    return true;
}

void CMinganDlg::keyPressEvent(QKeyEvent *event)
{
    // Both Return and Enter accept, because there is no button to take them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    ui::Dialog::keyPressEvent(event);
}
