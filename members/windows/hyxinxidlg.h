#pragma once
// The member card dialog "会员管理": issues a new card (m_mode Add) or edits one
// (m_mode Edit with m_hyid). A new card of a counted type goes straight into its first
// renewal, one of a stored-value type into its first recharge, each opened for that one posting;
// under 补录老会员 the figures are typed in instead and nothing follows.
//
// Opened from the member list, an add stays open for the next card; the lists refresh from the
// announcement of each saved card. Opened by the member picker's 新增 (m_opener Picker) it closes
// with OK after one card, and after an add m_hyid holds the new card's id. An edit closes with
// OK after its save.
//
// Keys: Enter presses a focused button or tick box and elsewhere moves to the next field, Down
// and Up move to the next and previous field (in the lists too), Escape does not close it.

#include "members/engine/membercards.h"
#include "members/engine/registration.h"

#include "foundation/ui/formdialog.h"

#include <QDate>

class CIconButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
}

class CHyxinxiDlg : public tavelro::ui::FormDialog
{
    Q_OBJECT
public:
    static inline const QString &MembersRight = tavelro::members::RightMembers;

    explicit CHyxinxiDlg(tavelro::Session &session, QWidget *parent = nullptr);
    ~CHyxinxiDlg() override;

    // The right 会员信息, the lists, the options, and in edit mode the card. False when it ended
    // as cancelled instead: right refused, or the card is gone.
    bool OnInitDialog() override;
    // "发卡" / "保存".
    void OnOK();
    // "设置": a new card type, then the type list again with that type chosen.
    void OnCardType();
    // "配置": the options of the group faka, then the mode they give.
    void OnOptions();
    void OnHelp();
    // "发送短信": the send dialog for the stored card, when the phone shown has 11 characters.
    void OnSendMessage();
    // The operator changed the name: the pinyin code follows it.
    void OnChangeName();
    // "农历" ticked: the picker shows the lunar date of its date; unticked, the birthday the
    // dialog opened with.
    void OnLunarCheck();
    // Another type chosen: the figures' labels and the expiry picker follow it.
    void OnSelchangeCategory();

    // Reads 补录老会员 and 允许修改会员卡期限.
    void LoadOptions();
    // The banner, the figures' labels and whether the figures and the expiry may be typed in.
    void UpdateMode();

    enum class Mode { Add, Edit };
    Q_ENUM(Mode)
    // The member list, or the picker for one card.
    enum class Opener { List, Picker };
    Q_ENUM(Opener)

    Mode m_mode = Mode::Add;
    Opener m_opener = Opener::List;
    qint64 m_hyid = 0; // the card to edit; after an add, the new card

    bool m_bBulu = false; // 补录老会员
    bool m_bXiugaiQixian = false; // 允许修改会员卡期限
    int m_nLeiDaoqi = 0; // the validity switch of the type last looked up
    bool m_bJournalled = false; // the edited card's figures came from postings
    QDate m_dtInitialBirthday;

    QLineEdit *m_edtKahao = nullptr;
    QComboBox *m_cboLei = nullptr;
    QPushButton *m_btnLei = nullptr;
    QLineEdit *m_edtMing = nullptr;
    QLineEdit *m_edtPinyin = nullptr;
    QLineEdit *m_edtDianhua = nullptr;
    QLineEdit *m_edtDizhi = nullptr;
    QDateEdit *m_dtpShengri = nullptr;
    QCheckBox *m_chkNongli = nullptr;
    QLineEdit *m_edtQq = nullptr;
    QLineEdit *m_edtZheng = nullptr;
    QPushButton *m_btnDuanxin = nullptr;
    QLineEdit *m_edtJifen = nullptr;
    QLabel *m_stcXiaofei = nullptr;
    QLineEdit *m_edtXiaofei = nullptr;
    QLabel *m_stcYufu = nullptr;
    QLineEdit *m_edtYufu = nullptr;
    QComboBox *m_cboYuangong = nullptr;
    QLineEdit *m_edtBeizhu = nullptr;
    QDateEdit *m_dtpDaoqi = nullptr;
    QCheckBox *m_chkZuofei = nullptr;
    QLabel *m_stcBanner = nullptr;
    CIconButton *m_btnOk = nullptr;
    CIconButton *m_btnPeizhi = nullptr;
    CIconButton *m_btnBangzhu = nullptr;

private:
    tavelro::members::MemberCardForm form() const;
    void showForm(const tavelro::members::MemberCardForm &form);
    bool LoadMember();
    bool AddMember();
    bool UpdateMember();
    // Hands the new card to the dialog of its first posting; its outcome leaves the card issued.
    void startFirstPosting(const tavelro::members::FirstPostingPlan &next);
    // Shows why nothing was saved and puts the focus on the field to mend.
    void refused(const tavelro::members::MemberCardResult &result);
    // The labels of the figures, and m_nLeiDaoqi, for the chosen type; false when none matches.
    bool showType(const std::optional<tavelro::members::CardType> &type);
    void fillTypes();
    void RefreshTypes();

    tavelro::Session &m_session;
};
