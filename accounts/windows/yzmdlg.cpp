#include "yzmdlg.h"

#include "dialogform.h"
#include "accounts/engine/phonereplies.h"
#include "accounts/engine/messagestock.h"

#include "foundation/ui/guard.h"
#include "foundation/platform/clock.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/paths.h"
#include "foundation/session/session.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>

using namespace tavelro;

namespace {

const QString kNoStock = QStringLiteral("对不起,您仓库中已没有足够的短信可供发送!");
const QString kNotSent = QStringLiteral("验证码发送失败,请检查网络后重新发送!");
const QString kResend = QStringLiteral("重新发送");
// The service is asked, not waited for; a request it never answers counts as failed after this.
constexpr int kSendingTimeout = 15000; // milliseconds

QFont fontOf(const QString &family, int points)
{
    QFont font(family);
    font.setPointSize(points);
    return font;
}

} // namespace

CYzmDlg::CYzmDlg(Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
    , m_network(new QNetworkAccessManager(this))
{
    setWindowTitle(QStringLiteral("输入验证码"));
    accounts::form::useDialogFont(this);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    m_stcTishi = accounts::form::colouredLabel(QStringLiteral("***验证码已发送至客户手机,"),
                                               QColor(167, 52, 3), this);
    m_stcYzm = new QLabel(QStringLiteral("验证码:"), this);
    m_stcYzm->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_stcYzm->setFont(fontOf(QStringLiteral("黑体"), 16));
    m_editYzm = new QLineEdit(this);
    m_editYzm->setFont(fontOf(QStringLiteral("黑体"), 16));
    m_btnResend = accounts::form::button(QString(), this);
    m_btnResend->setFont(fontOf(QStringLiteral("宋体"), 12));
    m_btnResend->setAutoDefault(false);
    m_btnOk = accounts::form::button(QStringLiteral("确定"), this);
    m_btnOk->setDefault(true);

    auto *row = new QGridLayout;
    row->addWidget(m_stcYzm, 0, 0);
    row->addWidget(m_editYzm, 0, 1);
    row->addWidget(m_btnResend, 0, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stcTishi);
    layout->addLayout(row);
    layout->addLayout(accounts::form::buttonRow({ m_btnOk }));

    m_timer.setInterval(TickInterval);
    connect(&m_timer, &QTimer::timeout, this, &CYzmDlg::OnTimer);
    connect(m_btnResend, &QPushButton::clicked, this, &CYzmDlg::OnResend);
    connect(m_btnOk, &QPushButton::clicked, this, &CYzmDlg::OnOK);
}

CYzmDlg::~CYzmDlg()
{
    // The manager goes with the dialog and aborts what is still running; that answer must not
    // reach a dialog that is half gone.
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }
}

bool CYzmDlg::OnInitDialog()
{
    MakeYzm();
    m_nSecond = CountdownSeconds;
    if (stockAllows(StockUse::Take)) {
        requestCode();
        startCountdown();
        showSeconds();
    } else {
        // Nothing went out: the operator may try again at once, or cancel.
        endCountdown();
    }
    return true;
}

void CYzmDlg::MakeYzm()
{
    // Drawn from the system's source: a code that follows from the time could be worked out
    // without the member's phone.
    m_strYzm = QString::number(QRandomGenerator::system()->bounded(32768));
}

bool CYzmDlg::stockAllows(StockUse use)
{
    bool holds = false;
    if (!ui::guarded(this, [&] {
            holds = use == StockUse::Take
                ? accounts::takeOneMessage(m_session.smsConn(), m_session.userid())
                : accounts::messageLeft(m_session.smsConn(), m_session.userid());
        }))
        return false;
    if (holds)
        return true;
    platform::msg::info(kNoStock, this);
    return false;
}

QUrl CYzmDlg::sendingPage(const QString &code, const QString &phone, const QString &userid)
{
    QUrl url = platform::serviceBaseUrl();
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + SendingPath);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("code"), code);
    query.addQueryItem(QStringLiteral("dianhua"), phone);
    query.addQueryItem(QStringLiteral("userid"), userid);
    url.setQuery(query);
    return url;
}

void CYzmDlg::requestCode()
{
    // Only the answer to the newest code matters.
    if (m_reply)
        disconnect(m_reply, nullptr, this, nullptr);
    QNetworkRequest request(
        sendingPage(m_strYzm, m_strDianhua, QString::number(m_session.userid())));
    request.setTransferTimeout(kSendingTimeout);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onSendingFinished(reply); });
    m_reply = reply;
}

void CYzmDlg::onSendingFinished(QNetworkReply *reply)
{
    const bool ok = reply->error() == QNetworkReply::NoError;
    m_reply.clear();
    if (!ok) {
        // No code is on its way, so waiting out the countdown would only hold the member up.
        m_timer.stop();
        endCountdown();
        platform::msg::info(kNotSent, this);
    }
    emit sendingFinished(ok);
}

void CYzmDlg::startCountdown()
{
    m_sentAt = platform::now();
    m_nSecond = CountdownSeconds;
    m_btnResend->setEnabled(false);
    m_timer.start();
}

void CYzmDlg::endCountdown()
{
    m_nSecond = 0;
    m_timer.stop();
    m_btnResend->setText(kResend);
    m_btnResend->setEnabled(true);
}

void CYzmDlg::showSeconds()
{
    m_btnResend->setText(QString::number(m_nSecond) + u'秒');
}

void CYzmDlg::OnTimer()
{
    if (!isCountingDown())
        return;
    // A tick may come late or early; rounding keeps the seconds shown in step with the clock.
    const qint64 elapsed = m_sentAt.msecsTo(platform::now());
    const qint64 left = CountdownSeconds - qRound64(double(elapsed) / 1000.0);
    m_nSecond = int(std::clamp<qint64>(left, 0, CountdownSeconds));
    if (m_nSecond == 0)
        endCountdown();
    else
        showSeconds();
}

void CYzmDlg::OnResend()
{
    if (isCountingDown() || !stockAllows(StockUse::Check))
        return;
    MakeYzm();
    requestCode();
    // The button keeps "重新发送" until the first tick shows the seconds.
    startCountdown();
}

void CYzmDlg::done(int result)
{
    m_timer.stop();
    if (m_reply)
        disconnect(m_reply, nullptr, this, nullptr);
    QDialog::done(result);
}

void CYzmDlg::OnOK()
{
    // Every character counts, blanks and a leading zero too: only the code exactly as the
    // service recorded it proves the member has the phone.
    m_strInput = m_editYzm->text();
    if (m_strInput.isEmpty()) {
        platform::msg::info(QStringLiteral("验证码不能为空!"), this);
        m_editYzm->setFocus();
        return;
    }
    bool matches = false;
    if (!ui::guarded(this, [&] {
            matches = accounts::latestVerificationCode(m_session.conn(), m_session.userid(),
                                                       m_strDianhua)
                == m_strInput;
        }))
        return;
    if (matches) {
        accept();
        return;
    }
    platform::msg::info(QStringLiteral("验证码错误!"), this);
    m_editYzm->setFocus();
    m_editYzm->selectAll();
}
