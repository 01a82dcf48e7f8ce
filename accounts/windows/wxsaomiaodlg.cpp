#include "wxsaomiaodlg.h"

#include "dialogform.h"
#include "accounts/engine/phonereplies.h"

#include "foundation/ui/guard.h"
#include "foundation/session/session.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

using namespace tavelro;

namespace {

const QString kWaiting = QStringLiteral("正在获取扫描数据,请稍候...");

} // namespace

CWxSaomiaoDlg::CWxSaomiaoDlg(Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
{
    // A small box without a title bar that sits over the money dialog while it waits.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    accounts::form::useDialogFont(this);
    m_stcTishi = new QLabel(kWaiting, this);
    m_stcTishi->setAlignment(Qt::AlignCenter);
    m_btnCancel = accounts::form::button(QStringLiteral("取消"), this);
    // Enter must not end the wait: only the button, Esc or a scan do.
    m_btnCancel->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stcTishi);
    layout->addLayout(accounts::form::buttonRow({ m_btnCancel }));

    m_timer.setInterval(PollInterval);
    connect(&m_timer, &QTimer::timeout, this, &CWxSaomiaoDlg::OnTimer);
    connect(m_btnCancel, &QPushButton::clicked, this, &CWxSaomiaoDlg::OnCancel);
}

bool CWxSaomiaoDlg::OnInitDialog()
{
    m_strBianhao.clear();
    // Other kinds are nobody's to clear or take: the dialog then only waits for 取消.
    if (!awaitsCard())
        return true;
    if (!ui::guarded(this, [&] {
            accounts::clearScannedNumbers(m_session.conn(), m_session.userid(), m_strLei);
        }))
        return false;
    m_stcTishi->setText(kWaiting);
    m_timer.start();
    return true;
}

void CWxSaomiaoDlg::OnTimer()
{
    if (!awaitsCard() || m_ended)
        return;
    // A box about a failed poll waits for the operator; polls piling up behind it would stack
    // more boxes.
    m_timer.stop();
    std::optional<QString> number;
    ui::guarded(this, [&] {
        number = accounts::latestScannedNumber(m_session.conn(), m_session.userid(), m_strLei);
    });
    if (!number) {
        if (!m_ended)
            m_timer.start();
        return;
    }
    m_strBianhao = *number;
    accept();
}

void CWxSaomiaoDlg::OnCancel()
{
    QDialog::reject();
}

void CWxSaomiaoDlg::reject()
{
    OnCancel();
}

void CWxSaomiaoDlg::done(int result)
{
    m_ended = true;
    m_timer.stop();
    QDialog::done(result);
}

void CWxSaomiaoDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    tavelro::ui::Dialog::keyPressEvent(event);
}
