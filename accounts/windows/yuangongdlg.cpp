/*
 * Edits one employee through member strings that UpdateData copies to and from the controls.
 * OnInitDialog checks the right and fills the store box. Edit mode then loads the employee, while
 * Add mode presets the workstation's store and the ordinary level; any failure ends the dialog as
 * rejected. OnOK checks the number and name, then either adds and clears the form for the next
 * employee, or edits and closes with OK. The phone button confirms through the QR dialog, then
 * binds or unbinds. m_strOldTel always holds the phone the account now knows, so a later save
 * compares against it.
 */
#include "yuangongdlg.h"

#include "accounts/engine/employees.h"
#include "accounts/engine/stores.h"
#include "erweimadlg.h"
#include "dialogform.h"
#include "accounts/engine/operatorpassword.h"
#include "rightchecks.h"

#include "foundation/ui/guard.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/util/pinyin.h"
#include "foundation/session/session.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace tavelro;

CYuangongDlg::CYuangongDlg(Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("员工信息"));
    accounts::form::useDialogFont(this);

    m_edtBianhao = accounts::form::shortEdit(this);
    // Not capped: a password too long is refused whole rather than cut to what the field holds.
    m_edtMima = accounts::form::masked(new QLineEdit(this));
    // The hint is hidden in Add mode, so only an edit shows it, where the password field starts
    // empty.
    m_stcMimaHint = new QLabel(QStringLiteral("***如不修改密码即设为空"), this);
    m_edtMing = accounts::form::shortEdit(this);
    m_edtPinyin = accounts::form::shortEdit(this);
    m_cboDian = new QComboBox(this);
    m_edtTel = accounts::form::shortDigitsEdit(this);
    m_btnBangding = accounts::form::button(QStringLiteral("绑定"), this);
    m_edtDizhi = accounts::form::shortEdit(this);
    // The level texts are also the stored values: loadEmployee compares jibie with AdminLevel.
    m_rdoAdmin = new QRadioButton(accounts::AdminLevel, this);
    m_rdoOrdinary = new QRadioButton(accounts::OrdinaryLevel, this);
    // The group makes the two levels exclusive, and UpdateData(false) always checks one of them.
    auto *levels = new QButtonGroup(this);
    levels->addButton(m_rdoAdmin);
    levels->addButton(m_rdoOrdinary);
    m_btnOk = accounts::form::button(QStringLiteral("保存"), this);
    m_btnOk->setDefault(true);
    m_btnCancel = accounts::form::button(QStringLiteral("取消"), this);

    auto *level = new QHBoxLayout;
    level->addWidget(m_rdoAdmin);
    level->addWidget(m_rdoOrdinary);
    level->addStretch();
    auto *grid = new QGridLayout;
    accounts::form::addRow(grid, QStringLiteral("工    号:"), m_edtBianhao);
    accounts::form::addRow(grid, QStringLiteral("登录密码:"), m_edtMima);
    // rowCount() is the next free row, so the hint sits in its own row under the password, in the
    // field column.
    grid->addWidget(m_stcMimaHint, grid->rowCount(), 1);
    accounts::form::addRow(grid, QStringLiteral("姓    名:"), m_edtMing);
    accounts::form::addRow(grid, QStringLiteral("拼 音 码:"), m_edtPinyin);
    accounts::form::addRow(grid, QStringLiteral("所属门店:"), m_cboDian);
    accounts::form::addRow(grid, QStringLiteral("电    话:"), m_edtTel, m_btnBangding);
    accounts::form::addRow(grid, QStringLiteral("地    址:"), m_edtDizhi);
    // The label opens a new row, and that raises rowCount by one, so the radio layout joins that
    // same row at rowCount() - 1.
    grid->addWidget(new QLabel(QStringLiteral("级    别:"), this), grid->rowCount(), 0);
    grid->addLayout(level, grid->rowCount() - 1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(accounts::form::buttonRow({ m_btnOk, m_btnCancel }));

    connect(m_btnOk, &QPushButton::clicked, this, &CYuangongDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CYuangongDlg::reject);
    connect(m_btnBangding, &QPushButton::clicked, this, &CYuangongDlg::OnBangding);
    // Only the operator's typing recomputes the code, so a code typed over it survives loading.
    connect(m_edtMing, &QLineEdit::textEdited, this, &CYuangongDlg::OnChangeName);
}

bool CYuangongDlg::OnInitDialog()
{
    // Without the right the dialog ends as rejected before anything is read.
    if (!accounts::checkDialogRight(m_session, EmployeesRight, this)) {
        done(QDialog::Rejected);
        return false;
    }
    // The button starts as 绑定; only showBound, called from loadEmployee, can turn it to 解除绑定.
    m_btnBangding->setText(QStringLiteral("绑定"));
    // Saving an employee that could not be read would overwrite it with empty fields.
    bool found = true;
    // The stores, the employee and the workstation's store are read in one guarded call; a failure
    // there, or a missing employee, rejects the dialog.
    if (!ui::guarded(this,
                     [&] {
                         // The box holds store names only, so the employee's store is later
                         // matched by name and not by id.
                         for (const accounts::Store &store :
                              accounts::listStores(m_session.conn(), m_session.userid()))
                             m_cboDian->addItem(store.fields.ming);
                         if (m_mode == Mode::Edit) {
                             found = loadEmployee();
                         } else {
                             // A new employee has no id to bind a phone to, so binding is off in
                             // Add mode.
                             m_btnBangding->setEnabled(false);
                             m_stcMimaHint->hide();
                             m_strDian = accounts::workstationStoreName(
                                 m_session.conn(), m_session.userid(), m_session.workstation());
                             m_bAdmin = false;
                         }
                     })
        || !found) {
        done(QDialog::Rejected);
        return false;
    }
    // The controls are filled only once every member has been set.
    UpdateData(false);
    return true;
}

bool CYuangongDlg::loadEmployee()
{
    // The password is never read back; m_strMima is cleared below, so the field starts empty.
    const auto employee = accounts::findEmployee(m_session.conn(), m_session.userid(), m_ygid);
    if (!employee) {
        platform::msg::info(QStringLiteral("该员工不存在!"), this);
        return false;
    }
    m_btnBangding->setEnabled(true);
    showBound(employee->bound);
    m_strBianhao = employee->bianhao;
    m_strMing = employee->ming;
    m_strPinyin = employee->pinyin;
    m_strDian = employee->storeName;
    // m_strOldTel keeps the phone as read, and editEmployee and bindEmployeePhone receive it
    // beside the current one.
    m_strTel = m_strOldTel = employee->tel;
    m_strDizhi = employee->dizhi;
    m_bAdmin = employee->jibie == accounts::AdminLevel;
    m_strMima.clear();
    return true;
}

void CYuangongDlg::showBound(bool bound)
{
    // A bound phone cannot be typed over; it must be unbound before the field is enabled again.
    m_bBound = bound;
    m_edtTel->setEnabled(!bound);
    m_btnBangding->setText(bound ? QStringLiteral("解除绑定") : QStringLiteral("绑定"));
}

void CYuangongDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strBianhao = m_edtBianhao->text();
        m_strMima = m_edtMima->text();
        m_strMing = m_edtMing->text();
        m_strPinyin = m_edtPinyin->text();
        m_strDian = m_cboDian->currentText();
        m_strTel = m_edtTel->text();
        m_strDizhi = m_edtDizhi->text();
        m_bAdmin = m_rdoAdmin->isChecked();
        return;
    }
    m_edtBianhao->setText(m_strBianhao);
    m_edtMima->setText(m_strMima);
    m_edtMing->setText(m_strMing);
    m_edtPinyin->setText(m_strPinyin);
    // The first store whose name begins with the employee's store name.
    m_cboDian->setCurrentIndex(m_cboDian->findText(m_strDian, Qt::MatchStartsWith));
    m_edtTel->setText(m_strTel);
    m_edtDizhi->setText(m_strDizhi);
    (m_bAdmin ? m_rdoAdmin : m_rdoOrdinary)->setChecked(true);
}

void CYuangongDlg::OnChangeName()
{
    // UpdateData has only the all-fields form, so every control is read back; the new code then
    // replaces whatever was typed in the pinyin field.
    UpdateData(true);
    m_strPinyin = MakePinyinCode(m_strMing);
    m_edtPinyin->setText(m_strPinyin);
}

accounts::EmployeeFields CYuangongDlg::fields() const
{
    // The order must follow EmployeeFields' members.
    return { m_strBianhao, m_strMima,  m_strMing, m_strPinyin,
             m_strTel,     m_strDizhi, m_strDian, m_bAdmin };
}

void CYuangongDlg::OnOK()
{
    UpdateData(true);
    // A value made only of blanks counts as empty here, yet the untrimmed text is what gets saved;
    // every other refusal comes from the engine.
    if (m_strBianhao.trimmed().isEmpty()) {
        platform::msg::info(QStringLiteral("请填写员工工号!"), this);
        m_edtBianhao->setFocus();
        return;
    }
    if (m_strMing.trimmed().isEmpty()) {
        platform::msg::info(QStringLiteral("请填写员工姓名!"), this);
        m_edtMing->setFocus();
        return;
    }
    // A failed add keeps everything typed, so the operator can mend it.
    if (m_mode == Mode::Add) {
        if (!AddYuangong())
            return;
        // Store and level stay for the next employee, who often shares them.
        m_strBianhao.clear();
        m_strMima.clear();
        m_strMing.clear();
        m_strPinyin.clear();
        m_strTel.clear();
        m_strDizhi.clear();
        UpdateData(false);
        m_edtBianhao->setFocus();
    } else if (EditYuangong()) {
        accept();
    }
}

void CYuangongDlg::refused(const QString &refusal)
{
    // The focus target is chosen by text: a refusal equal to passwordRefusal for the typed
    // password goes to the password field, and any other refusal to the number.
    platform::msg::info(refusal, this);
    (refusal == accounts::passwordRefusal(m_strMima) ? m_edtMima : m_edtBianhao)->setFocus();
}

bool CYuangongDlg::AddYuangong()
{
    accounts::EmployeeResult result;
    // A failed guarded call returns false, so OnOK neither clears the form nor closes.
    if (!ui::guarded(this, [&] {
            result = accounts::addEmployee(m_session.conn(), m_session.userid(), fields());
        }))
        return false;
    if (!result.ok()) {
        refused(result.refusal);
        return false;
    }
    return true;
}

bool CYuangongDlg::EditYuangong()
{
    accounts::EmployeeResult result;
    if (!ui::guarded(this, [&] {
            result = accounts::editEmployee(m_session.conn(), m_session.userid(), m_ygid, fields(),
                                            m_strOldTel);
        }))
        return false;
    if (!result.ok()) {
        refused(result.refusal);
        return false;
    }
    // The phone just saved becomes the one to compare with at the next save.
    m_strOldTel = m_strTel;
    platform::msg::done(QStringLiteral("员工信息修改成功!"), this);
    return true;
}

void CYuangongDlg::OnBangding()
{
    // The controls are read first, so bind checks the phone as typed now and not as loaded.
    UpdateData(true);
    if (m_bBound)
        unbind();
    else
        bind();
}

bool CYuangongDlg::scanConfirmed(accounts::QrAction mode)
{
    CErweimaDlg scan(m_session, this);
    scan.m_mode = mode;
    // Only Accepted counts as the phone confirming the scan; any other ending changes nothing.
    scan.m_strDianhua = m_strTel;
    return platform::runDialog(&scan) == QDialog::Accepted;
}

void CYuangongDlg::unbind()
{
    // Nothing changes in the database until the scan is confirmed.
    if (!scanConfirmed(CErweimaDlg::Mode::Unbind))
        return;
    if (!ui::guarded(this, [&] {
            accounts::unbindEmployeePhone(m_session.conn(), m_session.userid(), m_ygid);
        }))
        return;
    platform::msg::done(QStringLiteral("手机解除绑定成功!"), this);
    // Unbinding makes the phone field editable again.
    showBound(false);
}

void CYuangongDlg::bind()
{
    QString refusal;
    // The phone is checked before the scan, so a refused phone never reaches the QR step; an empty
    // refusal means it may be bound.
    if (!ui::guarded(this, [&] {
            refusal = accounts::phoneBindRefusal(m_session.conn(), m_session.userid(), m_strTel);
        }))
        return;
    if (!refusal.isEmpty()) {
        platform::msg::info(refusal, this);
        m_edtTel->setFocus();
        return;
    }
    if (!scanConfirmed(CErweimaDlg::Mode::Bind))
        return;
    if (!ui::guarded(this, [&] {
            accounts::bindEmployeePhone(m_session.conn(), m_session.userid(), m_ygid, m_strTel,
                                        m_strOldTel);
        }))
        return;
    // The account's phone moved to the bound phone; a later save must know it as this
    // employee's phone.
    m_strOldTel = m_strTel;
    platform::msg::done(QStringLiteral("手机绑定成功!"), this);
    // Once bound, the phone field is locked and the button offers unbinding.
    showBound(true);
}
