#include "session.h"

#include "foundation/db/upkeep.h"

#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace tavelro {

namespace {

// The sessions alive. A program ended by exit() destroys its static objects in the reverse order
// of their making: Qt's registry of connections, made on the first connect, goes before a session
// made earlier (the application's own), whose connections would then close against a registry
// already gone. A handler registered once that registry exists runs before it goes, and closes
// the exiting thread's connections of every session alive.
struct LiveSessions
{
    QMutex mutex;
    QSet<Session *> sessions;
};

LiveSessions &liveSessions()
{
    static LiveSessions live;
    return live;
}

void closeLiveSessions()
{
    LiveSessions &live = liveSessions();
    QMutexLocker lock(&live.mutex);
    for (Session *session : std::as_const(live.sessions))
        session->closeConnections();
}

void closeConnectionsBeforeExit()
{
    static const bool registered = [] {
        // Makes Qt's registry and its empty query now, if no connect has yet, so that they
        // outlive the handler: a closing connection still runs a statement.
        QSqlDatabase::contains(QString());
        QSqlQuery();
        liveSessions();
        return std::atexit(closeLiveSessions) == 0;
    }();
    Q_UNUSED(registered);
}

} // namespace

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
    LiveSessions &live = liveSessions();
    QMutexLocker lock(&live.mutex);
    live.sessions.insert(this);
}

Session::~Session()
{
    {
        LiveSessions &live = liveSessions();
        QMutexLocker lock(&live.mutex);
        live.sessions.remove(this);
    }
    // Other threads' connections went with their threads; this one's go now.
    if (m_connections.hasLocalData())
        m_connections.setLocalData(nullptr);
}

void Session::setOperator(Operator op)
{
    m_operator = std::move(op);
    emit operatorChanged();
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
    if (!m_connections.hasLocalData()) {
        closeConnectionsBeforeExit();
        m_connections.setLocalData(new Connections);
    }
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
    std::unique_ptr<db::CAdoConn> &main = threadConnections().main;
    if (!main) {
        // Each thread's connection to the accounts' data runs the hourly upkeep of the account
        // logged in (see upkeep.h).
        connection(main, this).setUpkeep([this](db::Connection &conn) {
            db::runUpkeep(conn, userid());
        });
    }
    return *main;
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

QMetaObject::Connection Session::watch(const QObject *context, const QStringList &topics,
                                       std::function<void()> refresh)
{
    return connect(this, &Session::changed, context,
                   [topics, refresh = std::move(refresh)](const QStringList &changed) {
                       if (std::any_of(changed.cbegin(), changed.cend(),
                                       [&](const QString &t) { return topics.contains(t); }))
                           refresh();
                   });
}

} // namespace tavelro
