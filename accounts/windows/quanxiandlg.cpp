#include "quanxiandlg.h"

#include "formparts.h"
#include "accounts/engine/rights.h"

#include "foundation/ui/guard.h"
#include "foundation/db/dberror.h"
#include "foundation/desktop/messagebox.h"
#include "shell/tavelroapp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;

namespace {

using namespace Qt::StringLiterals;

struct Group
{
    QString title;
    QStringList rights;
};

// The boxes as the operators know them, group by group; every right of allRights() appears once.
const QList<Group> &groups()
{
    static const QList<Group> all {
        { u"会员管理"_s,
          { u"会员类别"_s, u"会员信息"_s, u"会员消费"_s, u"会员充值"_s, u"会员续卡"_s,
            u"积分兑换"_s, u"计时消费"_s } },
        { u"基础信息"_s, { u"商品服务信息"_s, u"员工用户信息"_s, u"门店信息"_s, u"商品进退货"_s } },
        { u"短信平台"_s, { u"短信服务中心"_s, u"短信模板"_s, u"通讯录"_s, u"发送短信"_s } },
        { u"数据报表"_s,
          { u"会员操作流水"_s, u"会员财务状况"_s, u"会员消费状况"_s, u"会员积分状况"_s,
            u"库存状况"_s } },
        { u"其他"_s, { u"更换操作员"_s, u"修改密码"_s, u"备份数据"_s, u"小票配置"_s } },
    };
    return all;
}

constexpr int kColumns = 3;

} // namespace

CQuanxianDlg::CQuanxianDlg(QWidget *parent)
    : tavelro::ui::Dialog(parent)
{
    setWindowTitle(QStringLiteral("权限设置"));
    accounts::form::useDialogFont(this);
    auto *layout = new QVBoxLayout(this);
    for (const Group &group : groups()) {
        auto *box = new QGroupBox(group.title, this);
        auto *grid = new QGridLayout(box);
        for (int i = 0; i < group.rights.size(); ++i) {
            auto *check = new QCheckBox(group.rights.at(i), box);
            grid->addWidget(check, i / kColumns, i % kColumns);
            m_checks.insert(group.rights.at(i), check);
        }
        layout->addWidget(box);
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
    if (accounts::isOrdinaryOperator()) {
        platform::msg::info(QStringLiteral("对不起,你没有此权限!"), this);
        done(QDialog::Rejected);
        return false;
    }
    try {
        m_rights = accounts::loadRights(m_conn, theApp.userid());
        for (auto it = m_rights.cbegin(); it != m_rights.cend(); ++it) {
            if (QCheckBox *box = m_checks.value(it.key()))
                box->setChecked(it.value());
        }
    } catch (const db::DbError &e) {
        // Saving boxes that were never loaded would withdraw every right: the dialog does not open.
        ui::showDbError(e);
        done(QDialog::Rejected);
        return false;
    }
    return true;
}

void CQuanxianDlg::OnOK()
{
    // A right that has no box here is saved as it was loaded, never withdrawn unseen.
    QMap<QString, bool> rights = m_rights;
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        rights.insert(it.key(), it.value()->isChecked());
    try {
        accounts::saveRights(m_conn, theApp.userid(), rights);
    } catch (const db::DbError &e) {
        ui::showDbError(e);
        return;
    }
    platform::msg::done(QStringLiteral("权限设置成功!"), this);
    accept();
}
