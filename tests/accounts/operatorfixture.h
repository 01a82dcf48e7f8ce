#pragma once
// A fresh service with the state a logged-in workstation has: the account, this workstation and
// its store, and besides the built-in administrator an ordinary operator of the same store.

#include "tests/support/seams.h"
#include "tests/support/shop.h"

#include "foundation/ui/workspace.h"
#include "shell/tavelroapp.h"

#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

namespace tavelro::test {

class OperatorFixture : public Shop
{
public:
    static inline const QString Administrator = QStringLiteral("系统管理员");
    static inline const QString Ordinary = QStringLiteral("一般用户");

    explicit OperatorFixture(db::Backend backend = currentBackend())
        : Shop(backend)
    {
        theApp.Reset();
        session().setUserid(service.userid);
        session().setWorkstation(service.xuhao);
        session().setStoreId(service.did);
        operatorYgid = conn.Insert(QStringLiteral("hy_yuangong"),
                                   { { "userid", service.userid },
                                     { "bianhao", QStringLiteral("0001") },
                                     { "ming", QStringLiteral("营业员") },
                                     { "did", service.did },
                                     { "jibie", Ordinary } });
        logIn(Ordinary);
    }
    ~OperatorFixture() override { theApp.Reset(); }

    void logIn(const QString &level)
    {
        const bool admin = level == Administrator;
        session().setOperator({ admin ? service.adminYgid : operatorYgid,
                                admin ? service.adminNumber : QStringLiteral("0001"), level });
    }

    // The session the windows under test are given.
    static Session &session() { return theApp.m_session; }

    Seams seams;
    qint64 operatorYgid = 0;
};

// The workspace a menu command runs in: the logged-in session, a window to show dialogs over, and
// the views it opened.
class TestWorkspace : public ui::Workspace
{
public:
    Session &session() override { return theApp.m_session; }
    QWidget *window() override { return &m_window; }
    void openView(QWidget *view) override { views.emplace_back(view); }

    std::vector<std::unique_ptr<QWidget>> views;

private:
    QWidget m_window;
};

} // namespace tavelro::test
