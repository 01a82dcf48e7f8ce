#pragma once
// The application object: the state every window reads (the shop account, the logged-in operator,
// the workstation and its store, the one-shot parameters between views), the shell's own
// connections, and the start-up.

#include "foundation/db/adoconn.h"
#include "foundation/util/md5.h"

#include <QString>

class QMainWindow;

class CTavelroApp
{
public:
    CTavelroApp();
    ~CTavelroApp();
    CTavelroApp(const CTavelroApp &) = delete;
    CTavelroApp &operator=(const CTavelroApp &) = delete;

    // Brings the program to its main window; false when the start-up cannot go on.
    bool InitInstance();
    // Releases what the start-up opened; the result is the exit code of a normal end.
    int ExitInstance(int code = 0);

    tavelro::db::CAdoConnChushi m_connChushi;
    tavelro::db::CAdoConnYonghu m_connYonghu;
    CMd5 m_md5;
    tavelro::db::CAdoConn m_conn;

    QString m_strTemp;
    QString m_strYgid;
    QString m_strBianhao;   // empty: nobody is logged in
    QString m_strDid;
    QString m_strXuhao;
    QString m_strJibie;
    QString m_strParam;
    QString m_strParamLei;
    QString m_strUserid;
    int m_nVersion = 0;
    int m_nNewVersion = 0;
    // The result of the latest connect of the main, accounts, SMS and workbook connections.
    int &m_bConnected;
    QString m_bstrExcelPath;

    QMainWindow *mainWindow() const { return m_mainWindow; }

private:
    QMainWindow *m_mainWindow = nullptr;
};

extern CTavelroApp theApp;
