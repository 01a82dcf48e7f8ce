#pragma once
// The renewal of a counted card: adds the uses of the type's first counted row for its price,
// may move the expiry, journals the operation under a renewal number, prints the receipt and
// queues the notice. Opened empty from the menu, prefilled for one posting by the member card
// dialog (m_strFrom "dlg"), or on a stored renewal (m_strMode "view") to reprint or void it.

#include "foundation/ui/dialog.h"

#include <QDateTime>
#include <QString>

namespace tavelro {
class Session;
}

class CHyxukaDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CHyxukaDlg(tavelro::Session &session, QWidget *parent = nullptr);
    ~CHyxukaDlg() override;

    // What openers set before running the dialog.
    QString m_strMode; // empty, or "view"
    QString m_strBianhao; // the stored number in view mode
    QString m_strFrom; // "dlg" when another dialog opens it for one posting
    QString m_strHyid;
    QString m_strKahao;
    QString m_strMing;
    QString m_strHylei;
    QString m_strDianhua;
    QString m_strJine; // the renewal amount
    QString m_strShu = QStringLiteral("0"); // the uses the renewal adds
    int m_nLeiDaoqi = 0; // the card type's validity switch
    QDateTime m_dtDaoqi = QDateTime::currentDateTime();

protected:
    tavelro::Session &m_session;
};
