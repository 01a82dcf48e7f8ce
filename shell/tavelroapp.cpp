#include "tavelroapp.h"
#include "mainframebase.h"

#include <QLockFile>

CTavelroApp theApp;

CTavelroApp::CTavelroApp() : m_bConnected(tavelro::db::sharedConnectedFlag()) {}

CTavelroApp::~CTavelroApp() = default;

void CTavelroApp::Reset()
{
    m_conn.close();
    m_connYonghu.close();
    m_connChushi.close();
    m_session.closeConnections();
    m_session.clear();
    m_strTemp.clear();
    m_strYgid.clear();
    m_strBianhao.clear();
    m_strDid.clear();
    m_strXuhao.clear();
    m_strJibie.clear();
    m_strParam.clear();
    m_strParamLei.clear();
    m_strUserid.clear();
    m_nVersion = 0;
    m_nNewVersion = 0;
    m_bConnected = 0;
    m_bstrExcelPath.clear();
    m_pMainWnd.clear();
    m_pChildFrame.clear();
    m_instanceLock.reset();
}

void CTavelroApp::ShowOperatorStatus()
{
    m_strTemp = QStringLiteral("员工编号:") + m_strBianhao;
    if (m_pMainWnd)
        m_pMainWnd->SetPaneText(2, m_strTemp);
}
