#pragma once
// The application object: the state every window reads (the shop account, the logged-in operator,
// the workstation and its store, the one-shot parameters between views), the shell's own
// connections, and the start-up. Every subsystem links the state; the start-up and the main
// window come with the shell.

#include "foundation/db/adoconn.h"
#include "foundation/session/session.h"
#include "foundation/util/md5.h"

#include <QPointer>
#include <QString>
#include <memory>

class CMainFrameBase;

// One of the session's values as the text the shell has always read and written; an id of 0
// reads as an empty text.
class SessionText
{
public:
    using Get = QString (*)(const tavelro::Session &);
    using Set = void (*)(tavelro::Session &, const QString &);
    SessionText(tavelro::Session &session, Get get, Set set)
        : m_session(session)
        , m_get(get)
        , m_set(set)
    {
    }
    SessionText(const SessionText &) = delete;
    SessionText &operator=(const SessionText &other) { return *this = QString(other); }
    SessionText &operator=(const QString &text)
    {
        m_set(m_session, text);
        return *this;
    }
    operator QString() const { return m_get(m_session); }
    bool isEmpty() const { return QString(*this).isEmpty(); }
    void clear() { *this = QString(); }
    qint64 toLongLong() const { return QString(*this).toLongLong(); }
    friend bool operator==(const SessionText &a, const QString &b) { return QString(a) == b; }
    friend QString operator+(const QString &a, const SessionText &b) { return a + QString(b); }

private:
    tavelro::Session &m_session;
    Get m_get;
    Set m_set;
};
class QLockFile;
class QMdiSubWindow;

class CTavelroApp
{
public:
    CTavelroApp();
    ~CTavelroApp();
    CTavelroApp(const CTavelroApp &) = delete;
    CTavelroApp &operator=(const CTavelroApp &) = delete;

    // The start-up: brings the program to its maximised main window; false when it cannot go on.
    bool InitInstance();
    // Releases what the start-up opened; the result is the exit code of a normal end.
    int ExitInstance(int code = 0);
    // Runs the operator login; it sets the operator itself, or ends the process.
    void LoginOperator();
    // Adds to the initial data and the account what this version of the program needs.
    void UpgradeData();
    // Copies the defaults the account lacks.
    void ProvisionAccount();
    // Compares the program with the newest published version (see the shell).
    void CheckVersion();
    void OnCheckUpgrade();

    // Copies a folder's files and folders into an existing folder, overwriting files. A file that
    // cannot be copied stops the copy of its own folder (false); the folders above go on. A link
    // back to a folder being copied is left out, so a cycle of links ends.
    static bool CopyFolder(const QString &source, const QString &destination);

    // The shop account's id as a number (0 before the start-up established it).
    qint64 userid() const { return m_session.userid(); }

    // Clears everything the start-up and the logins set, as at construction (tests start anew).
    void Reset();
    // Shows the operator in the main window's status bar (pane 2), when there is one.
    void ShowOperatorStatus();

    // Who works where, and each thread's connections; the strings below are its view for the
    // shell.
    tavelro::Session m_session;

    tavelro::db::CAdoConnChushi m_connChushi;
    tavelro::db::CAdoConnYonghu m_connYonghu;
    CMd5 m_md5;
    tavelro::db::CAdoConn m_conn;

    QString m_strTemp;      // "员工编号:" and the operator's number; also a one-shot store id
    SessionText m_strYgid { m_session,
                            [](const tavelro::Session &s) { return idText(s.op().ygid); },
                            [](tavelro::Session &s, const QString &t) {
                                tavelro::Operator op = s.op();
                                op.ygid = t.toLongLong();
                                s.setOperator(op);
                            } };
    // empty: nobody is logged in
    SessionText m_strBianhao { m_session, [](const tavelro::Session &s) { return s.op().bianhao; },
                               [](tavelro::Session &s, const QString &t) {
                                   tavelro::Operator op = s.op();
                                   op.bianhao = t;
                                   s.setOperator(op);
                               } };
    SessionText m_strDid { m_session, [](const tavelro::Session &s) { return idText(s.storeId()); },
                           [](tavelro::Session &s, const QString &t) {
                               s.setStoreId(t.toLongLong());
                           } };
    SessionText m_strXuhao { m_session, [](const tavelro::Session &s) { return s.workstation(); },
                             [](tavelro::Session &s, const QString &t) { s.setWorkstation(t); } };
    SessionText m_strJibie { m_session, [](const tavelro::Session &s) { return s.op().jibie; },
                             [](tavelro::Session &s, const QString &t) {
                                 tavelro::Operator op = s.op();
                                 op.jibie = t;
                                 s.setOperator(op);
                             } };
    QString m_strParam;
    QString m_strParamLei;
    SessionText m_strUserid {
        m_session, [](const tavelro::Session &s) { return idText(s.userid()); },
        [](tavelro::Session &s, const QString &t) { s.setUserid(t.toLongLong()); }
    };
    int m_nVersion = 0;
    int m_nNewVersion = 0;
    // The result of the latest connect of the main, accounts, SMS and workbook connections.
    int &m_bConnected;
    QString m_bstrExcelPath;

    // The main window, once the start-up made it.
    QPointer<CMainFrameBase> m_pMainWnd;
    // The child window a command opened last; it closes itself, so this may fall back to null.
    QPointer<QMdiSubWindow> m_pChildFrame;

    // Held while the program runs, so a second start on this data folder is refused.
    std::unique_ptr<QLockFile> m_instanceLock;

private:
    static QString idText(qint64 id) { return id == 0 ? QString() : QString::number(id); }
};

extern CTavelroApp theApp;
