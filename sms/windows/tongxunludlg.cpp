/*
 * The contact dialog builds a name field and a number field. In OnInitDialog it checks the
 * contacts right, then loads data according to m_strMode: the stored contact for edit, or the kept
 * test number for send. UpdateData copies between m_strMing/m_strHao and the two edits. OnOK picks
 * the write by the same mode. It then closes with OK, or in a list add clears the number for the
 * next entry.
 */
#include "tongxunludlg.h"

#include "sms/engine/contacts.h"
#include "sms/engine/registration.h"

#include "accounts/windows/dialogform.h"
#include "accounts/windows/rightchecks.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/guard.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using namespace Qt::StringLiterals;

CTongxunluDlg::CTongxunluDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(u"通讯录"_s);
    accounts::form::useDialogFont(this);
    m_edtMing = accounts::form::shortEdit(this);
    m_edtHao = accounts::form::shortEdit(this);
    QFont numberFont(u"黑体"_s);
    numberFont.setPointSize(18);
    m_edtHao->setFont(numberFont);
    QPalette palette = m_edtHao->palette();
    palette.setColor(QPalette::Text, QColor(158, 48, 1));
    m_edtHao->setPalette(palette);
    m_btnOk = accounts::form::button(u"确定"_s, this);
    m_btnOk->setDefault(true);

    auto *fields = new QGridLayout;
    accounts::form::addRow(fields, u"姓名:"_s, m_edtMing);
    accounts::form::addRow(fields, u"号码:"_s, m_edtHao);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(accounts::form::buttonRow({ m_btnOk }));
    connect(m_btnOk, &QPushButton::clicked, this, &CTongxunluDlg::OnOK);
}

bool CTongxunluDlg::OnInitDialog()
{
    // The right is checked before anything is read; a refusal ends the dialog as cancelled.
    if (!accounts::checkDialogRight(m_session, sms::RightContacts, this)) {
        done(QDialog::Rejected);
        return false;
    }
    const auto refuse = [this] {
        done(QDialog::Rejected);
        return false;
    };
    // Add mode reads nothing and opens with empty fields.
    if (m_strMode == ModeEdit) {
        // A contact that could not be read would be overwritten with empty fields.
        std::optional<sms::Contact> contact;
        if (!ui::guarded(this, [&] {
                contact = sms::findContact(m_session.conn(), m_session.userid(), m_hmid);
            }))
            return refuse();
        if (!contact) {
            platform::msg::info(u"号码不存在!"_s, this);
            return refuse();
        }
        m_strMing = contact->fields.ming;
        m_strHao = contact->fields.hao;
    } else if (m_strMode == ModeSend) {
        // In send mode only the number can be changed; the name is fixed to the kept contact or to
        // kTestContact.
        m_edtMing->setEnabled(false);
        std::optional<sms::Contact> kept;
        if (!ui::guarded(this,
                         [&] { kept = sms::testContact(m_session.conn(), m_session.userid()); }))
            return refuse();
        if (kept) {
            m_strMing = kept->fields.ming;
            m_strHao = kept->fields.hao;
        } else {
            m_strMing = sms::kTestContact;
            // With no kept test number, the cursor starts in the number field.
            m_edtHao->setFocus();
        }
    }
    UpdateData(false);
    return true;
}

void CTongxunluDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strMing = m_edtMing->text();
        m_strHao = m_edtHao->text();
        return;
    }
    m_edtMing->setText(m_strMing);
    m_edtHao->setText(m_strHao);
}

void CTongxunluDlg::OnOK()
{
    UpdateData(true);
    Session &s = m_session;
    const sms::ContactFields fields { m_strMing, m_strHao };
    sms::ContactResult result;
    // Any mode other than add or edit, in practice send, stores only the number as the account's
    // test number.
    if (!ui::guarded(this, [&] {
            if (m_strMode == ModeAdd)
                result = sms::addContact(s.conn(), s.userid(), fields);
            else if (m_strMode == ModeEdit)
                result = sms::updateContact(s.conn(), s.userid(), m_hmid, fields);
            else
                result = sms::keepTestNumber(s.conn(), s.userid(), m_strHao);
        }))
        return;
    // Every refusal moves focus to the number field, whichever field caused it.
    if (!result.ok()) {
        platform::msg::info(result.refusal, this);
        m_edtHao->setFocus();
        return;
    }
    if (m_strMode == ModeAdd && m_strSubMode.isEmpty()) {
        // The lists show the contact from the change notice; the name stays for the next one.
        m_strHao.clear();
        UpdateData(false);
        m_edtMing->setFocus();
        // The kept name is selected, so typing replaces it for the next contact.
        m_edtMing->selectAll();
        return;
    }
    // Edit, send and the picker's add end here. In send mode the caller reads the number from
    // m_strHao, which UpdateData(true) filled.
    accept();
}
