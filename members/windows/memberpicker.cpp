/*
 * Opens the shared selection dialog in its member mode, searching from the given text over card
 * number, type, holder, phone and address. The row it accepts becomes a member key; a cancel, or a
 * picked id that is not a whole number, gives nothing.
 */
#include "memberpicker.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/xuanzedlg.h"

using namespace Qt::StringLiterals;

namespace tavelro::members {

std::optional<qint64> pickMember(Session &session, QWidget *parent, const QString &search)
{
    CXuanzeDlg dlg(session, parent);
    dlg.setWindowTitle(u"选择会员"_s);
    dlg.m_strMode = u"选择会员"_s;
    dlg.m_strSubMode = u"dlg"_s;
    dlg.m_strSearch = search;
    dlg.m_arrFields = { u"选择类别查找"_s, u"会员卡号"_s, u"会员类别"_s,
                        u"持卡人姓名"_s,   u"联系电话"_s, u"联系地址"_s };
    // The count is taken from the list itself, so a changed field list keeps the two in step.
    dlg.m_nFields = int(dlg.m_arrFields.size());
    if (platform::runDialog(&dlg) != QDialog::Accepted)
        return std::nullopt;
    bool ok = false;
    const qint64 hyid = dlg.m_strId.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return hyid;
}

} // namespace tavelro::members
