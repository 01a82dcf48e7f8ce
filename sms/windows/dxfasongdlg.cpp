/*
 * The send dialog holds a number field, a content editor with a live counted length, a template
 * loader and a sensitive-word button, and turns their state into an sms::SendRequest. The caller
 * sets m_strMode, m_strHaoma, m_hyid and m_strSql before OnInitDialog, which checks the send
 * right, reads content control and, for a member list, captures the member ids. OnFind fills
 * m_arrIds with picked contacts, and a click into the number field clears them. OnOK runs
 * checkForm, then sendMessage under a progress box beside the window; it shows a refusal with its
 * focus or opens the service page and accepts.
 */
#include "dxfasongdlg.h"
#include "servicepage.h"

#include "accounts/windows/dialogform.h"
#include "accounts/windows/rightchecks.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/iconbutton.h"
#include "foundation/ui/waitdlg.h"
#include "foundation/ui/xuanzedlg.h"
#include "foundation/util/messagecount.h"
#include "sms/engine/registration.h"
#include "sms/engine/rules.h"
#include "sms/engine/sending.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

const QColor kContentColour(158, 48, 1);
const QColor kLawColour(0, 0, 255);
const QColor kHintColour(2, 94, 26);

} // namespace

CDxfasongDlg::CDxfasongDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(u"发送短信"_s);
    accounts::form::useDialogFont(this);

    m_edtHaoma = new QLineEdit(this);
    m_btnFind = new QPushButton(u"查找"_s, this);
    m_edtNeirong = new QPlainTextEdit(this);
    QFont content(u"宋体"_s);
    content.setPointSize(14);
    m_edtNeirong->setFont(content);
    QPalette palette = m_edtNeirong->palette();
    palette.setColor(QPalette::Text, kContentColour);
    m_edtNeirong->setPalette(palette);
    m_stcCount = new QLabel(this);
    m_stcLaw
        = accounts::form::colouredLabel(u"请遵守国家法律及相关规定,谢谢合作!"_s, kLawColour, this);
    m_stcHint = accounts::form::colouredLabel(u"大括号中的字如{客户}由系统自动替换,请不要修改"_s,
                                              kHintColour, this);
    m_btnLoadMoban = new QPushButton(u"载入模板"_s, this);
    m_btnViewMingan = new QPushButton(u"查看敏感字"_s, this);
    // Stays hidden until OnInitDialog knows whether content control is on.
    m_btnViewMingan->hide();
    m_btnOk = new CIconButton(u"发送"_s, this);

    auto *number = new QHBoxLayout;
    number->addWidget(new QLabel(u"号码(列表):"_s, this));
    number->addWidget(m_edtHaoma, 1);
    number->addWidget(m_btnFind);

    auto *group = new QGroupBox(u"发送内容(字数最多不超过70,超过56以两条计算)"_s, this);
    auto *g = new QGridLayout(group);
    g->addWidget(m_edtNeirong, 0, 0, 1, 2);
    g->addWidget(m_stcCount, 1, 0);
    g->addWidget(m_btnLoadMoban, 1, 1, Qt::AlignRight);
    g->addWidget(m_stcHint, 2, 0, 1, 2);
    g->addWidget(m_stcLaw, 3, 0, 1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(number);
    layout->addWidget(group);
    layout->addLayout(accounts::form::buttonRow({ m_btnViewMingan, m_btnOk }));

    // Lets eventFilter clear the recipients when the number field is clicked.
    m_edtHaoma->installEventFilter(this);
    connect(m_btnFind, &QPushButton::clicked, this, ui::guard(this, &CDxfasongDlg::OnFind));
    connect(m_btnLoadMoban, &QPushButton::clicked, this,
            ui::guard(this, &CDxfasongDlg::OnLoadMoban));
    connect(m_btnViewMingan, &QPushButton::clicked, this, &CDxfasongDlg::OnViewMingan);
    connect(m_btnOk, &QPushButton::clicked, this, &CDxfasongDlg::OnOK);
    // Fires on every edit, including the text a template loads, so the count always matches the
    // content.
    connect(m_edtNeirong, &QPlainTextEdit::textChanged, this, &CDxfasongDlg::OnChangeContent);
}

CDxfasongDlg::~CDxfasongDlg() = default;

bool CDxfasongDlg::OnInitDialog()
{
    if (!accounts::checkDialogRight(m_session, sms::RightSend, this)) {
        // Without the right the dialog closes rejected before anything is read.
        done(QDialog::Rejected);
        return false;
    }
    const bool loaded = ui::guarded(this, [this] {
        db::Connection &conn = m_session.conn();
        m_bContentControl = sms::accountSms(conn, m_session.userid()).contentControlled;
        if (m_strMode == ModeMembers) {
            // Captured now; sendMessage later sends only to those ids still listed, so members
            // that join meanwhile are left out.
            m_arrIds = sms::listedMembers(conn, m_session.userid(), m_strSql);
            // The field shows kNumberList, which checkForm's format check lets through.
            m_strHaoma = sms::kNumberList;
        }
    });
    if (!loaded) {
        done(QDialog::Rejected);
        return false;
    }
    m_btnViewMingan->setVisible(m_bContentControl);
    // The member or the list was chosen by the opener.
    const bool free = m_strMode.isEmpty();
    // A disabled field also stops eventFilter from clearing the opener's choice.
    m_btnFind->setEnabled(free);
    m_edtHaoma->setEnabled(free);
    m_edtHaoma->setText(m_strHaoma);
    return true;
}

void CDxfasongDlg::OnChangeContent()
{
    // Uses the same measure as the length check in checkForm, so the shown count is the one
    // judged.
    m_stcCount->setText(u"总共字符数：%1 "_s.arg(countedLength(m_edtNeirong->toPlainText())));
}

void CDxfasongDlg::OnFind()
{
    CXuanzeDlg dlg(m_session, this);
    dlg.m_strMode = u"选择通讯录"_s;
    dlg.m_strSubMode = u"dlg"_s;
    dlg.m_arrFields = { u"选择类别查找"_s, u"姓名"_s, u"号码"_s };
    dlg.m_nFields = int(dlg.m_arrFields.size());
    // Cancelling or ticking nothing leaves the earlier recipients and field as they were.
    if (platform::runDialog(&dlg) != QDialog::Accepted || dlg.m_nChosen < 1)
        return;
    m_arrIds.clear();
    for (const QString &id : dlg.m_arrContacts.first(dlg.m_nChosen))
        m_arrIds << id.toLongLong();
    // With one contact its number is shown, but the send still goes by hmid. If that contact is
    // gone the field is empty and checkForm refuses with kNoNumber.
    m_strHaoma = m_arrIds.size() == 1
        ? sms::contactNumber(m_session.conn(), m_session.userid(), m_arrIds.first())
        : sms::kNumberList;
    m_edtHaoma->setText(m_strHaoma);
}

void CDxfasongDlg::OnLoadMoban()
{
    CXuanzeDlg dlg(m_session, this);
    dlg.m_strMode = u"选择模板"_s;
    dlg.m_strSubMode = u"dlg"_s;
    dlg.m_arrFields = { u"选择类别查找"_s, u"模板名"_s };
    dlg.m_nFields = int(dlg.m_arrFields.size());
    if (platform::runDialog(&dlg) != QDialog::Accepted || dlg.m_strId.isEmpty())
        return;
    // Replaces the whole content; a template gone meanwhile gives an empty text.
    m_edtNeirong->setPlainText(
        sms::templateText(m_session.conn(), m_session.userid(), dlg.m_strId.toLongLong()));
}

void CDxfasongDlg::OnViewMingan()
{
    sms::showSensitiveWords(m_session, this);
}

bool CDxfasongDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left press on an enabled field resets the choice, so the Member and Members modes
    // keep theirs.
    if (watched == m_edtHaoma && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && m_edtHaoma->isEnabled()) {
        m_edtHaoma->setFocus();
        m_strHaoma.clear();
        m_arrIds.clear();
        m_edtHaoma->clear();
        // Consumes the press once the field has been given focus and cleared.
        return true;
    }
    return ui::Dialog::eventFilter(watched, event);
}

void CDxfasongDlg::OnOK()
{
    // The field's text is read again, so a number typed after the reset is what is sent.
    m_strHaoma = m_edtHaoma->text();
    sms::SendRequest request;
    // Any mode other than the two constants sends as Free.
    request.mode = m_strMode == ModeMember ? sms::SendMode::Member
        : m_strMode == ModeMembers         ? sms::SendMode::Members
                                           : sms::SendMode::Free;
    request.number = m_strHaoma;
    request.content = m_edtNeirong->toPlainText();
    request.ids = m_arrIds;
    request.hyid = m_hyid;
    request.members = m_strSql;
    // Form refusals come before any progress box or database read.
    sms::SendResult result = sms::checkForm(request);
    // A list of many thousand members takes a while on a server: the rows go in beside the
    // window, on a connection of their own, under the progress box. The box goes before
    // anything is said, a failure unwinding it before it is shown; a failure queued nothing.
    if (result.ok() && !ui::guarded(this, [&] {
            const ui::ProgressBox box = ui::openProgressBox(this);
            ui::ProgressFeed feed(*box);
            const qint64 userid = m_session.userid();
            ui::runBeside(*box, [&] {
                // result is overwritten here; if the guarded call fails, OnOK returns with the
                // dialog still open.
                result = sms::sendMessage(
                    m_session.conn(), userid, request,
                    [&feed](qint64 done, qint64 items) { feed.report(done, items); });
            });
        }))
        return;
    // Shows refusals from checkForm and from sendMessage alike, then moves the focus to the field
    // they name.
    if (!result.ok()) {
        platform::msg::info(result.refusal, this);
        if (result.focus == sms::SendField::Number)
            m_edtHaoma->setFocus();
        else if (result.focus == sms::SendField::Content)
            m_edtNeirong->setFocus();
        if (result.showWords)
            sms::showSensitiveWords(m_session, this);
        return;
    }
    // The service page comes before accept(), and the ids are cleared so they do not outlive the
    // send.
    sms::openServicePage(m_session, this);
    m_arrIds.clear();
    accept();
}
