#include "pickeradd.h"
#include "shangdiandlg.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/xuanzedlg.h"

namespace tavelro::accounts {

void registerPickerAddHandlers()
{
    // The store dialog opened by a picker saves one store and closes; the picker then lists it.
    CXuanzeDlg::setAddHandler(QStringLiteral("选择门店"), [](QWidget *parent) {
        CShangdianDlg dlg(parent);
        dlg.m_strOpener = QStringLiteral("dlg");
        dlg.m_strMode = QStringLiteral("add");
        return platform::runDialog(&dlg) == QDialog::Accepted;
    });
}

} // namespace tavelro::accounts
