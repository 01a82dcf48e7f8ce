#pragma once
// The renewal of a counted card: adds the uses of the type's first counted row for its price,
// may move the expiry, journals the operation under a renewal number, prints the receipt and
// queues the notice. Opened empty from the menu, prefilled for one posting by the member card
// dialog (m_opener CardDialog), or on a stored renewal (m_mode View) to reprint or void it.

#include "documents/numbers.h"
#include "members/engine/notices.h"
#include "members/windows/memberopform.h"

#include "foundation/ui/dialog.h"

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
    class MemberPanel;
}
}

class CHyxukaDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CHyxukaDlg(tavelro::Session &session, QWidget *parent = nullptr);
    ~CHyxukaDlg() override;

    // A new renewal, or a stored one shown to reprint or void it.
    enum class Mode { Post, View };
    Q_ENUM(Mode)
    // The menu, or the member card dialog for one posting.
    enum class Opener { Menu, CardDialog };
    Q_ENUM(Opener)

    // What openers set before running the dialog.
    Mode m_mode = Mode::Post;
    QString m_strBianhao; // the stored number in view mode
    Opener m_opener = Opener::Menu;
    qint64 m_hyid = 0; // the member; 0 until one is shown
    QString m_strKahao;
    QString m_strMing;
    QString m_strHylei;
    QString m_strDianhua;
    QString m_strJine; // the renewal amount
    QString m_strShu = QStringLiteral("0"); // the uses the renewal adds
    int m_nLeiDaoqi = 0; // the card type's validity switch
    QDateTime m_dtDaoqi = QDateTime::currentDateTime();

    // Checks the right 会员续卡 before anything is read, then shows the number (or the stored
    // renewal), the options and the prefilled member. False (ends as cancelled) when refused.
    bool OnInitDialog() override;
    // "续  卡": in view mode the pop-up 打印/作废; otherwise the renewal of the member shown.
    void OnOK();
    // "配置": the options of group xuka, read again afterwards.
    void OnOptions();
    void OnHelp();
    void LoadOptions();
    void UpdateControls();
    tavelro::members::MemberOpForm &form() { return *m_form; }

    // The options of group xuka.
    bool m_bDuanxin = false; // 续卡发送短信
    bool m_bXiugai = false; // 允许修改续卡金额
    bool m_bZuofei = false; // 允许作废
    bool m_bBuleiji = false; // 到期不累计
    QString m_strDian = QStringLiteral("本店"); // the store's name

    tavelro::members::MemberPanel *m_panel = nullptr; // holds the controls down to m_stcJifen
    QLineEdit *m_edtKahao = nullptr;
    QPushButton *m_btnFind = nullptr;
    QCheckBox *m_chkScan = nullptr;
    QLabel *m_stcBianhao = nullptr;
    QLabel *m_stcMing = nullptr;
    QLabel *m_stcLei = nullptr;
    QLabel *m_stcDianhua = nullptr;
    QLabel *m_stcDizhi = nullptr;
    QLabel *m_stcZhuangtai = nullptr;
    QLabel *m_stcShengyu = nullptr;
    QLabel *m_stcXiaofei = nullptr;
    QLabel *m_stcJifen = nullptr;
    CShortEdit *m_edtBeizhu = nullptr;
    CShuziEdit *m_edtJine = nullptr;
    QDateEdit *m_dtpDaoqi = nullptr;
    CIconButton *m_btnOk = nullptr;
    CIconButton *m_btnOptions = nullptr;
    CIconButton *m_btnHelp = nullptr;

protected:
    tavelro::Session &m_session;

private:
    void buildControls();
    // A member found by a lookup: its type's price and uses.
    void memberLoaded(const tavelro::members::MemberCard &member);
    void printStored(const tavelro::members::StoredOperation &op);
    void printReceipt(const QString &bianhao, const std::optional<QDateTime> &stored,
                      const QString &amount, const std::optional<QDate> &expiry);
    void resetForNext();

    std::unique_ptr<tavelro::members::MemberOpForm> m_form;
    tavelro::documents::DocumentNumber m_doc;
};
