/*
 * Lets an administrator set the account's rights as checkboxes. The constructor builds one group
 * box per group from rights::all() and records each box in m_checks by right name. OnInitDialog
 * loads the stored rights into m_rights and ticks the matching boxes. OnOK lays the boxes over the
 * loaded map and saves the whole map.
 */
#include "quanxiandlg.h"

#include "dialogform.h"
#include "accounts/engine/rights.h"

#include "foundation/db/rightscatalog.h"

#include "foundation/ui/guard.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace tavelro;

namespace {

// Boxes per row inside a group box.
constexpr int kColumns = 3;

} // namespace

CQuanxianDlg::CQuanxianDlg(Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("权限设置"));
    accounts::form::useDialogFont(this);
    auto *layout = new QVBoxLayout(this);
    // One box per group, in the order of the group's first right, each right once.
    QList<QGroupBox *> boxes;
    for (const rights::NamedRight &right : rights::all()) {
        auto box = std::find_if(boxes.begin(), boxes.end(),
                                [&](QGroupBox *b) { return b->title() == right.group; });
        if (box == boxes.end()) {
            boxes.append(new QGroupBox(right.group, this));
            new QGridLayout(boxes.last());
            layout->addWidget(boxes.last());
            // Pointing at the newly appended box lets the code below treat new and found groups
            // alike.
            box = boxes.end() - 1;
        }
        auto *grid = static_cast<QGridLayout *>((*box)->layout());
        // The box count so far places the right: the fifth right of a group (count 4) goes to row
        // 1, column 1.
        const int i = grid->count();
        auto *check = new QCheckBox(right.name, *box);
        grid->addWidget(check, i / kColumns, i % kColumns);
        m_checks.insert(right.name, check);
    }

    m_btnOk = accounts::form::button(QStringLiteral("保存"), this);
    m_btnOk->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    layout->addLayout(buttons);
    connect(m_btnOk, &QPushButton::clicked, this, &CQuanxianDlg::OnOK);
}

bool CQuanxianDlg::OnInitDialog()
{
    if (!m_session.op().isAdministrator()) {
        platform::msg::info(QStringLiteral("对不起,你没有此权限!"), this);
        done(QDialog::Rejected);
        return false;
    }
    // Saving boxes that were never loaded would withdraw every right: the dialog does not open.
    if (!ui::guarded(
            this, [&] { m_rights = accounts::loadRights(m_session.conn(), m_session.userid()); })) {
        done(QDialog::Rejected);
        return false;
    }
    for (auto it = m_rights.cbegin(); it != m_rights.cend(); ++it) {
        // Loaded rights without a box are kept only in m_rights; boxes with no loaded right stay
        // unticked.
        if (QCheckBox *box = m_checks.value(it.key()))
            box->setChecked(it.value());
    }
    return true;
}

void CQuanxianDlg::OnOK()
{
    // A right that has no box here is saved as it was loaded, never withdrawn unseen.
    QMap<QString, bool> rights = m_rights;
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        rights.insert(it.key(), it.value()->isChecked());
    if (!ui::guarded(this,
                     [&] { accounts::saveRights(m_session.conn(), m_session.userid(), rights); }))
        return;
    platform::msg::done(QStringLiteral("权限设置成功!"), this);
    accept();
}
