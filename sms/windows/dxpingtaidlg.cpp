#include "dxpingtaidlg.h"

#include "accounts/windows/rightchecks.h"
#include "foundation/platform/paths.h"
#include "foundation/session/session.h"
#include "foundation/ui/guard.h"
#include "sms/engine/registration.h"
#include "sms/engine/servicelogin.h"

#include "foundation/desktop/messagebox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <unistd.h>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// The browser's engine ends the whole process when it starts for the root user with its
// sandbox on; the program never turns the sandbox off itself, so it does not start the engine.
bool engineRefusesThisUser()
{
    if (::geteuid() != 0)
        return false;
    return qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")
        && !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(u"--no-sandbox"_s);
}

} // namespace

CDxpingtaiDlg::CDxpingtaiDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(u"短信平台"_s);
    if (!engineRefusesThisUser())
        createView();
}


void CDxpingtaiDlg::createView()
{
    // A profile without a storage name is off the record: it keeps its cookies and cache in
    // memory only.
    m_profile = new QWebEngineProfile(this);
    m_web = new QWebEngineView(this);
    m_web->setPage(new QWebEnginePage(m_profile, m_web));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_web);
    // The page takes the keyboard in a widget of the engine's own, made as it renders, and keeps
    // Escape for itself: the dialog watches the keys on their way to any of its widgets.
    qApp->installEventFilter(this);
}

bool CDxpingtaiDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && watched->isWidgetType() && isAncestorOf(static_cast<QWidget *>(watched))) {
        reject();
        return true;
    }
    return ui::Dialog::eventFilter(watched, event);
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
    if (!m_web) {
        platform::msg::info(kRootRefused, this);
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
