#pragma once
// Who is working where: the shop account, the logged-in operator, the store of this workstation.
// The start-up makes one session and hands it to every window and to the logic those windows
// call; nothing below the shell reads the application object.
//
// The session also owns the database connections: one of each kind per thread, opened on the
// first use in that thread and closed when the thread ends, so windows share one connection
// instead of each opening its own. A commit on any of them reports what it changed through
// changed(); lists refresh from that.
//
//     Session &s = ...;
//     accounts::addStore(s.conn(), s.userid(), fields, s.workstation());
//     s.watch(this, { topics::Stores }, [this] { fillStores(); });

#include "foundation/db/adoconn.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadStorage>

#include <functional>

namespace tavelro {

// The operator the login established.
struct Operator
{
    qint64 ygid = 0;
    QString bianhao; // the employee number; empty: nobody is logged in
    QString jibie; // the level, "系统管理员" or an ordinary one

    bool loggedIn() const { return !bianhao.isEmpty(); }
    // An operator whose level is anything but the administrator's (an empty one included, as
    // after a login that never completed) is held to the account's rights.
    bool isAdministrator() const { return jibie == QStringLiteral("系统管理员"); }
};

class Session : public QObject
{
    Q_OBJECT
public:
    explicit Session(QObject *parent = nullptr);
    ~Session() override;

    // The shop account's id (0 before the start-up established it).
    qint64 userid() const { return m_userid; }
    void setUserid(qint64 userid) { m_userid = userid; }

    const Operator &op() const { return m_operator; }
    // Emits operatorChanged().
    void setOperator(Operator op);

    // The store this workstation is bound to (0: none yet) and the workstation's identifier.
    qint64 storeId() const { return m_storeId; }
    void setStoreId(qint64 did) { m_storeId = did; }
    QString workstation() const { return m_workstation; }
    void setWorkstation(const QString &xuhao) { m_workstation = xuhao; }

    // Forgets the account, the operator and the store, as at construction.
    void clear();

    // The calling thread's connection to each database.
    db::Connection &conn(); // the main database: the accounts' data
    db::Connection &accountsConn();
    db::Connection &smsConn();
    db::Connection &initialConn();

    // Runs `refresh` in the thread of `context` after every commit that changed records of any
    // of these kinds, for as long as `context` lives: how a list window, and a dialog whose list
    // a button of its own can change, show what was saved wherever it was saved.
    QMetaObject::Connection watch(const QObject *context, const QStringList &topics,
                                  std::function<void()> refresh);

    // Closes the calling thread's connections; each opens again on its next statement, so a window
    // holding one keeps working.
    void closeConnections();

signals:
    // After a commit (or a single statement outside a transaction) that announced changes: the
    // kinds of records it changed. Emitted in the thread that committed.
    void changed(const QStringList &topics);
    // An operator logged in, or a field of the operator was written: the windows opened under
    // the former one's rights must be asked again.
    void operatorChanged();

private:
    struct Connections;
    Connections &threadConnections();

    qint64 m_userid = 0;
    Operator m_operator;
    qint64 m_storeId = 0;
    QString m_workstation;
    QThreadStorage<Connections *> m_connections;
};

} // namespace tavelro
