#pragma once
// The address-book entry dialog. The opener sets m_strMode and runs it:
//   "add"   adds contacts one after another until cancelled; with m_strSubMode "dlg" (the
//           picker's 新增) it ends after one add, with OK;
//   "edit"  changes the contact m_hmid and ends with OK;
//   "send"  asks the number of a template's test message, offering the account's test number,
//           and ends with OK and the number in m_strHao.

#include "foundation/ui/dialog.h"

#include <QString>

class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
}

class CTongxunluDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    static inline const QString ModeAdd = QStringLiteral("add");
    static inline const QString ModeEdit = QStringLiteral("edit");
    static inline const QString ModeSend = QStringLiteral("send");
    static inline const QString SubModeDlg = QStringLiteral("dlg");

    explicit CTongxunluDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // The right, then the contact to edit or the test number. False when the dialog ended as
    // cancelled instead.
    bool OnInitDialog() override;
    // "确定".
    void OnOK();

    void UpdateData(bool saveAndValidate = true);

    tavelro::Session &m_session;
    QString m_strMode = ModeAdd;
    QString m_strSubMode;
    qint64 m_hmid = 0;
    QString m_strMing;
    QString m_strHao;

    QLineEdit *m_edtMing = nullptr;
    QLineEdit *m_edtHao = nullptr;
    QPushButton *m_btnOk = nullptr;
};
