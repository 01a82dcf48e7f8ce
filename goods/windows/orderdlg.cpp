/*
 * Runs the purchase and return order dialog. buildControls lays out the widgets and hands every
 * button, double click and edited cell to a handler, then OnInitDialog checks the right, takes the
 * order's number and fills the lists and the empty lines. Goods reach the lines through
 * appendGoods, whether they come from the list's ticks, a double click, the search field or the
 * picker. Each goods goes into LineGrid's first free row, and an edited figure cell comes back
 * through cellLeft to OnGridLeaveCell, which applies the line's rules and sums the totals. OK
 * always commits the open edit first, then posts a new order or voids a stored one.
 */
#include "orderdlg.h"
#include "goods/engine/registration.h"

#include "accounts/engine/stores.h"
#include "accounts/windows/rightchecks.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/iconbutton.h"
#include "foundation/ui/xuanzedlg.h"
#include "foundation/util/figures.h"
#include "goods/engine/topics.h"
#include "goods/windows/linegrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace tavelro;
using namespace tavelro::goods;
using namespace Qt::StringLiterals;

namespace {

// The colour of the title and the number at the top of the dialog.
const QColor Blue(0, 0, 255);

QFont heiti(int points)
{
    QFont f(u"黑体"_s);
    f.setPointSize(points);
    return f;
}

// A QLabel draws its text in the WindowText role, so only that role is changed.
void paintBlue(QLabel *label)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Blue);
    label->setPalette(p);
}

// Returns 0 when the combo has no current item. loadLists selects by findData, and a key that is
// not listed gives index -1, so the order then carries 0 for that field.
qint64 currentKey(const QComboBox *combo)
{
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toLongLong();
}

// Both the main Return key and the keypad Enter count, on press only, so the release of the key
// passes through.
bool isReturn(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// An empty tip leaves the button without a tool tip.
CIconButton *iconButton(const QString &text, int icon, const QString &tip, QWidget *parent)
{
    auto *button = new CIconButton(text, parent);
    button->SetIcon(icon);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    return button;
}

} // namespace

// The filter is installed on the whole application, so eventFilter sees a key before the focused
// widget or QDialog does. That is how Return is kept from pressing the default OK button.
COrderDlg::COrderDlg(Session &session, OrderKind kind, QWidget *parent)
    : ui::Dialog(parent)
    , m_strTitle(kind == OrderKind::Tuihuo ? u"退货单"_s : u"进货单"_s)
    , m_strLei(documentKind(kind).lei)
    , m_session(session)
    , m_kind(kind)
    , m_doc(documentKind(kind), QString())
{
    setWindowTitle(m_strTitle);
    buildControls();
    qApp->installEventFilter(this);
}

COrderDlg::~COrderDlg() = default;

CJinhuoDlg::CJinhuoDlg(Session &session, QWidget *parent)
    : COrderDlg(session, OrderKind::Jinhuo, parent)
{
}

CTuihuodanDlg::CTuihuodanDlg(Session &session, QWidget *parent)
    : COrderDlg(session, OrderKind::Tuihuo, parent)
{
}

void COrderDlg::buildControls()
{
    QFont dialogFont(u"宋体"_s);
    dialogFont.setPointSize(9);
    setFont(dialogFont);

    m_stcTitle = new QLabel(m_strTitle, this);
    m_stcTitle->setFont(heiti(18));
    paintBlue(m_stcTitle);
    m_stcBianhao = new QLabel(this);
    m_stcBianhao->setFont(heiti(14));
    paintBlue(m_stcBianhao);
    m_cboDian = new QComboBox(this);
    m_cboDian->setMinimumContentsLength(8);
    m_cboYuangong = new QComboBox(this);
    m_cboYuangong->setMinimumContentsLength(8);
    m_edtSearch = new QLineEdit(this);
    m_edtSearch->setFont(heiti(18));
    m_edtSearch->setToolTip(u"输入商品名或编号按回车继续..."_s);
    m_btnFind = new CIconButton(u"查询"_s, this);
    m_btnAddRow = iconButton(QString(), 174, u"添加"_s, this);
    m_btnDeleteRow = iconButton(QString(), 176, u"删除"_s, this);
    m_btnTotals = iconButton(QString(), 175, u"合计"_s, this);
    m_btnAddChecked = iconButton(QString(), 170, u"点此添加商品"_s, this);

    m_goods = new goods::GoodsList(u"双击添加商品"_s, this);
    // These are the GoodsList's own widgets, kept here so they can be laid out and disabled in
    // view mode.
    m_lstGoods = m_goods->list();
    m_chkSelectAll = m_goods->selectAll();
    m_goods->doubleClicked = [this](const QList<qint64> &spids) {
        ui::guarded(this, [&] { appendGoods(spids); });
    };

    // The seven headers follow the Column enum from ColNumber to ColJine. The id column has an
    // empty header and width 0, which keeps it hidden. Quantity follows the Quantity rule, while
    // price and amount follow Money.
    m_lines = new goods::LineGrid(
        { .headers = { u"序号"_s, QString(), u"商品名"_s, u"单位"_s, u"数量"_s,
                       m_strTitle == u"退货单"_s ? u"退货单价"_s : u"进货单价"_s, u"金额"_s },
          .widths = { ui::Grid::fromTwips(600), 0, ui::Grid::fromTwips(1600),
                      ui::Grid::fromTwips(600), ui::Grid::fromTwips(800), ui::Grid::fromTwips(800),
                      ui::Grid::fromTwips(800) },
          .centred = { ColNumber, ColUnit, ColShu, ColJia, ColJine },
          .figures = { { ColShu, figures::Quantity },
                       { ColJia, figures::Money },
                       { ColJine, figures::Money } } },
        this);
    m_grid = m_lines->grid();
    m_gridTotals = m_lines->totals();
    // Called after the editor ends on a figure cell of a line, so totals follow every accepted
    // figure.
    m_lines->cellLeft = [this](int row, int col) {
        ui::guarded(this, [&] { OnGridLeaveCell(row, col); });
    };

    m_edtBeizhu = new CLongEdit(this);
    m_btnOk = new CIconButton(u"确 定"_s, this);
    m_btnOk->setDefault(true);
    m_btnOk->SetFlat(false);
    m_btnOk->SetIcon(166);
    m_btnHelp = new CIconButton(u"帮助"_s, this);
    m_btnHelp->SetFlat(false);
    m_btnHelp->SetIcon(238);

    auto *head = new QHBoxLayout;
    head->addWidget(m_stcTitle);
    head->addStretch();
    head->addWidget(new QLabel(u"编号:"_s, this));
    head->addWidget(m_stcBianhao);

    auto *choices = new QGridLayout;
    choices->addWidget(new QLabel(u"门店:"_s, this), 0, 0);
    choices->addWidget(m_cboDian, 0, 1);
    choices->addWidget(new QLabel(u"经手:"_s, this), 1, 0);
    choices->addWidget(m_cboYuangong, 1, 1);
    auto *search = new QHBoxLayout;
    search->addWidget(m_edtSearch, 1);
    search->addWidget(m_btnFind);
    search->addSpacing(20);
    search->addWidget(m_btnAddRow);
    search->addWidget(m_btnDeleteRow);
    search->addWidget(m_btnTotals);
    choices->addLayout(search, 0, 2, 2, 1);
    choices->setColumnStretch(2, 1);

    auto *goodsSide = new QVBoxLayout;
    goodsSide->addWidget(m_lstGoods, 1);
    goodsSide->addWidget(m_chkSelectAll);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_btnAddChecked);
    middle->addStretch();
    auto *linesSide = new QVBoxLayout;
    linesSide->setSpacing(0);
    linesSide->addWidget(m_grid, 1);
    linesSide->addWidget(m_gridTotals);
    auto *body = new QHBoxLayout;
    body->addLayout(goodsSide, 1);
    body->addLayout(middle);
    body->addLayout(linesSide, 3);

    auto *remark = new QGroupBox(u"备注"_s, this);
    (new QVBoxLayout(remark))->addWidget(m_edtBeizhu);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(choices);
    layout->addLayout(body, 1);
    layout->addWidget(remark);
    layout->addLayout(buttons);
    resize(760, 560);

    // The keyboard's way through an order, as through a sale.
    m_lines->placeInTabOrder(m_edtSearch, m_edtBeizhu);
    // After the remark, Tab goes on to OK.
    setTabOrder(m_edtBeizhu, m_btnOk);

    connect(m_btnOk, &QPushButton::clicked, this, ui::guard(this, &COrderDlg::OnOK));
    connect(m_btnHelp, &QPushButton::clicked, this, &COrderDlg::OnHelp);
    connect(m_btnFind, &QPushButton::clicked, this, ui::guard(this, &COrderDlg::OnFind));
    connect(m_btnAddChecked, &QPushButton::clicked, this,
            ui::guard(this, &COrderDlg::OnAddChecked));
    connect(m_btnAddRow, &QPushButton::clicked, this, ui::guard(this, &COrderDlg::OnAddRow));
    connect(m_btnDeleteRow, &QPushButton::clicked, this, ui::guard(this, &COrderDlg::OnDeleteRow));
    connect(m_btnTotals, &QPushButton::clicked, this, ui::guard(this, &COrderDlg::OnTotals));
    // Double clicks reach OnGridDblClick, which reacts only on the name and unit columns.
    connect(m_grid, &ui::Grid::cellDoubleClicked, this,
            [this](int row, int col) { ui::guarded(this, [&] { OnGridDblClick(row, col); }); });
}

// The right is checked before anything is read; when it is refused, the dialog ends as Rejected.
// In view mode the number comes from the opener through m_strBianhao, while a new order takes its
// number from m_doc.open. The grid is built before setReadOnly, and in view mode every input is
// disabled and OK becomes the void button.
bool COrderDlg::OnInitDialog()
{
    if (!accounts::checkDialogRight(m_session, goods::RightOrders, this)) {
        done(QDialog::Rejected);
        return false;
    }
    if (isView()) {
        m_doc.show(m_strBianhao);
    } else {
        ui::guarded(this, [&] { m_doc.open(m_session.conn(), m_session.userid()); });
        m_strBianhao = m_doc.text();
    }
    m_stcBianhao->setText(m_doc.text());
    loadLists();
    SetupGrid();
    m_lines->setReadOnly(isView());
    if (isView()) {
        m_btnOk->setText(u"作 废"_s);
        for (QWidget *w : std::initializer_list<QWidget *> {
                 m_edtSearch, m_btnFind, m_btnAddRow, m_btnDeleteRow, m_btnAddChecked, m_lstGoods,
                 m_chkSelectAll, m_cboDian, m_cboYuangong })
            w->setEnabled(false);
        m_edtBeizhu->setReadOnly(true);
        ui::guarded(this, [&] { LoadOrder(); });
    }
    return true;
}

// In view mode the goods list is neither filled nor followed, since nothing can be added. The
// session's employee and store are selected by key among those read for the user.
bool COrderDlg::loadLists()
{
    return ui::guarded(this, [&] {
        if (!isView()) {
            fillGoodsList();
            m_goods->follow(m_session, { goods::topics::Goods }, [this] { fillGoodsList(); });
        }
        for (const OrderEmployee &e : orderEmployees(m_session.conn(), m_session.userid()))
            m_cboYuangong->addItem(e.ming, e.ygid);
        m_cboYuangong->setCurrentIndex(m_cboYuangong->findData(m_session.op().ygid));
        for (const accounts::Store &s : accounts::listStores(m_session.conn(), m_session.userid()))
            m_cboDian->addItem(s.fields.ming, s.did);
        m_cboDian->setCurrentIndex(m_cboDian->findData(m_session.storeId()));
    });
}

void COrderDlg::fillGoodsList()
{
    // The list holds the goods that stockGoods returns for this user.
    m_goods->load(stockGoods(m_session.conn(), m_session.userid()));
}

void COrderDlg::SetupGrid()
{
    // FirstLines empty numbered rows, with totals computed over them at once.
    m_lines->setup(FirstLines);
    UpdateTotals();
}

bool COrderDlg::hasGoods(int row) const
{
    return m_lines->hasGoods(row);
}

// A new line starts at quantity 1, so its amount is the price; for a price of 3.50 the amount is
// also 3.50.
void COrderDlg::writeGoods(int row, const OrderGoods &goods)
{
    m_grid->setText(row, ColSpid, QString::number(goods.spid));
    m_grid->setText(row, ColName, goods.ming);
    m_grid->setText(row, ColUnit, goods.danwei);
    m_grid->setText(row, ColShu, u"1"_s);
    m_grid->setText(row, ColJia, goods.jia);
    m_grid->setText(row, ColJine, goods.jia);
}

// Does nothing in view mode. A spid that orderGoods does not find is skipped. For example, with
// rows 0 to 2 filled, spids {7, 9} go to rows 3 and 4 and the cursor ends on row 4's quantity.
// When nothing was written, last stays -1 and the cursor is not moved, but the totals are still
// summed.
void COrderDlg::appendGoods(const QList<qint64> &spids)
{
    if (isView())
        return;
    int last = -1;
    for (qint64 spid : spids) {
        const std::optional<OrderGoods> goods
            = orderGoods(m_session.conn(), m_session.userid(), spid);
        if (!goods)
            continue;
        // A line the operator filled is never written over.
        last = m_lines->freeRow();
        writeGoods(last, *goods);
    }
    UpdateTotals();
    // The quantity of the line just added is where the keyboard goes next.
    if (last >= 0)
        m_lines->setCurrentCell(last, ColShu);
}

// Only the first m_nChosen ids of m_arrGoods are used. With intoRow of 0 or more, the first chosen
// goods is taken off the list and written over that row, whatever the row held; the rest, or all
// of them when intoRow is -1, go through appendGoods.
void COrderDlg::pickGoods(const QString &search, int intoRow)
{
    CXuanzeDlg dlg(m_session, this);
    dlg.m_strMode = u"选择商品"_s;
    dlg.m_strSubMode = u"jintui"_s;
    dlg.m_strSearch = search;
    dlg.m_arrFields = { u"选择类别查找"_s, u"商品名称"_s, u"类别"_s, u"商品编号"_s };
    dlg.m_nFields = int(dlg.m_arrFields.size());
    if (platform::runDialog(&dlg) != QDialog::Accepted)
        return;
    QList<qint64> spids;
    for (const QString &id : dlg.m_arrGoods.mid(0, dlg.m_nChosen))
        spids.append(id.toLongLong());
    if (intoRow >= 0 && !spids.isEmpty()) {
        // The line double-clicked takes the first goods chosen; any others are appended.
        if (const auto goods = orderGoods(m_session.conn(), m_session.userid(), spids.takeFirst())) {
            writeGoods(intoRow, *goods);
            m_lines->setCurrentCell(intoRow, ColShu);
        }
    }
    appendGoods(spids);
}

void COrderDlg::OnFind()
{
    // Does nothing in view mode.
    if (!isView())
        pickGoods(m_edtSearch->text(), -1);
}

// No match does nothing, one match is appended without the picker, and several open the picker on
// the same text.
void COrderDlg::FindGoods()
{
    const QList<qint64> found
        = findStockGoods(m_session.conn(), m_session.userid(), m_edtSearch->text());
    if (found.size() == 1)
        appendGoods(found);
    else if (found.size() > 1)
        pickGoods(m_edtSearch->text(), -1);
}

void COrderDlg::OnAddChecked()
{
    appendGoods(m_goods->ticked());
}

bool COrderDlg::commitCellEdit()
{
    return m_lines->commit();
}

// A committed figure already sums the totals through cellLeft; this second sum covers the case of
// no open edit. A refused figure has already been told, so the result is not needed.
void COrderDlg::OnTotals()
{
    commitCellEdit();
    UpdateTotals();
}

void COrderDlg::OnAddRow()
{
    m_lines->addRow();
}

void COrderDlg::OnDeleteRow()
{
    m_lines->deleteCurrent();
    // The totals are summed again because the deleted line's figures leave the sum.
    UpdateTotals();
}

void COrderDlg::OnGridDblClick(int row, int col)
{
    // Figure cells belong to the editor, so only the name and unit open the picker, and only in
    // new mode.
    if (!isView() && row >= 0 && (col == ColName || col == ColUnit))
        pickGoods(QString(), row);
}

void COrderDlg::OnGridLeaveCell(int row, int col)
{
    // Rows without goods and the columns left of quantity have no figures to check.
    if (!hasGoods(row) || col < ColShu)
        return;
    LineCells cells { m_grid->text(row, ColShu), m_grid->text(row, ColJia),
                      m_grid->text(row, ColJine) };
    // leaveCell may change any of the three figures, depending on which one was left, so all three
    // are copied in and all three written back.
    leaveCell(cells,
              col == ColShu       ? OrderCell::Shu
                  : col == ColJia ? OrderCell::Jia
                                  : OrderCell::Jine);
    m_grid->setText(row, ColShu, cells.shu);
    m_grid->setText(row, ColJia, cells.jia);
    m_grid->setText(row, ColJine, cells.jine);
    UpdateTotals();
}

void COrderDlg::UpdateTotals()
{
    // Every row is summed, lines without goods included. Only quantity and amount get a total; the
    // price column has none.
    Decimal shu;
    Decimal jine;
    ui::guarded(this, [&] {
        for (int row = 0; row < m_grid->rowCount(); ++row) {
            shu += shownFigure(m_grid->text(row, ColShu));
            jine += shownFigure(m_grid->text(row, ColJine));
        }
    });
    m_lines->setTotal(ColShu, shu.toPlainText());
    m_lines->setTotal(ColJine, jine.toPlainText());
}

// One OrderLine per grid row in row order, lines without goods included.
QList<OrderLine> COrderDlg::lines() const
{
    QList<OrderLine> lines;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        lines.append({ m_grid->text(row, ColNumber), m_grid->text(row, ColSpid).toLongLong(),
                       m_grid->text(row, ColName), m_grid->text(row, ColShu),
                       m_grid->text(row, ColJia), m_grid->text(row, ColJine) });
    }
    return lines;
}

void COrderDlg::OnOK()
{
    // Committing first makes a figure still being typed count. A refused figure stops both posting
    // and voiding.
    if (!commitCellEdit())
        return;
    if (isView())
        voidOrder();
    else
        postOrder();
}

void COrderDlg::postOrder()
{
    OrderRequest request;
    request.kind = m_kind;
    // A combo without a choice gives key 0.
    request.did = currentKey(m_cboDian);
    request.ygid = currentKey(m_cboYuangong);
    request.beizhu = m_edtBeizhu->text();
    request.lines = lines();
    const OrderResult result
        = goods::postOrder(m_session.conn(), m_session.userid(), m_doc, request);
    // On a refusal the dialog keeps everything the operator entered.
    if (result.refusal) {
        // The line checks are errors of the order; the rest ask for something missing.
        if (result.refusal->startsWith(u"错误:"_s))
            platform::messageBox({ u"报错信息"_s, *result.refusal, platform::Buttons::Ok,
                                   platform::Icon::Exclamation, this });
        else
            platform::msg::info(*result.refusal, this);
        return;
    }
    platform::msg::done(m_strTitle + u"成功入账!"_s, this);
    // Only after a successful post does the dialog move on to a new number.
    resetForNext();
}

// Takes the next number and empty lines and reads the goods list again. The store, the employee
// and the remark keep their values for the next order.
void COrderDlg::resetForNext()
{
    ui::guarded(this, [&] { m_doc.open(m_session.conn(), m_session.userid()); });
    m_strBianhao = m_doc.text();
    m_stcBianhao->setText(m_strBianhao);
    m_edtSearch->clear();
    SetupGrid();
    ui::guarded(this, [&] { fillGoodsList(); });
}

void COrderDlg::LoadOrder()
{
    const std::optional<StoredOrder> order
        = loadOrder(m_session.conn(), m_session.userid(), m_kind, m_strBianhao);
    // Without a stored order, OK is disabled, so there is nothing to void.
    if (!order) {
        m_btnOk->setEnabled(false);
        platform::msg::info(kNoOrderLines, this);
        return;
    }
    m_cboDian->setCurrentIndex(m_cboDian->findData(order->did));
    m_cboYuangong->setCurrentIndex(m_cboYuangong->findData(order->ygid));
    m_edtBeizhu->setText(order->beizhu);
    // The grid has at least FirstLines rows, and more when the order is longer. An order of 3
    // lines shows 12 rows with 9 empty, and one of 15 lines shows 15 rows.
    m_grid->setRowCount(qMax(int(FirstLines), int(order->lines.size())));
    // numberRows numbers every row, empty ones included.
    m_lines->numberRows();
    for (int row = 0; row < order->lines.size(); ++row) {
        const StoredLine &line = order->lines.at(row);
        m_grid->setText(row, ColSpid, QString::number(line.spid));
        m_grid->setText(row, ColName, line.ming);
        m_grid->setText(row, ColUnit, line.danwei);
        m_grid->setText(row, ColShu, line.shu.toPlainText());
        m_grid->setText(row, ColJia, line.jia.toPlainText());
        m_grid->setText(row, ColJine, line.jine.toPlainText());
    }
    UpdateTotals();
}

void COrderDlg::voidOrder()
{
    // Nothing changes unless the operator confirms.
    if (!platform::msg::ask(u"确定要作废该"_s + m_strTitle + u"吗?"_s, this))
        return;
    if (const std::optional<QString> refusal
        = goods::voidOrder(m_session.conn(), m_session.userid(), m_kind, m_strBianhao)) {
        platform::msg::info(*refusal, this);
        return;
    }
    platform::msg::done(u"单据作废成功!"_s, this);
    // Accepted tells the opener the order was voided; a refusal leaves the dialog open.
    accept();
}

void COrderDlg::OnHelp()
{
    // The page shown depends on the order's kind.
    platform::openHelpPage(5, m_kind == OrderKind::Tuihuo ? 215 : 214);
}

// The filter sees the events of every object in the application, so anything outside this dialog
// is passed on untouched. Return inside the dialog is always consumed, which means the default
// button never fires on it.
bool COrderDlg::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    if (isReturn(event)) {
        if (widget == m_edtSearch) {
            if (!isView())
                ui::guarded(this, [&] { FindGoods(); });
            // The search text is selected after a search, so the next typing replaces it.
            m_edtSearch->selectAll();
        } else {
            // LineGrid ends the open edit when the editor has the focus; in any other widget the
            // Return is swallowed.
            m_lines->returnPressed(widget);
        }
        return true;
    }
    // A left press on the search field selects all of its text and is consumed, so the click does
    // not drop the caret and undo the selection.
    if (event->type() == QEvent::MouseButtonPress && widget == m_edtSearch
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        m_edtSearch->setFocus(Qt::MouseFocusReason);
        m_edtSearch->selectAll();
        return true;
    }
    return false;
}
