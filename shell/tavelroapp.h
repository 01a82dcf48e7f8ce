#pragma once
// The application object: the state every window reads (the shop account, the logged-in operator,
// the workstation and its store, the one-shot parameters between views), the shell's own
// connections, and the start-up. Every subsystem links the state; the start-up and the main
// window come with the shell.

#include "foundation/session/session.h"
#include "foundation/util/md5.h"

#include <QPointer>
#include <QString>
#include <memory>

class CMainFrameBase;
class QLockFile;
class QMdiSubWindow;

namespace tavelro::db {
class QuickCheckBeside;
}

// One field of the session seen as text, under the name the shell has always used: reading gives
// the session's value, writing sets it. An id of 0 reads as empty and empty text writes 0.
class SessionText
{
public:
    using Getter = QString (*)(const tavelro::Session &);
    using Setter = void (*)(tavelro::Session &, const QString &);
    SessionText(tavelro::Session &session, Getter get, Setter set)
        : m_session(session), m_get(get), m_set(set)
    {
    }
    SessionText(const SessionText &) = delete;

    QString value() const { return m_get(m_session); }
    operator QString() const { return value(); }
    SessionText &operator=(const QString &text)
    {
        m_set(m_session, text);
        return *this;
    }
    SessionText &operator=(const SessionText &other) { return *this = other.value(); }

    bool isEmpty() const { return value().isEmpty(); }
    void clear() { *this = QString(); }
    qint64 toLongLong() const { return value().toLongLong(); }

    friend bool operator==(const SessionText &a, const QString &b) { return a.value() == b; }
    friend bool operator!=(const SessionText &a, const QString &b) { return a.value() != b; }
    friend QString operator+(const QString &a, const SessionText &b) { return a + b.value(); }
    friend QString operator+(const SessionText &a, const QString &b) { return a.value() + b; }

private:
    tavelro::Session &m_session;
    Getter m_get;
    Setter m_set;
};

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

    // The calling thread's connections of the session.
    tavelro::db::Connection &conn() { return m_session.conn(); }
    tavelro::db::Connection &connYonghu() { return m_session.accountsConn(); }
    tavelro::db::Connection &connChushi() { return m_session.initialConn(); }

    CMd5 m_md5;

    QString m_strTemp;      // "员工编号:" and the operator's number; also a one-shot store id
    SessionText m_strYgid;
    SessionText m_strBianhao; // empty: nobody is logged in
    SessionText m_strDid;
    SessionText m_strXuhao;
    SessionText m_strJibie;
    QString m_strParam;
    QString m_strParamLei;
    SessionText m_strUserid;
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
    // The embedded back end's file of this run (empty on the service back end).
    QString m_dataFile;
    // The quick check of that file beside the work, after a clean end (see the start-up).
    std::unique_ptr<tavelro::db::QuickCheckBeside> m_fileCheck;

private:
    // Starts the quick check of the data file beside the start and the operator's work.
    void checkDataFileBeside();
    // Tells the operator that the data file is damaged, unless that was told already.
    void tellDamage();
    // Ends the start with the damaged file's error when the file was found damaged meanwhile.
    void stopIfDamaged() const;
    // Stops a check still running, and lets go of the lock at the program's end; a data file
    // found damaged keeps it behind.
    void releaseInstanceLock();
};

extern CTavelroApp theApp;
