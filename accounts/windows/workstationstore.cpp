/*
 * Makes sure the session knows its workstation's store: when none is bound it runs the start-up
 * store dialog, then reads the binding again.
 */
#include "workstationstore.h"

#include "accounts/engine/stores.h"
#include "accounts/windows/shangdiandlg.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"

namespace tavelro::accounts {

bool settleWorkstationStore(Session &session)
{
    db::Connection &conn = session.conn();
    const qint64 userid = session.userid();
    if (!storeOfWorkstation(conn, userid, session.workstation())) {
        const bool anyStore = !listStores(conn, userid).isEmpty();
        CShangdianDlg store(session);
        store.m_opener = CShangdianDlg::Opener::Startup;
        // Select when the account already has stores, Add for its first one.
        store.m_mode = anyStore ? CShangdianDlg::Mode::Select : CShangdianDlg::Mode::Add;
        platform::runDialog(&store);
    }
    // Read again rather than taken from the dialog, so the session gets what the database holds
    // after it.
    const std::optional<Store> store = storeOfWorkstation(conn, userid, session.workstation());
    session.setStoreId(store ? store->did : 0);
    if (!store)
        platform::msg::info(QStringLiteral("未获得相应门店信息"));
    return store.has_value();
}

} // namespace tavelro::accounts
