#pragma once
// "会员充值消费": the checkout's confirmation. It repeats who pays and what, with the discount and
// the balance the card will have after the sale, and 结账 confirms. When a stored-value balance
// would go below zero it asks to top the card up by the shortfall first; Yes confirms with that
// top-up agreed, which the sale's own posting then writes (the dialog writes nothing). A counted
// card shows uses, hides the discount and is never topped up with money.
//
//     CHyczxfDlg dlg(this);
//     dlg.setConfirmation(*confirmation);
//     dlg.m_strKahao = ...;                 // the member's fields as the caller shows them
//     if (platform::runDialog(&dlg) != QDialog::Accepted)
//         return;                           // post nothing
//     request.topUp = dlg.m_topUp;

#include "cashdesk/engine/sale.h"
#include "foundation/ui/dialog.h"

class CIconButton;
class QLabel;
class QLineEdit;

class CHyczxfDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CHyczxfDlg(QWidget *parent = nullptr);

    void setConfirmation(const tavelro::cashdesk::Confirmation &confirmation);
    bool OnInitDialog() override;
    // 结账: confirms, or asks for the top-up of a short balance first.
    void OnOK();

    QString m_strKahao;
    QString m_strHylei;
    QString m_strMing;
    QString m_strDianhua;
    // The shortfall the operator agreed to top up; 0 for none.
    tavelro::Decimal m_topUp;

    QLabel *m_stcKahao = nullptr;
    QLabel *m_stcHylei = nullptr;
    QLabel *m_stcMing = nullptr;
    QLabel *m_stcDianhua = nullptr;
    QLabel *m_stcShengyu = nullptr;
    QLineEdit *m_edtHeji = nullptr;
    QLabel *m_stcZhekou = nullptr;
    QLineEdit *m_edtZhekou = nullptr;
    QLineEdit *m_edtYingshou = nullptr;
    QLineEdit *m_edtYue = nullptr;
    CIconButton *m_btnOk = nullptr;
    CIconButton *m_btnCancel = nullptr;

private:
    tavelro::cashdesk::Confirmation m_confirmation;
};
