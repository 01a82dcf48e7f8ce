#pragma once
// "计时消费": a table, a room or a rental charged by the hour or by the day. Opened empty, the
// dialog starts timings: the member by card number, picker or scan, a timed goods item (a click
// in the list, its exact name or code and Return in the goods field, or the picker), the span and
// the price; OK stores the open timing, offers its ticket and waits for the next one under the
// next number. Opened on an open timing ("jiesuan") it settles it for the timing's own member,
// after the checkout confirmation on a stored-value card, and closes with OK. Opened on a settled
// timing ("view") its OK offers 打印 and 作废.
//
// The amount is the unit price times the whole hours (or days) of the span; an amount typed by
// hand sets the unit price to it divided by that count, to one decimal, and stays as typed until
// the price, the span or the goods change. Return never presses OK.

#include "cashdesk/engine/timing.h"
#include "documents/numbers.h"
#include "foundation/ui/dialog.h"

#include <QString>
#include <memory>
#include <optional>

class CIconButton;
class CLongEdit;
class CShuziEdit;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
namespace members {
    class MemberOpForm;
    class MemberPanel;
    struct MemberCard;
}
namespace ui {
    class Grid;
}
}

class CJishiDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    // The modes an opener sets in m_strMode.
    static inline const QString Settle = QStringLiteral("jiesuan");
    static inline const QString View = QStringLiteral("view");

    explicit CJishiDlg(tavelro::Session &session, QWidget *parent = nullptr);
    ~CJishiDlg() override;

    // Checks the right 计时消费 before anything is read, then shows the next number, the timed
    // goods and the employees, or the stored timing of m_strBianhao.
    bool OnInitDialog() override;
    void OnOK();
    void OnOptions();
    void OnHelp();
    // Return in the goods field: the one timed goods of that exact name or code, or the picker
    // when several have it.
    void FindGoods();
    // 查询 beside the goods field: the goods picker in its timed mode.
    void OnFindGoods();
    void OnGoodsClick(int row);
    // The count of the current unit from the pickers and the amount from the unit price.
    void ComputeAmount();
    // An amount typed by hand: the unit price from it.
    void OnChangeAmount();

    QString m_strMode; // empty, Settle or View; set by the opener
    QString m_strBianhao; // the number shown; set by the opener for Settle and View

    QString m_strLei; // "计时消费"
    QString m_strDian = QStringLiteral("本店");
    bool m_bFasong = false; // 结账发送短信
    bool m_bZuofei = false; // 允许作废
    bool m_bYanzheng = false; // 验证会员
    int m_nXiaoshi = 0; // the hour count last computed
    int m_nTianshu = 0; // the day count last computed

    tavelro::members::MemberPanel *m_panel = nullptr;
    QLineEdit *m_edtKahao = nullptr;
    QPushButton *m_btnFind = nullptr;
    QCheckBox *m_chkSaomiao = nullptr;
    QLabel *m_stcBianhao = nullptr;
    QLabel *m_stcMing = nullptr;
    QLabel *m_stcZhuangtai = nullptr;
    QComboBox *m_cboJingshou = nullptr;
    tavelro::ui::Grid *m_lstGoods = nullptr;
    QLineEdit *m_edtShangpin = nullptr;
    CIconButton *m_btnFindGoods = nullptr;
    QLabel *m_stcSpming = nullptr;
    QLabel *m_lblHourFrom = nullptr;
    QLabel *m_lblHourTo = nullptr;
    QDateTimeEdit *m_dtpFrom = nullptr; // unit 小时
    QDateTimeEdit *m_dtpTo = nullptr;
    QLabel *m_lblDayFrom = nullptr;
    QLabel *m_lblDayTo = nullptr;
    QDateEdit *m_dtpDayFrom = nullptr; // unit 天
    QDateEdit *m_dtpDayTo = nullptr;
    CShuziEdit *m_edtJia = nullptr;
    CShuziEdit *m_edtJine = nullptr;
    CLongEdit *m_edtBeizhu = nullptr;
    CIconButton *m_btnOk = nullptr;
    CIconButton *m_btnOptions = nullptr;
    CIconButton *m_btnHelp = nullptr;

    std::unique_ptr<tavelro::members::MemberOpForm> m_form;

private:
    bool isView() const { return m_strMode == View; }
    bool isSettle() const { return m_strMode == Settle; }
    void buildControls();
    void LoadOptions();
    void UpdateControls();
    void FillGoodsList();
    void OnMemberLoaded();
    void OnReturn(QWidget *widget);
    void pickGoods(const QString &search);
    void chooseGoods(const tavelro::cashdesk::TimedGoods &goods);
    void chooseGoodsById(qint64 spid);
    tavelro::cashdesk::TimingUnit unit() const;
    // The span of the pickers of the current unit.
    QDateTime spanStart() const;
    QDateTime spanEnd() const;
    int currentCount() const;
    void setSpan(const QDateTime &from, const QDateTime &to);
    bool LoadRecord();
    // The checks of OK that need no database, in their order; false when one refused (shown).
    bool checkInput();
    tavelro::cashdesk::TimingRequest request() const;
    void StartJishi();
    void SettleJishi();
    void PrintTicket(bool settlement, const QString &bianhao);
    void ResetForNext();

    tavelro::Session &m_session;
    tavelro::documents::DocumentNumber m_doc;
    std::optional<tavelro::cashdesk::TimedGoods> m_goods;
    std::optional<tavelro::cashdesk::StoredTiming> m_stored;
};
