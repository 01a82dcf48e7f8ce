/*
 * The template dialog builds its form in the constructor, then in OnInitDialog checks the
 * templates right, reads the account's content-control flag and, outside add mode, loads the
 * stored template. UpdateData moves text between the m_str members and the widgets in either
 * direction, and every handler wraps its work between a read and a write. OnOK checks the fields,
 * then adds or updates. It then closes, or offers a test send and clears the form for the next
 * template. For the test send, CheckSmsQuota must run before SendTestSms, because it builds the
 * m_strTestText that SendTestSms queues.
 */
#include "dxmobandlg.h"
#include "servicepage.h"
#include "tongxunludlg.h"

#include "sms/engine/registration.h"
#include "sms/engine/rules.h"
#include "sms/engine/templates.h"

#include "accounts/windows/dialogform.h"
#include "accounts/windows/rightchecks.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/clock.h"
#include "foundation/session/session.h"
#include "foundation/ui/guard.h"
#include "foundation/util/messagecount.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using namespace Qt::StringLiterals;

CDxmobanDlg::CDxmobanDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(u"短信模板"_s);
    accounts::form::useDialogFont(this);
    m_edtMing = accounts::form::shortEdit(this);
    m_edtNeirong = new QPlainTextEdit(this);
    QFont contentFont(u"宋体"_s);
    contentFont.setPointSize(14);
    m_edtNeirong->setFont(contentFont);
    QPalette palette = m_edtNeirong->palette();
    palette.setColor(QPalette::Text, QColor(158, 48, 1));
    m_edtNeirong->setPalette(palette);
    m_stcCount = new QLabel(this);
    m_chkTitle = new QCheckBox(u"设置题头"_s, this);
    m_btnMingan = accounts::form::button(u"查看敏感字"_s, this);
    m_btnSave = accounts::form::button(u"保存"_s, this);
    // As the default button, Save is what Enter triggers inside the form.
    m_btnSave->setDefault(true);

    auto *fields = new QGridLayout;
    accounts::form::addRow(fields, u"模板名:"_s, m_edtMing);
    auto *group = new QGroupBox(u"发送内容(字数最多不超过70,超过56以两条计算)"_s, this);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_edtNeirong);
    auto *tools = new QHBoxLayout;
    tools->addWidget(m_chkTitle);
    tools->addWidget(m_stcCount);
    tools->addStretch();
    tools->addWidget(m_btnMingan);
    groupLayout->addLayout(tools);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(group);
    layout->addWidget(accounts::form::colouredLabel(u"请遵守国家法律及相关规定,谢谢合作!"_s,
                                                    QColor(0, 0, 255), this));
    layout->addWidget(accounts::form::colouredLabel(
        u"注:大括号{}中的内容为系统自动填写的内容,请勿修改"_s, QColor(2, 94, 26), this));
    layout->addLayout(accounts::form::buttonRow({ m_btnSave }));
    resize(520, 360);

    // Only the operator's edits run the counter: text the dialog puts there itself is quiet.
    connect(m_edtNeirong, &QPlainTextEdit::textChanged, this, &CDxmobanDlg::OnChangeContent);
    connect(m_chkTitle, &QCheckBox::clicked, this, &CDxmobanDlg::OnSetTitle);
    connect(m_btnMingan, &QPushButton::clicked, this, &CDxmobanDlg::OnViewMingan);
    // Save goes to OnOK rather than straight to accept, so the dialog closes only after a
    // successful write in the modes that close.
    connect(m_btnSave, &QPushButton::clicked, this, &CDxmobanDlg::OnOK);
}

bool CDxmobanDlg::OnInitDialog()
{
    // Ends the dialog as cancelled and returns false, so each failed step in OnInitDialog stops
    // the dialog the same way.
    const auto refuse = [this] {
        done(QDialog::Rejected);
        return false;
    };
    if (!accounts::checkDialogRight(m_session, sms::RightTemplates, this))
        return refuse();
    Session &s = m_session;
    std::optional<sms::MessageTemplate> stored;
    // When a read fails, ui::guarded returns false and the dialog ends as cancelled, before any
    // widget is filled.
    if (!ui::guarded(this, [&] {
            m_bControlled = sms::accountSms(s.conn(), s.userid()).contentControlled;
            // In add mode nothing is read, so `stored` stays empty and the not-found check below
            // is skipped.
            if (m_strMode != ModeAdd)
                stored = sms::findTemplate(s.conn(), s.userid(), m_mbid);
        }))
        return refuse();
    // The sensitive-word button appears only for accounts whose texts are checked, which are the
    // accounts whose saves can be refused for such words.
    m_btnMingan->setVisible(m_bControlled);
    if (m_strMode != ModeAdd) {
        if (!stored) {
            platform::msg::info(u"该模板不存在!"_s, this);
            return refuse();
        }
        // m_bSystem is kept because sms::testText uses it when the test text is built.
        m_bSystem = stored->system;
        // The notices find a system template by its name.
        m_edtMing->setEnabled(!m_bSystem);
        m_strMing = stored->fields.ming;
        m_strNeirong = stored->fields.neirong;
    }
    // m_strCount is still empty at this point, so the counter label stays blank until the first
    // edit.
    UpdateData(false);
    return true;
}

void CDxmobanDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strMing = m_edtMing->text();
        m_strNeirong = m_edtNeirong->toPlainText();
        return;
    }
    m_edtMing->setText(m_strMing);
    // The content is rewritten only when it differs, and then with textChanged blocked. Without
    // the blocker, every programmatic set would run OnChangeContent again.
    if (m_edtNeirong->toPlainText() != m_strNeirong) {
        const QSignalBlocker quiet(m_edtNeirong);
        m_edtNeirong->setPlainText(m_strNeirong);
    }
    m_stcCount->setText(m_strCount);
}

void CDxmobanDlg::OnChangeContent()
{
    // Reads the widgets first, so the count covers the text as it now stands.
    UpdateData(true);
    m_strCount = u"总共字符数：%1 "_s.arg(countedLength(m_strNeirong));
    UpdateData(false);
}

void CDxmobanDlg::OnSetTitle()
{
    UpdateData(true);
    // Rebuilds the content from the checkbox state. The blocked set below emits no textChanged.
    m_strNeirong = sms::withGreeting(m_strNeirong, m_chkTitle->isChecked());
    UpdateData(false);
    // Called by hand because the blocked setPlainText did not run the counter.
    OnChangeContent();
}

void CDxmobanDlg::OnViewMingan()
{
    sms::showSensitiveWords(m_session, this);
}

void CDxmobanDlg::OnOK()
{
    UpdateData(true);
    Session &s = m_session;
    const sms::TemplateFields fields { m_strMing, m_strNeirong };
    const bool adding = m_strMode == ModeAdd;
    sms::TemplateResult result;
    // A word list that cannot be read refuses the save: the error is shown and nothing written.
    if (!ui::guarded(this, [&] {
            // The fields are checked first, and the add or update runs only when that check leaves
            // the result ok.
            result.refusal = sms::checkTemplateFields(s.conn(), fields, m_bControlled);
            if (result.ok())
                result = adding ? sms::addTemplate(s.conn(), s.userid(), fields)
                                : sms::updateTemplate(s.conn(), s.userid(), m_mbid, fields);
        }))
        return;
    // A refusal is shown as an error or as a notice, focus moves to the field it names, and the
    // word list opens when sensitive words caused it.
    if (!result.ok()) {
        const sms::TemplateRefusal &r = result.refusal;
        if (r.isError)
            platform::msg::error(r.text, this);
        else
            platform::msg::info(r.text, this);
        if (r.field == sms::TemplateRefusal::Field::Name)
            m_edtMing->setFocus();
        else if (r.field == sms::TemplateRefusal::Field::Content)
            m_edtNeirong->setFocus();
        if (r.sensitive)
            sms::showSensitiveWords(m_session, this);
        return;
    }
    // The picker's add hands the new mbid back through m_mbid and closes with OK, without offering
    // a test send.
    if (adding && !m_strSubMode.isEmpty()) {
        m_mbid = result.mbid;
        accept();
        return;
    }
    // The template lists show the new template from the change notice before the question.
    if (platform::msg::ask(adding ? u"模板添加成功,是否要发送测试短信?"_s
                                  : u"模板修改成功,是否要发送测试短信?"_s,
                           this)
        && CheckSmsQuota())
        SendTestSms();
    // An edit closes after the test-send question, whatever the answer.
    if (!adding) {
        accept();
        return;
    }
    // An add from the list clears the form for the next template; the counter label goes blank
    // too.
    m_strMing.clear();
    m_strNeirong.clear();
    m_strCount.clear();
    UpdateData(false);
}

bool CDxmobanDlg::CheckSmsQuota()
{
    sms::AccountSms account;
    // A stock that cannot be read refuses: the error is shown and nothing is queued.
    if (!ui::guarded(this,
                     [&] { account = sms::accountSms(m_session.conn(), m_session.userid()); }))
        return false;
    // m_strTestText is built here, even if the send is then refused.
    m_strTestText = sms::testText(m_strNeirong, m_bSystem, platform::now());
    // An empty refusal means the test may go.
    const QString refusal = sms::testSendRefusal(account, m_strNeirong, m_strTestText);
    if (!refusal.isEmpty()) {
        platform::msg::info(refusal, this);
        return false;
    }
    return true;
}

void CDxmobanDlg::SendTestSms()
{
    // In send mode the contact dialog returns the chosen number in m_strHao.
    CTongxunluDlg number(m_session, this);
    number.m_strMode = CTongxunluDlg::ModeSend;
    if (platform::runDialog(&number) != QDialog::Accepted)
        return;
    // The test is queued as every test has been, for review by the service.
    const bool queued = ui::guarded(this, [&] {
        // A single message goes to the confirmed number with the text built by CheckSmsQuota.
        sms::queueMessages(m_session.conn(), m_session.userid(),
                           { { number.m_strHao, m_strTestText } }, 1);
    });
    // The service page opens only when the queueing succeeded.
    if (queued)
        sms::openServicePage(m_session, this);
}
