#pragma once
// "积分兑换": a member's points exchanged for a gift. The operator finds the member by card number
// or picker, picks a gift from the account's list or types a new one, and enters the points; OK
// redeems them, tells the notice's outcome and clears the member for the next one, keeping the
// gift and the points, so a series of equal redemptions needs only the next card. OK never
// closes the dialog. Opened empty, from the menu and the home page.

#include "foundation/ui/dialog.h"

#include <QString>
#include <memory>

class CIconButton;
class CShortEdit;
class CShuziEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
namespace members {
    class MemberOpForm;
    struct MemberCard;
}
}

class CHyduihuanDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CHyduihuanDlg(tavelro::Session &session, QWidget *parent = nullptr);
    ~CHyduihuanDlg() override;

    // Checks the right, then reads the gift list, the store's name and the options.
    bool OnInitDialog() override;
    void OnOK();
    void OnFind();
    void OnChangeJifen();
    // Empties the account's gift list, after the operator agreed.
    void OnClearGifts();
    void OnOptions();
    void OnHelp();

    void UpdateData(bool saveAndValidate = true);
    void LoadOptions();
    // The account's gifts, read again after every change to the list.
    void FillGifts();

    QString m_strJifen1 = QStringLiteral("0"); // the member's points before
    QString m_strJifen2 = QStringLiteral("0"); // to redeem
    QString m_strJifen3 = QStringLiteral("0"); // left after
    QString m_strWupin;
    QString m_strBeizhu;
    QString m_strDian = QStringLiteral("本店");
    // 验证会员; whether a notice goes (兑换发送短信) the posting reads as it commits.
    bool m_bYanzheng = false;

    QLineEdit *m_edtKahao = nullptr;
    QPushButton *m_btnFind = nullptr;
    QLabel *m_stcMing = nullptr;
    QLabel *m_stcHylei = nullptr;
    QLabel *m_stcDianhua = nullptr;
    QLabel *m_stcDizhi = nullptr;
    QLabel *m_stcZhuangtai = nullptr;
    QLabel *m_stcShengyu = nullptr;
    QLabel *m_stcXiaofei = nullptr;
    QLabel *m_stcJifen = nullptr;
    QComboBox *m_cboWupin = nullptr;
    QPushButton *m_btnClear = nullptr;
    QLineEdit *m_edtJifen1 = nullptr;
    CShuziEdit *m_edtJifen2 = nullptr;
    QLineEdit *m_edtJifen3 = nullptr;
    CShortEdit *m_edtBeizhu = nullptr;
    CIconButton *m_btnOk = nullptr;
    CIconButton *m_btnOptions = nullptr;
    CIconButton *m_btnHelp = nullptr;

    std::unique_ptr<tavelro::members::MemberOpForm> m_form;

private:
    void OnMemberLoaded(const tavelro::members::MemberCard &member);
    // Points left: the points before less the points to redeem.
    void UpdateRemaining();
    void ResetForNext();

    tavelro::Session &m_session;
};
