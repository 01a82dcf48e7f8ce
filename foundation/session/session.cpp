#include "session.h"

#include <initializer_list>
#include <memory>

namespace tavelro {

struct Session::Connections
{
    std::unique_ptr<db::CAdoConn> main;
    std::unique_ptr<db::CAdoConnYonghu> accounts;
    std::unique_ptr<db::CAdoConnDuanxin> sms;
    std::unique_ptr<db::CAdoConnChushi> initial;
};

Session::Session(QObject *parent)
    : QObject(parent)
{
}

Session::~Session()
{
    // Other threads' connections went with their threads; this one's go now.
    if (m_connections.hasLocalData())
        m_connections.setLocalData(nullptr);
}

void Session::clear()
{
    m_userid = 0;
    m_operator = {};
    m_storeId = 0;
    m_workstation.clear();
}

Session::Connections &Session::threadConnections()
{
    if (!m_connections.hasLocalData())
        m_connections.setLocalData(new Connections);
    return *m_connections.localData();
}

namespace {

template <typename Conn>
db::Connection &connection(std::unique_ptr<Conn> &slot, Session *session)
{
    if (!slot) {
        slot = std::make_unique<Conn>();
        slot->setChangeReceiver(
            [session](const QStringList &topics) { emit session->changed(topics); });
    }
    return *slot;
}

} // namespace

db::Connection &Session::conn()
{
    return connection(threadConnections().main, this);
}

db::Connection &Session::accountsConn()
{
    return connection(threadConnections().accounts, this);
}

db::Connection &Session::smsConn()
{
    return connection(threadConnections().sms, this);
}

db::Connection &Session::initialConn()
{
    return connection(threadConnections().initial, this);
}

void Session::closeConnections()
{
    // The connection objects stay: windows hold them, and each connects again, to the database
    // configured then, on its next statement.
    if (!m_connections.hasLocalData())
        return;
    Connections &c = *m_connections.localData();
    for (db::Connection *conn : std::initializer_list<db::Connection *> {
             c.main.get(), c.accounts.get(), c.sms.get(), c.initial.get() }) {
        if (conn)
            conn->close();
    }
}

} // namespace tavelro
