#include "tavelroapp.h"
#include "mainframebase.h"

#include "foundation/db/damage.h"

#include <QLockFile>

CTavelroApp theApp;

using tavelro::Operator;
using tavelro::Session;

namespace {

QString idText(qint64 id)
{
    return id ? QString::number(id) : QString();
}

template <typename Field>
void setOperatorField(Session &s, Field Operator::*field, Field value)
{
    Operator op = s.op();
    op.*field = std::move(value);
    s.setOperator(std::move(op));
}

} // namespace

CTavelroApp::CTavelroApp()
    : m_strYgid(
          m_session, [](const Session &s) { return idText(s.op().ygid); },
          [](Session &s, const QString &t) { setOperatorField(s, &Operator::ygid, t.toLongLong()); })
    , m_strBianhao(
          m_session, [](const Session &s) { return s.op().bianhao; },
          [](Session &s, const QString &t) { setOperatorField(s, &Operator::bianhao, t); })
    , m_strDid(
          m_session, [](const Session &s) { return idText(s.storeId()); },
          [](Session &s, const QString &t) { s.setStoreId(t.toLongLong()); })
    , m_strXuhao(
          m_session, [](const Session &s) { return s.workstation(); },
          [](Session &s, const QString &t) { s.setWorkstation(t); })
    , m_strJibie(
          m_session, [](const Session &s) { return s.op().jibie; },
          [](Session &s, const QString &t) { setOperatorField(s, &Operator::jibie, t); })
    , m_strUserid(
          m_session, [](const Session &s) { return idText(s.userid()); },
          [](Session &s, const QString &t) { s.setUserid(t.toLongLong()); })
    , m_bConnected(tavelro::db::sharedConnectedFlag())
{
}

// The process may end through exit() from anywhere (a refused start, a cancelled login): the lock
// is decided here then.
CTavelroApp::~CTavelroApp()
{
    releaseInstanceLock();
}

void CTavelroApp::releaseInstanceLock()
{
    m_fileCheck.reset();
    // A data file found damaged keeps the lock file behind (its object goes without unlocking),
    // so the next start reads the whole file through before it writes, as after an unclean end,
    // and refuses it while it is damaged.
    if (m_instanceLock && tavelro::db::isDamaged(m_dataFile))
        (void)m_instanceLock.release();
    m_instanceLock.reset();
}

void CTavelroApp::Reset()
{
    m_session.closeConnections();
    m_session.clear();
    m_strTemp.clear();
    m_strParam.clear();
    m_strParamLei.clear();
    m_nVersion = 0;
    m_nNewVersion = 0;
    m_bConnected = 0;
    m_bstrExcelPath.clear();
    m_pMainWnd.clear();
    m_pChildFrame.clear();
    m_fileCheck.reset();
    m_instanceLock.reset();
    m_dataFile.clear();
}

void CTavelroApp::ShowOperatorStatus()
{
    m_strTemp = QStringLiteral("员工编号:") + m_strBianhao;
    if (m_pMainWnd)
        m_pMainWnd->SetPaneText(2, m_strTemp);
}
