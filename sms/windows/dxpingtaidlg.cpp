#include "dxpingtaidlg.h"

#include "accounts/windows/rightchecks.h"
#include "foundation/platform/paths.h"
#include "foundation/session/session.h"
#include "foundation/ui/guard.h"
#include "sms/engine/registration.h"
#include "sms/engine/servicelogin.h"

#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace tavelro;
using namespace Qt::StringLiterals;

CDxpingtaiDlg::CDxpingtaiDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
    // A profile without a storage name is off the record: it keeps its cookies and cache in
    // memory only.
    , m_profile(new QWebEngineProfile(this))
{
    setWindowTitle(u"短信平台"_s);
    m_web = new QWebEngineView(this);
    m_web->setPage(new QWebEnginePage(m_profile, m_web));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_web);
}

// The page must go before the profile it was made with; as children they would go in the
// wrong order.
CDxpingtaiDlg::~CDxpingtaiDlg()
{
    delete m_web;
}

bool CDxpingtaiDlg::OnInitDialog()
{
    if (!accounts::checkDialogRight(m_session, sms::RightSmsCentre, this)) {
        done(QDialog::Rejected);
        return false;
    }
    sms::ServiceLogin login;
    if (!ui::guarded(this, [&] { login = sms::serviceLogin(m_session.conn(), m_session.userid()); }))
        return true;

    const QRect screen = (parentWidget() ? parentWidget()->screen() : this->screen())->geometry();
    // The frame at the screen's corner, the page as wide as the screen.
    move(screen.topLeft());
    resize(screen.width(), screen.height() - 10);

    QWebEngineHttpRequest request(platform::serviceBaseUrl().resolved(QUrl(sms::kServicePagePath)),
                                  QWebEngineHttpRequest::Post);
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setPostData(sms::serviceLoginForm(login));
    m_web->load(request);
    return true;
}

void CDxpingtaiDlg::accept()
{
}
