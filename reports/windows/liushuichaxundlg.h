#pragma once
// "查询条件" of the operation journal: a period (from 1 January of this year to today at first),
// a card number, a holder and an operation number (each found anywhere within the stored text),
// a store, a kind and an operator. The store lists open on the workstation's store and the
// operator on the one logged in, and neither list has an empty entry, so every query is one
// store's and one operator's; the kinds open with none chosen. After OK the journal reads
// m_query (what was asked, which its engine turns into conditions), the period's texts
// m_strStart and m_strEnd, the card number and the kind. Escape cancels; nothing changes then.

#include "reports/engine/journal.h"

#include "foundation/session/session.h"
#include "foundation/ui/dialog.h"

#include <QDateTime>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class CLiushuiChaxunDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CLiushuiChaxunDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // The stores, kinds and operators with their first choices, and the period.
    bool OnInitDialog() override;
    // "查询": the conditions from the fields; closes with OK.
    void OnOK();
    // The member picker beside the card number and beside the holder: the picked member's card
    // number, or name, goes into its field; the other fields keep what was typed.
    void OnFindKahao();
    void OnFindMing();

    tavelro::Session &m_session;

    tavelro::reports::JournalQuery m_query;
    QString m_strStart; // "yyyy-MM-dd 00:00:00"
    QString m_strEnd; // "yyyy-MM-dd 24:00:00": the last day to its end
    QString m_strKahao;
    QString m_strMing;
    QString m_strDian;
    QString m_strLei;
    QString m_strBianhao;
    QString m_strJingshou;
    qint64 m_did = 0; // the chosen store; 0: none
    qint64 m_ygid = 0; // the chosen operator; 0: none
    QDateTime m_dtFrom;
    QDateTime m_dtTo;

    QLineEdit *m_edtKahao = nullptr;
    QPushButton *m_btnFindKahao = nullptr;
    QLineEdit *m_edtMing = nullptr;
    QPushButton *m_btnFindMing = nullptr;
    QComboBox *m_cboDian = nullptr;
    QComboBox *m_cboLei = nullptr;
    QLineEdit *m_edtBianhao = nullptr;
    QComboBox *m_cboJingshou = nullptr;
    QDateEdit *m_dtpFrom = nullptr;
    QDateEdit *m_dtpTo = nullptr;
    QPushButton *m_btnOk = nullptr;

private:
    // The picker's member, or nothing when it was cancelled or the member is gone.
    void pickMember(QLineEdit *field, bool name);
};
