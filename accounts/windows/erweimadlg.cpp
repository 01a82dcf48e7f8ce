/*
 * Shows one QR code for binding, unbinding or login and waits on its scan through ScanWaitDialog.
 * OnInitDialog makes a fresh code for this showing, clears any row already under it, draws the
 * code and starts the poll. readScan then polls the rows found by account and that code. done
 * withdraws the code's rows on every end except Accepted, so the caller can read the confirmed row
 * by code() only after OK.
 */
#include "erweimadlg.h"

#include "dialogform.h"

#include "foundation/ui/guard.h"
#include "foundation/session/session.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace tavelro;

CErweimaDlg::CErweimaDlg(Session &session, QWidget *parent)
    : accounts::ScanWaitDialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("扫描二维码"));
    accounts::form::useDialogFont(this);

    m_stcMode = accounts::form::colouredLabel(QString(), QColor(0, 0, 255), this);
    m_stcMode->setAlignment(Qt::AlignCenter);
    m_picture = new accounts::QrPictureFrame(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stcMode);
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    // With a fixed size, the dialog fits the label and the fixed-size picture frame exactly.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString CErweimaDlg::caption(Mode mode)
{
    switch (mode) {
    case Mode::Bind:
        return QStringLiteral("用微信扫描二维码绑定手机");
    case Mode::Unbind:
        return QStringLiteral("用微信扫描二维码解除绑定");
    case Mode::LogIn:
        // LogIn falls through to the return after the switch, and so does any value outside the
        // enum.
        break;
    }
    return QStringLiteral("扫描二维码登录");
}

bool CErweimaDlg::OnInitDialog()
{
    m_stcMode->setText(caption(m_mode));
    m_strCode = accounts::makeShowingCode(m_mode, m_strDianhua, m_session.userid());
    // A row the dialog cannot clear could count as this showing's scan.
    if (!ui::guarded(this, [&] {
            accounts::withdrawShowingCode(m_session.conn(), m_session.userid(), m_strCode);
        })) {
        m_strCode.clear();
        done(Rejected);
        return false;
    }
    // The code is drawn only once its rows are cleared, so the phone never scans a code with a
    // stale row behind it.
    MakeQrcode();
    startWaiting();
    return true;
}

QString CErweimaDlg::pageAddress() const
{
    return accounts::qrPageAddress(m_mode, m_strDianhua, m_session.userid(), m_strCode);
}

bool CErweimaDlg::MakeQrcode()
{
    return m_picture->showCode(pageAddress());
}

accounts::CodeScan CErweimaDlg::readScan()
{
    return { accounts::pollShowingScan(m_session.conn(), m_session.userid(), m_strCode), 0 };
}

QString CErweimaDlg::waitText() const
{
    return m_mode == Mode::LogIn ? QStringLiteral("系统正验证您的手机...")
                                 : QStringLiteral("正在等待您输入手机验证码...");
}

void CErweimaDlg::reject()
{
    done(Rejected);
}

void CErweimaDlg::done(int result)
{
    // An Accepted end keeps both the rows and code(), so the caller can find the confirmed scan;
    // any other end leaves code() empty.
    if (result != Accepted) {
        ui::guarded(this, [&] {
            accounts::withdrawShowingCode(m_session.conn(), m_session.userid(), m_strCode);
        });
        m_strCode.clear();
    }
    accounts::ScanWaitDialog::done(result);
}
