#pragma once
// The purchase order (CJinhuoDlg) and the return order (CTuihuodanDlg): one dialog, two kinds.
//
//     CJinhuoDlg dlg(session, parent);
//     dlg.m_mode = COrderDlg::Mode::View;   // the default, New: a new order
//     dlg.m_strBianhao = number;            // view mode: the stored order
//     platform::runDialog(&dlg);            // Accepted after a void, Rejected otherwise
//
// A new order: the operator appends goods kept in stock from the list (ticked, double-clicked or
// searched by exact name or code) or the goods picker, each to the first line without goods (the
// grid grows when none is free), types quantity, price and amount into the cells, and chooses the
// store and the employee (carried by their keys). OK posts the order in one transaction; a
// refusal leaves the dialog as it was, a posting resets it for the next order under the next
// number. A stored order is shown read-only, and OK ("作 废") voids it and ends the dialog.
// Return never closes the dialog; in the search field it searches.

#include "documents/numbers.h"
#include "goods/engine/orderlines.h"
#include "goods/engine/stockposting.h"

#include "foundation/ui/dialog.h"

#include <QList>
#include <QString>

class CIconButton;
class CLongEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tavelro {
class Session;
namespace ui {
    class Grid;
}
namespace goods {
    class GoodsList;
    class LineGrid;
}
}

class COrderDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    // The columns of the order grid; a line holds goods while its id cell is not empty.
    enum Column { ColNumber, ColSpid, ColName, ColUnit, ColShu, ColJia, ColJine, ColumnCount };
    // The lines a new order shows; appends and 添加 grow the grid beyond them.
    static constexpr int FirstLines = 12;

    ~COrderDlg() override;

    // A new order, or a stored one shown to void it.
    enum class Mode { New, View };
    Q_ENUM(Mode)

    // Set by the opener.
    Mode m_mode = Mode::New;
    QString m_strBianhao; // view mode: the stored order's number; otherwise the number shown

    const QString m_strTitle; // "进货单", "退货单"
    const QString m_strLei; // "进货", "退货"

    // Checks the right 商品进退货 before anything is read, then shows the number, the lists and
    // the empty lines, or in view mode the stored order. False (ends as cancelled) when refused.
    bool OnInitDialog() override;
    // New order: commits the cell being edited and posts. View mode: the void.
    void OnOK();
    void OnHelp();
    // The goods picker with the search text.
    void OnFind();
    // Return in the search field: the one goods kept in stock of that exact name or code, or the
    // picker when there are several.
    void FindGoods();
    // The ticked goods of the list, top to bottom; the ticks stay.
    void OnAddChecked();
    // 添加: an empty line at the end, made current.
    void OnAddRow();
    // 删除: the current goods line; the last line left is emptied instead.
    void OnDeleteRow();
    // 合计: commits the cell being edited.
    void OnTotals();
    // A double-click on the name or unit of a line puts the picker's goods there.
    void OnGridDblClick(int row, int col);
    // The operator left an edited cell of a goods line: the line's rules, then the totals.
    void OnGridLeaveCell(int row, int col);

    // The goods line's texts, line by line as the grid holds them (lines without goods included).
    QList<tavelro::goods::OrderLine> lines() const;

    QLabel *m_stcTitle = nullptr;
    QLabel *m_stcBianhao = nullptr;
    QComboBox *m_cboDian = nullptr;
    QComboBox *m_cboYuangong = nullptr;
    QLineEdit *m_edtSearch = nullptr;
    CIconButton *m_btnFind = nullptr;
    CIconButton *m_btnAddRow = nullptr;
    CIconButton *m_btnDeleteRow = nullptr;
    CIconButton *m_btnTotals = nullptr;
    tavelro::ui::Grid *m_lstGoods = nullptr;
    CIconButton *m_btnAddChecked = nullptr;
    tavelro::ui::Grid *m_grid = nullptr;
    tavelro::ui::Grid *m_gridTotals = nullptr;
    QCheckBox *m_chkSelectAll = nullptr;
    CLongEdit *m_edtBeizhu = nullptr;
    CIconButton *m_btnOk = nullptr;
    CIconButton *m_btnHelp = nullptr;

protected:
    COrderDlg(tavelro::Session &session, tavelro::goods::OrderKind kind, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isView() const { return m_mode == Mode::View; }
    void buildControls();
    bool loadLists();
    void fillGoodsList();
    // The empty lines of a new order, numbered.
    void SetupGrid();
    void appendGoods(const QList<qint64> &spids);
    void writeGoods(int row, const tavelro::goods::OrderGoods &goods);
    bool hasGoods(int row) const;
    void pickGoods(const QString &search, int intoRow);
    void UpdateTotals();
    bool commitCellEdit(); // false: the cell's figure was refused and told
    void LoadOrder();
    void postOrder();
    void voidOrder();
    void resetForNext();

    tavelro::Session &m_session;
    tavelro::goods::OrderKind m_kind;
    tavelro::documents::DocumentNumber m_doc;
    tavelro::goods::GoodsList *m_goods = nullptr;
    tavelro::goods::LineGrid *m_lines = nullptr;
};

class CJinhuoDlg : public COrderDlg
{
    Q_OBJECT
public:
    explicit CJinhuoDlg(tavelro::Session &session, QWidget *parent = nullptr);
};

class CTuihuodanDlg : public COrderDlg
{
    Q_OBJECT
public:
    explicit CTuihuodanDlg(tavelro::Session &session, QWidget *parent = nullptr);
};
