#pragma once
// "会员消费": the checkout. The operator finds the member by card number, picker or WeChat scan,
// puts goods and services on lines (from the list, ticked or double-clicked; by exact name or
// code in the goods field; from the goods picker), edits quantity, price, discount or amount in
// the grid, and OK posts the sale after the checkout confirmation: receipt, notice, then the
// dialog waits for the next member under the next number. New lines are priced with the card
// type's discount; a counted card takes only counted goods. A refusal or a database error shows
// its text and leaves every line as it was.
//
// Everything works from the keyboard: Return in the card field looks the member up, Return in the
// goods field adds the goods and makes the new line's quantity current, Tab reaches the grid,
// where typing opens the cell's editor and Return ends it; Return never presses OK.
//
// Opened empty from the menu and the home page, or with m_mode View and m_strBianhao on a stored
// sale to reprint or void it.

#include "documents/numbers.h"
#include "foundation/ui/dialog.h"
#include "foundation/util/decimal.h"
#include "members/engine/notices.h"

#include <QList>
#include <QString>
#include <memory>

class CIconButton;
class CShortEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
namespace cashdesk {
    struct SaleLine;
}
namespace goods {
    class GoodsList;
    class LineGrid;
}
namespace members {
    class MemberOpForm;
    class MemberPanel;
    struct MemberCard;
    struct StoredOperation;
}
namespace ui {
    class Grid;
}
}

class CHyxiaofeiDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    // The columns of the line grid; a line holds goods while its id cell is not empty.
    enum Column {
        ColNumber,
        ColSpid,
        ColName,
        ColUnit,
        ColShu,
        ColJia,
        ColZhekou,
        ColJine,
        ColumnCount
    };
    // The lines a new sale shows; adding past them grows the grid.
    static constexpr int FirstLines = 12;

    explicit CHyxiaofeiDlg(tavelro::Session &session, QWidget *parent = nullptr);
    ~CHyxiaofeiDlg() override;

    // Checks the right 会员消费 before anything is read, then shows the number, the goods and
    // the employees, or in view mode the stored sale.
    bool OnInitDialog() override;
    void OnOK();
    void OnOptions();
    void OnHelp();
    // Return in the goods field: the one goods of that exact name or code, or the picker when
    // several have it.
    void FindGoods();
    // 查询 beside the goods field: the goods picker.
    void OnFindGoods();
    // The ticked goods of the list, top to bottom; the ticks stay.
    void OnAddChecked();
    void OnAddRow();
    void OnDeleteRow();
    // 合计: commits the cell being edited.
    void OnTotals();
    // A double click on the name or unit of a row puts the picker's goods there.
    void OnGridDblClick(int row, int col);
    // The operator left an edited cell of a line: defaults, the amount, the totals.
    void OnGridLeaveCell(int row, int col);

    // The grid's lines as the operator left them (rows without goods included).
    QList<tavelro::cashdesk::SaleLine> lines() const;

    enum class Mode { Post, View };
    Q_ENUM(Mode)
    Mode m_mode = Mode::Post;
    QString m_strBianhao; // the number shown; in view mode the stored one, set by the opener

    QString m_strLei; // "消费"
    QString m_strDian = QStringLiteral("本店");
    tavelro::Decimal m_leiZhekou = tavelro::Decimal::fromInt(100); // new lines' discount
    bool m_bFasong = false; // 结账发送短信
    bool m_bZuofei = false; // 允许作废
    bool m_bYanzheng = false; // 验证会员

    tavelro::members::MemberPanel *m_panel = nullptr;
    QLineEdit *m_edtKahao = nullptr;
    QPushButton *m_btnFind = nullptr;
    QCheckBox *m_chkSaomiao = nullptr;
    QLabel *m_stcBianhao = nullptr;
    QLabel *m_stcMing = nullptr;
    QLabel *m_stcZhuangtai = nullptr;
    QLabel *m_stcShengyu = nullptr;
    QComboBox *m_cboJingshou = nullptr;
    tavelro::ui::Grid *m_lstGoods = nullptr;
    QCheckBox *m_chkQuanxuan = nullptr;
    CIconButton *m_btnAddChecked = nullptr;
    QLineEdit *m_edtShangpin = nullptr;
    CIconButton *m_btnFindGoods = nullptr;
    CIconButton *m_btnAddRow = nullptr;
    CIconButton *m_btnDeleteRow = nullptr;
    CIconButton *m_btnTotals = nullptr;
    tavelro::goods::GoodsList *m_goods = nullptr;
    tavelro::goods::LineGrid *m_lines = nullptr;
    tavelro::ui::Grid *m_grid = nullptr;
    tavelro::ui::Grid *m_gridTotals = nullptr;
    CShortEdit *m_edtBeizhu = nullptr;
    CIconButton *m_btnOk = nullptr;
    CIconButton *m_btnOptions = nullptr;
    CIconButton *m_btnHelp = nullptr;

    std::unique_ptr<tavelro::members::MemberOpForm> m_form;

private:
    bool isView() const { return m_mode == Mode::View; }
    void buildControls();
    void LoadOptions();
    void UpdateControls();
    void OnMemberLoaded(const tavelro::members::MemberCard &member);
    void OnReturn(QWidget *widget);
    // The goods list for the member shown: every goods, or a counted card's own.
    void FillGoodsList();
    void SetupGrid();
    // Puts the goods on lines, each in the first row without goods or, for `intoRow`, the first
    // into that row; a goods no card type counts stops it on a counted card.
    void addGoods(const QList<qint64> &spids, int intoRow = -1);
    void pickGoods(const QString &search, int intoRow);
    // False when a total lies beyond the money type (the totals then show nothing).
    bool UpdateTotals();
    // A line's refusal, under "报错信息".
    void showRowError(const QString &text);
    tavelro::cashdesk::SaleLine lineAt(int row) const;
    void LoadRecord();
    bool PostXiaofei();
    void PrintXiaopiao(const tavelro::members::StoredOperation *stored);
    void ResetForNext();

    tavelro::Session &m_session;
    tavelro::documents::DocumentNumber m_doc;
    // The sale just posted, for its receipt.
    struct Posted
    {
        QString bianhao;
        qint64 hyid = 0;
        QString ming;
        QString lei;
        bool counted = false;
        QString shu;
        QString jine;
    } m_posted;
    tavelro::members::Notice m_notice;
    QString m_noticeError;
    bool m_storedCounted = false; // view mode: the stored sale's card counts uses
    // What the goods list holds: every goods (0), a counted type's own (its lid), or nothing
    // read yet or since a change notice.
    static constexpr qint64 NoGoodsList = -1;
    qint64 m_goodsShown = NoGoodsList;
};
