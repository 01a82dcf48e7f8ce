/*
 * Implements one settings dialog for two kinds of member reminder, birthday and expiry, with a
 * subclass that fixes each kind. The constructor picks the caption and the timings by kind: only
 * the birthday kind gets the "after" timing. OnInitDialog fills the controls from the account's
 * stored setting. Choosing 当天 forces the day count to 0 and locks it. OnOK checks the two fields,
 * saves the setting and accepts. runReminderSettings builds the subclass for the kind and runs it
 * modally.
 */
#include "hyshengridlg.h"

#include "accounts/windows/dialogform.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/guard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using members::ReminderKind;

CTixingSheziDlg::CTixingSheziDlg(Session &session, ReminderKind kind, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
    , m_kind(kind)
{
    setWindowTitle(kind == ReminderKind::Shengri ? QStringLiteral("会员生日提醒设置")
                                                 : QStringLiteral("会员到期提醒设置"));
    accounts::form::useDialogFont(this);

    m_cboTixing = new QComboBox(this);
    m_cboTixing->addItem(members::kTixingQian);
    m_cboTixing->addItem(members::kTixingDangtian);
    if (kind == ReminderKind::Shengri)
        m_cboTixing->addItem(members::kTixingHou);
    // With nothing chosen, OnOK refuses until the operator picks a timing, unless a stored setting
    // selects one.
    m_cboTixing->setCurrentIndex(-1);
    m_edtTian = new CShuziEdit(figures::Whole, this);
    // The day count is at most three characters long, so at most 999 days.
    m_edtTian->setMaxLength(3);
    m_btnOk = accounts::form::button(QStringLiteral("确定"), this);
    m_btnOk->setDefault(true);

    auto *row = new QHBoxLayout;
    row->addWidget(m_cboTixing);
    row->addWidget(m_edtTian);
    row->addWidget(new QLabel(QStringLiteral("天提醒"), this));
    row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("***如果天数设置为0,则默认为当天提醒"), this));
    layout->addLayout(accounts::form::buttonRow({ m_btnOk }));

    // activated fires only on the operator's choice, not on the setCurrentIndex in OnInitDialog,
    // so a loaded 当天 setting leaves the count field enabled.
    connect(m_cboTixing, &QComboBox::activated, this, &CTixingSheziDlg::OnSelchangeKind);
    connect(m_btnOk, &QPushButton::clicked, this, ui::guard(this, &CTixingSheziDlg::OnOK));
}

bool CTixingSheziDlg::OnInitDialog()
{
    std::optional<members::ReminderSetting> setting;
    // If the read fails inside the guard, OnInitDialog returns false; with no stored row the
    // controls stay empty.
    if (!ui::guarded(this, [&] {
            setting = members::readReminderSetting(m_session.conn(), m_session.userid(), m_kind);
        }))
        return false;
    if (setting) {
        // A stored timing the list does not offer selects nothing.
        m_cboTixing->setCurrentIndex(m_cboTixing->findText(setting->tixing));
        // The stored count is shown as it stands, 0 included.
        m_edtTian->setText(QString::number(setting->tian));
    }
    return true;
}

void CTixingSheziDlg::OnSelchangeKind()
{
    // The timing is matched by its text, so the combo entries must stay exactly the engine's
    // constants.
    const bool onTheDay = m_cboTixing->currentText() == members::kTixingDangtian;
    if (onTheDay)
        m_edtTian->setText(QStringLiteral("0"));
    m_edtTian->setEnabled(!onTheDay);
}

void CTixingSheziDlg::OnOK()
{
    m_strTixing = m_cboTixing->currentText();
    m_strTian = m_edtTian->text();
    auto refuse = [this](const QString &text, QWidget *focus) {
        platform::messageBox({ QStringLiteral("提示信息"), text, platform::Buttons::Ok,
                               platform::Icon::Exclamation, this });
        focus->setFocus();
    };
    // refuse shows the message and moves focus to the field in question. Returning here leaves the
    // dialog open for a correction.
    if (m_strTixing.isEmpty())
        return refuse(m_kind == ReminderKind::Shengri ? QStringLiteral("请选择生日提醒的类别!")
                                                      : QStringLiteral("请选择到期提醒的类别!"),
                      m_cboTixing);
    if (m_strTian.isEmpty())
        return refuse(QStringLiteral("提醒的天数不能为空!"), m_edtTian);
    // The count text is turned into a number, so "15" is stored as 15; QString::toInt gives 0 for
    // text it cannot read, which the dialog's note treats as 当天.
    members::saveReminderSetting(m_session.conn(), m_session.userid(), m_kind,
                                 { m_strTixing, m_strTian.toInt() });
    // The dialog is accepted only after the save call has returned.
    accept();
}

CHyshengriDlg::CHyshengriDlg(Session &session, QWidget *parent)
    : CTixingSheziDlg(session, ReminderKind::Shengri, parent)
{
}

CHydaoqiDlg::CHydaoqiDlg(Session &session, QWidget *parent)
    : CTixingSheziDlg(session, ReminderKind::Daoqi, parent)
{
}

void members::runReminderSettings(Session &session, QWidget *parent, ReminderKind kind)
{
    // The outcome of either dialog is ignored here.
    if (kind == ReminderKind::Shengri) {
        CHyshengriDlg dlg(session, parent);
        platform::runDialog(&dlg);
    } else {
        CHydaoqiDlg dlg(session, parent);
        platform::runDialog(&dlg);
    }
}
