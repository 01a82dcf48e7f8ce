#pragma once
// The employee dialog "员工信息". The employees list sets m_mode (Add, or Edit with m_ygid)
// and runs it. Adding stays open for one employee after another, until cancelled; the
// open employees lists show each one as it is saved. Editing closes with OK after a save.
// While editing, the button beside the phone binds the phone through WeChat or unbinds it.

#include "foundation/ui/dialog.h"
#include "accounts/engine/qrscan.h"
#include "accounts/engine/registration.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavelro::accounts {
struct EmployeeFields;
}

namespace tavelro {
class Session;
}

class CYuangongDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    static inline const QString ListTitle = QStringLiteral("员工信息");
    // The right an ordinary operator needs to change employees.
    static inline const QString &EmployeesRight = tavelro::accounts::RightEmployees;

    explicit CYuangongDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // Checks the right 员工用户信息 and loads the stores and, to edit, the employee. False when
    // the dialog ended as cancelled instead: right refused, or the employee is gone.
    bool OnInitDialog() override;
    // "保存".
    void OnOK();
    // The name changed: the pinyin code follows it.
    void OnChangeName();
    // The button beside the phone.
    void OnBangding();

    // Moves the texts between the members and the controls: from the controls when saving.
    void UpdateData(bool saveAndValidate = true);

    enum class Mode { Add, Edit };
    Q_ENUM(Mode)
    Mode m_mode = Mode::Add;
    qint64 m_ygid = 0;
    QString m_strOldTel; // the phone as loaded; the account's phone follows it
    bool m_bBound = false;

    QLineEdit *m_edtBianhao = nullptr;
    QLineEdit *m_edtMima = nullptr;
    QLabel *m_stcMimaHint = nullptr;
    QLineEdit *m_edtMing = nullptr;
    QLineEdit *m_edtPinyin = nullptr;
    QComboBox *m_cboDian = nullptr;
    QLineEdit *m_edtTel = nullptr;
    QPushButton *m_btnBangding = nullptr;
    QLineEdit *m_edtDizhi = nullptr;
    QRadioButton *m_rdoAdmin = nullptr;
    QRadioButton *m_rdoOrdinary = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;

    QString m_strBianhao;
    QString m_strMima;
    QString m_strMing;
    QString m_strPinyin;
    QString m_strDian;
    QString m_strTel;
    QString m_strDizhi;
    bool m_bAdmin = false;

private:
    tavelro::accounts::EmployeeFields fields() const;
    bool loadEmployee();
    void showBound(bool bound);
    bool AddYuangong();
    bool EditYuangong();
    // Shows why nothing was saved and puts the focus on the field to mend.
    void refused(const QString &refusal);
    // The QR dialog for the phone in the given mode; true once the phone confirmed the scan.
    bool scanConfirmed(tavelro::accounts::QrAction mode);
    void bind();
    void unbind();

    tavelro::Session &m_session;
};
