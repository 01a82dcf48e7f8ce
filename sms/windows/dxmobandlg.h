#pragma once
// The template dialog. The opener sets m_strMode ("add", or "edit" with m_mbid) and, for the
// picker's 新增, m_strSubMode "dlg", and runs it. An add from the template list stays open for the
// next template; an edit and the picker's add end after one save, with OK. After a save from the
// list the dialog offers to send the template once as a test to a number the operator confirms.

#include "foundation/ui/dialog.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavelro {
class Session;
}

class CDxmobanDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    static inline const QString ModeAdd = QStringLiteral("add");
    static inline const QString ModeEdit = QStringLiteral("edit");
    static inline const QString SubModeDlg = QStringLiteral("dlg");

    explicit CDxmobanDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // The right, the account's content control, and in mode "edit" the stored template. False
    // when the dialog ended as cancelled instead.
    bool OnInitDialog() override;
    // The content changed by the operator: the counter.
    void OnChangeContent();
    // "设置题头".
    void OnSetTitle();
    // "查看敏感字".
    void OnViewMingan();
    // "保存".
    void OnOK();
    // The switch, the stock and the length before a test send; shows its refusal.
    bool CheckSmsQuota();
    // Asks for the number and queues the test text.
    void SendTestSms();

    void UpdateData(bool saveAndValidate = true);

    tavelro::Session &m_session;
    QString m_strMode = ModeAdd;
    QString m_strSubMode;
    qint64 m_mbid = 0;

    QLineEdit *m_edtMing = nullptr;
    QPlainTextEdit *m_edtNeirong = nullptr;
    QLabel *m_stcCount = nullptr;
    QCheckBox *m_chkTitle = nullptr;
    QPushButton *m_btnMingan = nullptr;
    QPushButton *m_btnSave = nullptr;

    QString m_strMing;
    QString m_strNeirong;
    QString m_strCount;
    bool m_bControlled = false; // the account's texts are checked for sensitive words
    bool m_bSystem = false; // the template edited is one of the system's
    QString m_strTestText; // what the test send queues, made by the quota check
};
