/*
 * Lists one group's on/off options in a two-column checkable tree and saves each change as it
 * happens. OnInitDialog refuses non-administrators, loads the group named by m_strLei and fills
 * the rows with m_filling raised, so the filling saves nothing. Each row keeps its stored state
 * under SavedRole. OnItemChanged writes a changed box and puts it back if the save fails.
 * OnSelectAll only sets boxes and leaves every save to OnItemChanged.
 */
#include "fuzhudlg.h"

#include "dialogform.h"
#include "accounts/engine/options.h"

#include "foundation/ui/guard.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace tavelro;

namespace {

// The state the database holds for a row, so that a notice which changes nothing saves nothing
// and a failed save can put the box back.
constexpr int SavedRole = Qt::UserRole;

} // namespace

CFuzhuDlg::CFuzhuDlg(Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("设置辅助信息"));
    accounts::form::useDialogFont(this);

    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({ QStringLiteral("选中"), QStringLiteral("配置选项") });
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setUniformRowHeights(true);
    m_list->header()->resizeSection(0, 50);
    m_list->header()->resizeSection(1, 200);

    m_chkAll = new QCheckBox(QStringLiteral("全部选中"), this);
    m_btnOk = accounts::form::button(QStringLiteral("确定"), this);
    m_btnOk->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(accounts::form::buttonRow({ m_chkAll, m_btnOk }));

    connect(m_list, &QTreeWidget::itemChanged, this, &CFuzhuDlg::OnItemChanged);
    connect(m_chkAll, &QCheckBox::clicked, this, &CFuzhuDlg::OnSelectAll);
    // Every change is saved already: OK only closes.
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

bool CFuzhuDlg::OnInitDialog()
{
    // The check comes before any load, so an ordinary operator never sees the options.
    if (!m_session.op().isAdministrator()) {
        platform::msg::info(QStringLiteral("对不起,您没有此权限!"), this);
        done(QDialog::Rejected);
        return false;
    }
    QList<accounts::Option> options;
    if (!ui::guarded(this, [&] {
            options = accounts::loadOptions(m_session.conn(), m_session.userid(), m_strLei);
        })) {
        done(QDialog::Rejected);
        return false;
    }
    // Each setCheckState and setData while filling raises itemChanged; with the flag up,
    // OnItemChanged returns at once.
    m_filling = true;
    m_list->clear();
    for (const accounts::Option &option : options) {
        auto *item = new QTreeWidgetItem(m_list, { QString(), option.name });
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, option.on ? Qt::Checked : Qt::Unchecked);
        item->setData(0, SavedRole, option.on);
    }
    m_filling = false;
    return true;
}

void CFuzhuDlg::OnItemChanged(QTreeWidgetItem *item, int column)
{
    // Only the box in column 0 saves; changes reported for the name column are ignored.
    if (m_filling || !item || column != 0)
        return;
    const bool on = item->checkState(0) == Qt::Checked;
    // itemChanged also fires for setData on SavedRole, and when 全部选中 sets a box to the state it
    // already has. Comparing with the stored state turns both into no-ops.
    if (on == item->data(0, SavedRole).toBool())
        return;
    if (ui::guarded(this, [&] {
            accounts::setOption(m_session.conn(), m_session.userid(), m_strLei, item->text(1), on);
        })) {
        // This setData raises itemChanged once more for column 0. By then on equals the stored
        // state, so that call stops at the comparison above.
        item->setData(0, SavedRole, on);
    } else {
        // The box shows what is stored, not a choice that was never saved.
        m_filling = true;
        // Flipping back gives the stored state; the raised flag keeps this restore from starting
        // another save.
        item->setCheckState(0, on ? Qt::Unchecked : Qt::Checked);
        m_filling = false;
    }
}

void CFuzhuDlg::OnSelectAll()
{
    const Qt::CheckState state = m_chkAll->isChecked() ? Qt::Checked : Qt::Unchecked;
    // Each box that really changes raises itemChanged and saves alone. A failed save restores only
    // its own row, while m_chkAll stays as clicked.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(0, state);
}
