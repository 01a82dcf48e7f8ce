#pragma once
// The windows that show a stored document in view mode, by the kind a stock movement names
// ("进货", "退货", "消费"). Each document's window registers its own opener where it is written, so
// the movement view opens any of them without knowing them; a kind without an opener opens
// nothing.
//
//     goods::registerDocumentOpener(u"进货"_s, [](Session &s, QWidget *parent, const QString &no) {
//         CJinhuoDlg dlg(s, parent);
//         dlg.m_mode = COrderDlg::Mode::View;
//         dlg.m_strBianhao = no;
//         platform::runDialog(&dlg);
//     });

#include <QString>
#include <functional>

class QWidget;

namespace tavelro {
class Session;
}

namespace tavelro::goods {

// Shows the document with that number modally and returns when its window has closed.
using DocumentOpener
    = std::function<void(Session &session, QWidget *parent, const QString &bianhao)>;

// A kind registered again replaces its earlier opener.
void registerDocumentOpener(const QString &kind, DocumentOpener opener);
// The kind's opener; an empty function when none is registered.
DocumentOpener documentOpener(const QString &kind);

} // namespace tavelro::goods
