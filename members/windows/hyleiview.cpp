/*
 * Shows the account's member card types in a list window and hands adding, editing and deleting to
 * the card type dialog and the members engine. The grid has a hidden id column, the type name and
 * five switch columns, each drawn as a tick or a cross and coloured in decorateRow. Rows come from
 * the engine's card type select for the session user and are keyed by its key column. The window
 * subscribes to the card types topic, and the right check goes through the accounts rule for 会员类别.
 */
#include "hyleiview.h"
#include "members/engine/registration.h"
#include "hyleidlg.h"

#include "accounts/windows/rightchecks.h"
#include "members/engine/cardtypes.h"
#include "members/engine/topics.h"

#include "foundation/desktop/dialogrunner.h"

#include <array>

using namespace tavelro;
using ui::Grid;

namespace {

const QString Title = QStringLiteral("会员卡类型");
// The right that checkRecordRight asks the accounts check for.
const QString &Right = tavelro::members::RightCardTypes;

// The switch columns, in the grid's order after the name.
const std::array<const char *, 5> SwitchColumns
    = { "jifen", "zhekou", "jici", "chongzhi", "daoqi" };
// decorateRow adds each switch's index to this grid column, so the colour of jifen lands on column
// 3 and that of daoqi on 3 + 4 = 7.
constexpr int FirstSwitchColumn = 3;

bool switchOn(const db::Recordset &rs, const char *column)
{
    // Only the value 1 counts as on; every other integer in the column draws a cross and the off
    // colour.
    return rs.integer(QString::fromLatin1(column)) == 1;
}

} // namespace

CHyleiView::CHyleiView(Session &session, QWidget *parent)
    : ui::ListWindow(session, Title, {}, parent)
{
    // The texts of the add, edit and delete buttons, in that order.
    setButtonTexts(QStringLiteral("添加类型"), QStringLiteral("编辑类型"),
                   QStringLiteral("删除类型Del"));
    watch({ members::topics::CardTypes });
}

bool CHyleiView::checkRecordRight()
{
    return accounts::checkDialogRight(session(), Right, this);
}

QList<ui::ListColumn> CHyleiView::columns() const
{
    QList<ui::ListColumn> cols {
        { QString(), 0, Grid::idField(QStringLiteral("lid")) },
        { QStringLiteral("会员类别"), 1200, Grid::field(QStringLiteral("ming")) },
    };
    // These headers pair with SwitchColumns by index, so both lists must keep five entries in the
    // same order.
    const QStringList headers { QStringLiteral("积分"), QStringLiteral("折扣"),
                                QStringLiteral("计次"), QStringLiteral("充值"),
                                QStringLiteral("期限") };
    for (size_t i = 0; i < SwitchColumns.size(); ++i) {
        const char *column = SwitchColumns[i];
        cols.append({ headers[int(i)], 800,
                      [column](const db::Recordset &rs) {
                          // The lambda holds only a pointer to a string literal, which lives for
                          // the whole program, so the grid can call it for any row later.
                          return QVariant(switchOn(rs, column) ? Grid::Tick : Cross);
                      },
                      Qt::AlignCenter });
    }
    return cols;
}

db::Sql CHyleiView::selectPart() const
{
    // The select is built for the session user, so the list holds only that account's types.
    return members::cardTypeListSelect(session().userid());
}

QString CHyleiView::keyColumn() const
{
    return members::cardTypeListKey();
}

void CHyleiView::decorateRow(int row, const db::Recordset &rs)
{
    for (size_t i = 0; i < SwitchColumns.size(); ++i)
        m_grid->setTextColor(row, FirstSwitchColumn + int(i),
                             switchOn(rs, SwitchColumns[i]) ? OnColor : OffColor);
}

void CHyleiView::addRecord()
{
    // The dialog stays open for the next type; each one shows at once in every open list.
    CHyleiDlg dlg(session(), this);
    dlg.m_mode = CHyleiDlg::Mode::Add;
    dlg.m_opener = CHyleiDlg::Opener::List;
    platform::runDialog(&dlg);
}

bool CHyleiView::editRecord(qint64 key)
{
    CHyleiDlg dlg(session(), this);
    dlg.m_mode = CHyleiDlg::Mode::Edit;
    dlg.m_lid = key;
    // True only when the dialog ended with OK; a closed or cancelled dialog gives false.
    return platform::runDialog(&dlg) == QDialog::Accepted;
}

QString CHyleiView::deleteQuestion() const
{
    return QStringLiteral("确定要删除会员类别:");
}

QString CHyleiView::deleteRecord(qint64 key)
{
    // Passes on the engine's refusal text for the key.
    return members::deleteCardType(m_conn, session().userid(), key).refusal;
}
