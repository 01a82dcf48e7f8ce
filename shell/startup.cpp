#include "tavelroapp.h"
#include "mainframebase.h"

#include "foundation/db/dberror.h"
#include "foundation/db/setup.h"
#include "foundation/platform/messagebox.h"

// The start-up; filled in with the main frame, the account dialogs and provisioning.

bool CTavelroApp::InitInstance()
{
    using namespace tavelro;
    const db::DbConfig config = db::DbConfig::current();
    // The embedded back end makes its files, schema and initial data on first use; a service
    // database is set up by its administrator with tavelro-dbsetup.
    if (config.backend == db::Backend::Sqlite) {
        try {
            db::ensureDatabase(config);
        } catch (const db::DbError &e) {
            platform::msg::framework(e.description());
            return false;
        }
    }
    m_connYonghu.Connect();
    if (!m_bConnected)
        return false;
    m_conn.Connect();
    return m_bConnected != 0;
}

int CTavelroApp::ExitInstance(int code)
{
    delete m_pMainWnd.data();
    m_conn.close();
    m_connYonghu.close();
    m_connChushi.close();
    return code;
}

void CTavelroApp::LoginOperator() {}
void CTavelroApp::UpgradeData() {}
void CTavelroApp::ProvisionAccount() {}
void CTavelroApp::CheckVersion() {}
void CTavelroApp::OnCheckUpgrade() {}
