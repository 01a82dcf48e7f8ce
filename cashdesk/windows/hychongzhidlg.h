#pragma once
// "会员充值": puts money (on a counted stored-value card, uses) on a member's card. The operator
// finds the member by card number, picker or WeChat scan, enters the cash, and OK posts the
// recharge, offers the receipt and tells the notice's outcome; the dialog then waits for the next
// member under the next number. Opened
//   - empty, from the menu and the home page, for any number of recharges;
//   - with m_opener CardDialog and the new card's values, by the member card dialog, for exactly
//     one recharge, after which it closes and leaves the number counter as it was;
//   - with m_mode View and m_strBianhao, on a stored recharge to reprint or void it.

#include "documents/numbers.h"
#include "foundation/ui/dialog.h"
#include "members/engine/notices.h"

#include <QDateTime>
#include <QString>
#include <memory>

class CIconButton;
class CShortEdit;
class CShuziEdit;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
namespace members {
    class MemberOpForm;
    class MemberPanel;
    struct MemberCard;
    struct StoredOperation;
}
}

class CHychongzhiDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CHychongzhiDlg(tavelro::Session &session, QWidget *parent = nullptr);
    ~CHychongzhiDlg() override;

    // Checks the right, prepares the number (or loads the stored recharge) and the options.
    bool OnInitDialog() override;
    void OnOK();
    void OnFind();
    void OnOptions();
    void OnHelp();
    // Typing in the cash field puts the cash into the amount; both recompute the total.
    void OnChangeCash();
    void OnChangeAmount();

    void UpdateData(bool saveAndValidate = true);
    void LoadOptions();
    void UpdateControls();

    // A new recharge, or a stored one shown to reprint or void it.
    enum class Mode { Post, View };
    Q_ENUM(Mode)
    // The menu, or the member card dialog for one posting.
    enum class Opener { Menu, CardDialog };
    Q_ENUM(Opener)

    // What openers set before running the dialog.
    Mode m_mode = Mode::Post;
    Opener m_opener = Opener::Menu;
    QString m_strBianhao; // the number shown; in view mode the stored one
    qint64 m_hyid = 0; // the member; 0 until one is shown
    QString m_strKahao;
    QString m_strMing;
    QString m_strHylei;
    QString m_strDianhua;
    int m_nDaoqi = 0; // the card type's validity switch
    int m_nChongzhi = 0;
    int m_nJici = 0;
    QDateTime m_dtDaoqi; // now, at construction
    // 0 until a member's figures come, as the next recharge after a posting shows them.
    QString m_strXianjin = QStringLiteral("0"); // cash
    QString m_strJine = QStringLiteral("0"); // amount put on the card
    QString m_strZonge = QStringLiteral("0"); // the new total

    QString m_strLei; // "充值"
    QString m_strBeizhu;
    QString m_strDian = QStringLiteral("本店");
    bool m_bSaomiao = false;
    bool m_bSendSms = false;
    bool m_bEditJine = false;
    bool m_bAllowVoid = false;
    bool m_bNoCarry = false;

    tavelro::members::MemberPanel *m_panel = nullptr; // holds the controls down to m_stcJifen
    QLineEdit *m_edtKahao = nullptr;
    QPushButton *m_btnFind = nullptr;
    QCheckBox *m_chkSaomiao = nullptr;
    QLabel *m_stcBianhao = nullptr;
    QLabel *m_stcMing = nullptr;
    QLabel *m_stcHylei = nullptr;
    QLabel *m_stcDianhua = nullptr;
    QLabel *m_stcDizhi = nullptr;
    QLabel *m_stcZhuangtai = nullptr;
    QLabel *m_stcShengyu = nullptr;
    QLabel *m_stcXiaofei = nullptr;
    QLabel *m_stcJifen = nullptr;
    CShuziEdit *m_edtXianjin = nullptr;
    CShuziEdit *m_edtJine = nullptr;
    CShuziEdit *m_edtZonge = nullptr;
    QDateEdit *m_dtpDaoqi = nullptr;
    CShortEdit *m_edtBeizhu = nullptr;
    CIconButton *m_btnOk = nullptr;
    CIconButton *m_btnOptions = nullptr;
    CIconButton *m_btnHelp = nullptr;

    std::unique_ptr<tavelro::members::MemberOpForm> m_form;

protected:
    // A click into the amount or total field selects its text, as one into the cash field does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isView() const { return m_mode == Mode::View; }
    // A lookup found the member: the type's minimum goes into cash and amount.
    void OnMemberLoaded(const tavelro::members::MemberCard &member);
    // The total: the balance (none when an expired card drops it) plus the amount.
    void ComputeTotal();
    bool PostChongzhi();
    void PrintXiaopiao();
    void PrintStored(const tavelro::members::StoredOperation &op);
    void ResetForNext();

    tavelro::Session &m_session;
    tavelro::documents::DocumentNumber m_doc;
    tavelro::members::Notice m_notice; // of the last posting
    QString m_noticeError;
};
