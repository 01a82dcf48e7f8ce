#include "tavelroapp.h"

#include "foundation/db/dberror.h"
#include "foundation/db/setup.h"
#include "foundation/platform/messagebox.h"

#include <QMainWindow>

CTavelroApp theApp;

CTavelroApp::CTavelroApp() : m_bConnected(tavelro::db::sharedConnectedFlag()) {}

CTavelroApp::~CTavelroApp() = default;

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
    if (!m_bConnected)
        return false;

    m_mainWindow = new QMainWindow;
    m_mainWindow->setWindowTitle(QStringLiteral("tavelro"));
    m_mainWindow->showMaximized();
    return true;
}

int CTavelroApp::ExitInstance(int code)
{
    delete m_mainWindow;
    m_mainWindow = nullptr;
    m_conn.close();
    m_connYonghu.close();
    m_connChushi.close();
    return code;
}
