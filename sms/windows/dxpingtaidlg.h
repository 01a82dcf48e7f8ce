#pragma once
// The service's SMS page for the shop account (the queue, the stock, what was sent), shown over
// the whole screen. The account signs in by a POST of its login name and stored password digest:
// the page's address carries neither. The browser keeps nothing on disk (no cookies, no cache, no
// history), so nothing of the account outlives the dialog.
//
// Escape and the close box close it; Enter does not, so it never closes under a form the page
// shows.

#include "foundation/ui/dialog.h"

#include <QString>

class QWebEngineProfile;
class QWebEngineView;

namespace tavelro {
class Session;
}

// Shown instead of the page when the program runs as the root user.
inline const QString kRootRefused
    = QStringLiteral("系统以root用户运行,无法打开短信平台页面,请以普通用户运行本程序!");

class CDxpingtaiDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CDxpingtaiDlg(tavelro::Session &session, QWidget *parent = nullptr);
    ~CDxpingtaiDlg() override;

    // The right 短信服务中心, then the account's login, the size and the page. A database error
    // is shown and the page is not loaded; the dialog stays open. False when the right refused it.
    bool OnInitDialog() override;
    // Enter: the page stays.
    void accept() override;

    // "send" after a queued notice; nothing reads it.
    QString m_strMode;

    tavelro::Session &m_session;
    // Made once the dialog may show the page.
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_web = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createView();
};
