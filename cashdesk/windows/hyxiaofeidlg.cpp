/*
 * Runs the member sale dialog. A member panel and its MemberOpForm find the card, a goods list and
 * a LineGrid collect the lines, and OK posts them as one sale. The sale number comes from m_doc,
 * opened on init and again after each posting; in view mode the dialog instead shows a stored sale
 * read by number, with the goods side locked. OnMemberLoaded reads the card type's discount and
 * the goods list that fits the member, and UpdateControls enables the goods side only once a
 * member is loaded. OK validates the lines, may verify the member, then PostXiaofei may confirm
 * through CHyczxfDlg before postSale; m_posted keeps what the receipt prints.
 */
#include "hyxiaofeidlg.h"

#include "deskfields.h"
#include "hyczxfdlg.h"

#include "accounts/engine/options.h"
#include "accounts/engine/stores.h"
#include "accounts/windows/fuzhudlg.h"
#include "accounts/windows/rightchecks.h"
#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/registration.h"
#include "cashdesk/engine/sale.h"
#include "cashdesk/engine/salegoods.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/iconbutton.h"
#include "foundation/ui/xuanzedlg.h"
#include "goods/engine/orderlines.h"
#include "goods/engine/topics.h"
#include "goods/windows/linegrid.h"
#include "members/engine/cardtypes.h"
#include "members/engine/topics.h"
#include "members/windows/memberopform.h"
#include "members/windows/memberpanel.h"
#include "members/windows/receiptprinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// The options group for 结账发送短信, 允许作废 and 验证会员. LoadOptions reads it and 配置 edits it.
const QString Group = u"xiaofei"_s;

// An icon button; an empty tip leaves no tooltip set.
CIconButton *iconButton(const QString &text, int icon, const QString &tip, QWidget *parent)
{
    auto *button = new CIconButton(text, parent);
    button->SetIcon(icon);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    return button;
}

} // namespace

// buildControls runs first, because makeForm needs the panel, OK and remark that it creates. The
// form's callbacks are then pointed at this dialog.
CHyxiaofeiDlg::CHyxiaofeiDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_strLei(cashdesk::kinds::Sale.lei)
    , m_session(session)
    , m_doc(cashdesk::kinds::Sale, QString::number(session.op().ygid))
{
    setWindowTitle(u"会员消费"_s);
    buildControls();

    m_form = m_panel->makeForm(session, this, m_btnOk, m_edtBeizhu, nullptr, nullptr);
    m_form->memberLoaded = [this](const members::MemberCard &m) { OnMemberLoaded(m); };
    m_form->returnPressed = [this](QWidget *w) { OnReturn(w); };
    m_form->print = [this](const members::StoredOperation &op) { PrintXiaopiao(&op); };
    // Voiding a stored sale is allowed only while 允许作废 is on. The switch is read at call time, so
    // a change made in 配置 applies at once.
    m_form->allowVoid = [this] { return m_bZuofei; };
    // The void goes through voidSale, using the stored operation's number.
    m_form->voidOperation = [this](const members::StoredOperation &op) {
        return cashdesk::voidSale(m_session.conn(), m_session.userid(), op.bianhao);
    };
}

CHyxiaofeiDlg::~CHyxiaofeiDlg() = default;

void CHyxiaofeiDlg::buildControls()
{
    // The panel's widgets are taken below under the dialog's own names, and the card and number
    // get larger faces.
    m_panel = new members::MemberPanel(u"剩余金额(次):"_s, members::MemberPanel::Arrangement::Rows,
                                       this);
    m_edtKahao = m_panel->card;
    m_btnFind = m_panel->find;
    m_chkSaomiao = m_panel->scan;
    m_stcBianhao = m_panel->number;
    m_stcMing = m_panel->ming;
    m_stcZhuangtai = m_panel->status;
    m_stcShengyu = m_panel->remainder;
    using cashdesk::face;
    m_edtKahao->setFont(face(u"黑体"_s, 18));
    m_stcBianhao->setFont(face(u"宋体"_s, 14));

    m_cboJingshou = new QComboBox(this);
    // Wide enough for about eight characters of an employee's name.
    m_cboJingshou->setMinimumContentsLength(8);
    m_goods = new goods::GoodsList(u"双击添加消费"_s, this);
    // A double-click adds the chosen goods at once, each into the next free line.
    m_goods->doubleClicked = [this](const QList<qint64> &spids) {
        ui::guarded(this, [&] { addGoods(spids); });
    };
    m_lstGoods = m_goods->list();
    m_chkQuanxuan = m_goods->selectAll();
    // The button between the list and the grid adds every ticked goods item.
    m_btnAddChecked = iconButton(QString(), 170, u"点此添加消费"_s, this);
    m_edtShangpin = new QLineEdit(this);
    m_edtShangpin->setFont(face(u"黑体"_s, 18));
    m_edtShangpin->setToolTip(u"输入商品名或编号按回车继续..."_s);
    // Clicked, the goods field selects its text, so the next code typed replaces the last.
    m_edtShangpin->installEventFilter(new cashdesk::SelectOnClick(this));
    QPalette alert = m_edtShangpin->palette();
    alert.setColor(QPalette::Text, members::MemberOpForm::AlertColor);
    m_edtShangpin->setPalette(alert);
    m_btnFindGoods = new CIconButton(u"查询"_s, this);
    m_btnAddRow = iconButton(QString(), 174, u"添加"_s, this);
    m_btnDeleteRow = iconButton(QString(), 176, u"删除"_s, this);
    m_btnTotals = iconButton(QString(), 175, u"合计"_s, this);

    using goods::LineGrid;
    // Column 1 holds the goods' id at width 0, so it is hidden but still read back by lineAt.
    // Quantity and discount are quantity figures; price and amount are money.
    m_lines = new LineGrid(
        { .headers = { u"序号"_s, QString(), u"商品(服务)名"_s, u"单位"_s, u"数量"_s, u"单价"_s,
                       u"折扣"_s, u"金额"_s },
          .widths = { ui::Grid::fromTwips(600), 0, ui::Grid::fromTwips(1600),
                      ui::Grid::fromTwips(600), ui::Grid::fromTwips(700), ui::Grid::fromTwips(700),
                      ui::Grid::fromTwips(700), ui::Grid::fromTwips(700) },
          .centred = { ColNumber, ColUnit, ColShu, ColJia, ColZhekou, ColJine },
          .figures = { { ColShu, figures::Quantity },
                       { ColJia, figures::Money },
                       { ColZhekou, figures::Quantity },
                       { ColJine, figures::Money } } },
        this);
    m_grid = m_lines->grid();
    m_gridTotals = m_lines->totals();
    // Leaving a cell fills in defaults and may recompute the line's amount and the totals.
    m_lines->cellLeft = [this](int row, int col) {
        ui::guarded(this, [&] { OnGridLeaveCell(row, col); });
    };

    m_edtBeizhu = new CShortEdit(this);
    m_btnOk = new CIconButton(u"确  定"_s, this);
    m_btnOptions = new CIconButton(u"配置"_s, this);
    m_btnHelp = new CIconButton(u"帮助"_s, this);
    const std::pair<CIconButton *, int> icons[]
        = { { m_btnOk, 166 }, { m_btnOptions, 167 }, { m_btnHelp, 238 } };
    for (const auto &[button, icon] : icons) {
        button->SetIcon(icon);
        button->SetFlat(false);
    }
    // Return never presses OK: the card and goods fields' Return looks up.
    m_btnOk->setAutoDefault(false);

    auto *jingshou = new QHBoxLayout;
    jingshou->addWidget(new QLabel(u"经手:"_s, this));
    jingshou->addWidget(m_cboJingshou);
    jingshou->addStretch();
    auto *search = new QHBoxLayout;
    search->addWidget(m_edtShangpin, 1);
    search->addWidget(m_btnFindGoods);
    search->addSpacing(20);
    search->addWidget(m_btnAddRow);
    search->addWidget(m_btnDeleteRow);
    search->addWidget(m_btnTotals);

    auto *goodsSide = new QVBoxLayout;
    goodsSide->addWidget(m_lstGoods, 1);
    goodsSide->addWidget(m_chkQuanxuan);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_btnAddChecked);
    middle->addStretch();
    auto *linesSide = new QVBoxLayout;
    linesSide->addLayout(search);
    auto *grids = new QVBoxLayout;
    grids->setSpacing(0);
    grids->addWidget(m_grid, 1);
    grids->addWidget(m_gridTotals);
    linesSide->addLayout(grids, 1);
    auto *body = new QHBoxLayout;
    body->addLayout(goodsSide, 1);
    body->addLayout(middle);
    body->addLayout(linesSide, 4);

    auto *remark = new QGroupBox(u"备注"_s, this);
    (new QVBoxLayout(remark))->addWidget(m_edtBeizhu);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnOptions);
    buttons->addWidget(m_btnHelp);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    layout->addLayout(jingshou);
    layout->addLayout(body, 1);
    layout->addWidget(remark);
    layout->addLayout(buttons);
    resize(860, 640);

    // The keyboard's way through a sale.
    setTabOrder(m_edtKahao, m_edtShangpin);
    // The grid's cells sit between the goods field and the remark in the Tab order.
    m_lines->placeInTabOrder(m_edtShangpin, m_edtBeizhu);
    setTabOrder(m_edtBeizhu, m_btnOk);

    connect(m_btnOk, &QPushButton::clicked, this, &CHyxiaofeiDlg::OnOK);
    connect(m_btnFind, &QPushButton::clicked, this, [this] { m_form->pick(); });
    connect(m_btnOptions, &QPushButton::clicked, this, &CHyxiaofeiDlg::OnOptions);
    connect(m_btnHelp, &QPushButton::clicked, this, &CHyxiaofeiDlg::OnHelp);
    // Both handlers read the database, so they run through ui::guard like the other reads.
    connect(m_btnFindGoods, &QPushButton::clicked, this,
            ui::guard(this, &CHyxiaofeiDlg::OnFindGoods));
    connect(m_btnAddChecked, &QPushButton::clicked, this,
            ui::guard(this, &CHyxiaofeiDlg::OnAddChecked));
    connect(m_btnAddRow, &QPushButton::clicked, this, &CHyxiaofeiDlg::OnAddRow);
    connect(m_btnDeleteRow, &QPushButton::clicked, this, &CHyxiaofeiDlg::OnDeleteRow);
    connect(m_btnTotals, &QPushButton::clicked, this, &CHyxiaofeiDlg::OnTotals);
    connect(m_grid, &ui::Grid::cellDoubleClicked, this, [this](int row, int col) {
        ui::guarded(this, [&] { OnGridDblClick(row, col); });
    });
}

bool CHyxiaofeiDlg::OnInitDialog()
{
    // Without the consumption right the dialog closes as rejected.
    if (!accounts::checkDialogRight(m_session, cashdesk::RightConsumption, this)) {
        done(QDialog::Rejected);
        return false;
    }
    db::Connection &conn = m_session.conn();
    const qint64 userid = m_session.userid();
    // A view shows the number already in m_strBianhao; a new sale opens the next number in m_doc
    // and takes its text.
    if (isView()) {
        m_doc.show(m_strBianhao);
    } else {
        ui::guarded(this, [&] { m_doc.open(conn, userid); });
        m_strBianhao = m_doc.text();
    }
    m_stcBianhao->setText(m_doc.text());
    ui::guarded(this, [&] {
        for (const goods::OrderEmployee &e : goods::orderEmployees(conn, userid))
            m_cboJingshou->addItem(e.ming, e.ygid);
        // The operator is preselected as 经手. findData gives -1 when they are not listed, which
        // leaves no selection.
        m_cboJingshou->setCurrentIndex(m_cboJingshou->findData(m_session.op().ygid));
    });
    SetupGrid();
    // A view loads the stored lines and never lists goods. A new sale reads the goods list and
    // follows later changes to it.
    if (isView()) {
        LoadRecord();
    } else {
        ui::guarded(this, [&] { FillGoodsList(); });
        // Goods saved anywhere in the program (the picker's 新增 among them), and a change of
        // what card types count, show at once; the ticks stay on the goods still listed.
        m_goods->follow(m_session, { goods::topics::Goods, members::topics::CardTypes }, [this] {
            // Resetting m_goodsShown makes FillGoodsList read again instead of only rewinding the
            // list it keeps.
            m_goodsShown = NoGoodsList;
            FillGoodsList();
        });
    }
    LoadOptions();
    UpdateControls();
    ui::guarded(this, [&] {
        if (const auto store = accounts::findStore(conn, userid, m_session.storeId()))
            m_strDian = store->fields.ming;
    });
    m_edtKahao->setFocus();
    return true;
}

void CHyxiaofeiDlg::LoadOptions()
{
    ui::guarded(this, [&] {
        db::Connection &conn = m_session.conn();
        const qint64 userid = m_session.userid();
        // All three reads share one guarded call, so a failure partway leaves the later switches
        // as they were.
        m_bFasong = accounts::optionOn(conn, userid, Group, u"结账发送短信"_s);
        m_bZuofei = accounts::optionOn(conn, userid, Group, u"允许作废"_s);
        m_bYanzheng = accounts::optionOn(conn, userid, Group, u"验证会员"_s);
    });
}

void CHyxiaofeiDlg::UpdateControls()
{
    // The goods side works only in a new sale with a member loaded.
    const bool goodsOn = !isView() && m_form->member().has_value();
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_btnFindGoods, m_btnAddChecked, m_btnAddRow, m_btnDeleteRow, m_btnTotals,
             m_cboJingshou, m_edtShangpin, m_chkQuanxuan, m_lstGoods })
        w->setEnabled(goodsOn);
    m_grid->setEnabled(goodsOn || isView()); // view mode: read-only, but every line can be seen
    // The lines are editable exactly when goods can be added.
    m_lines->setReadOnly(!goodsOn);
    // In view mode the find and scan controls and the remark are locked as well; nothing here
    // enables them again.
    if (isView()) {
        m_btnFind->setEnabled(false);
        m_chkSaomiao->setEnabled(false);
        m_edtBeizhu->setReadOnly(true);
    }
}

void CHyxiaofeiDlg::OnOptions()
{
    CFuzhuDlg dlg(m_session, this);
    dlg.m_strLei = Group;
    platform::runDialog(&dlg);
    LoadOptions();
    UpdateControls();
}

void CHyxiaofeiDlg::OnHelp()
{
    platform::openHelpPage(5, 12);
}

void CHyxiaofeiDlg::OnMemberLoaded(const members::MemberCard &member)
{
    if (isView())
        return; // the stored sale is shown instead
    // A type without the discount switch prices at 100; a failed read keeps the last discount.
    ui::guarded(this, [&] {
        // The type's discount becomes m_leiZhekou, used for every line added afterwards.
        m_leiZhekou = cashdesk::typeDiscount(m_session.conn(), m_session.userid(), member.lid);
    });
    // A counted card lists only the goods its type counts, so the list may change with the member.
    ui::guarded(this, [&] { FillGoodsList(); });
    UpdateControls();
}

void CHyxiaofeiDlg::OnReturn(QWidget *widget)
{
    // Return in the goods field searches by its text, but only in a new sale with the field
    // enabled. Return in any other field goes to the grid.
    if (widget == m_edtShangpin) {
        if (!isView() && m_edtShangpin->isEnabled())
            ui::guarded(this, [&] { FindGoods(); });
        // The text is selected so the next code typed replaces it.
        m_edtShangpin->selectAll();
    } else {
        m_lines->returnPressed(widget);
    }
}

void CHyxiaofeiDlg::FillGoodsList()
{
    const auto &member = m_form->member();
    // Chooses the list to show: the card type's id for a counted card, and 0 for the full sale
    // list. m_goodsShown holds the list now loaded, or NoGoodsList for none.
    const qint64 counted = member && member->jici ? member->lid : 0;
    // The list is read once and kept while it stays the same list, so a customer costs no read
    // of the goods, however many the shop has; the change notices say when it no longer is.
    if (counted == m_goodsShown) {
        // Same list as loaded, so it is only rewound and no database read is made.
        m_goods->rewind();
        return;
    }
    m_goodsShown = NoGoodsList; // until the read succeeds
    db::Connection &conn = m_session.conn();
    if (counted)
        m_goods->load(cashdesk::countedGoods(conn, m_session.userid(), counted));
    else
        m_goods->load(conn, cashdesk::saleGoodsSelect(m_session.userid()),
                      cashdesk::saleGoodsKey());
    // If load throws, this line is skipped and m_goodsShown stays NoGoodsList, so the next call
    // reads again.
    m_goodsShown = counted;
}

void CHyxiaofeiDlg::SetupGrid()
{
    // Sets the grid up with FirstLines lines, then recomputes the totals for it.
    m_lines->setup(FirstLines);
    UpdateTotals();
}

void CHyxiaofeiDlg::addGoods(const QList<qint64> &spids, int intoRow)
{
    const auto &member = m_form->member();
    // Nothing is added in a view or before a member is loaded.
    if (isView() || !member)
        return;
    db::Connection &conn = m_session.conn();
    const qint64 userid = m_session.userid();
    int last = -1;
    // Goods that are no longer found are skipped silently. The first item a counted card cannot
    // count stops the loop: items added before it stay, and those after it are dropped.
    for (qint64 spid : spids) {
        const std::optional<goods::OrderGoods> found = goods::orderGoods(conn, userid, spid);
        if (!found)
            continue;
        if (member->jici && !members::anyTypeCountsGoods(conn, userid, spid)) {
            platform::msg::info(found->ming + cashdesk::kSaleNotCountedGoods, this);
            break;
        }
        // A line the operator filled is never written over, but for the one double-clicked.
        const int row = intoRow >= 0 ? intoRow : m_lines->freeRow();
        // Only the first item goes into the double-clicked row; the rest take free rows.
        intoRow = -1;
        // Each new line starts at quantity 1 with the card type's discount, and its amount comes
        // from lineAmount on those figures and the price.
        const Decimal price = shownFigure(found->jia);
        m_grid->setText(row, ColSpid, QString::number(found->spid));
        m_grid->setText(row, ColName, found->ming);
        m_grid->setText(row, ColUnit, found->danwei);
        m_grid->setText(row, ColShu, u"1"_s);
        m_grid->setText(row, ColJia, found->jia);
        m_grid->setText(row, ColZhekou, m_leiZhekou.toPlainText());
        m_grid->setText(row, ColJine,
                        cashdesk::lineAmount(m_leiZhekou, price, Decimal::fromInt(1))
                            .toPlainText());
        last = row;
    }
    UpdateTotals();
    // The quantity of the line just added is where the keyboard goes next.
    if (last >= 0)
        m_lines->setCurrentCell(last, ColShu);
}

void CHyxiaofeiDlg::pickGoods(const QString &search, int intoRow)
{
    const auto &member = m_form->member();
    CXuanzeDlg dlg(m_session, this);
    dlg.m_strMode = u"选择商品"_s;
    dlg.m_strSearch = search;
    // A search text narrows the picker to goods matching it ("sp"). With no text, a counted card
    // narrows it to goods its type counts ("jici" with the type's id).
    if (!search.isEmpty()) {
        dlg.m_strSubMode = u"sp"_s;
    } else if (member && member->jici) {
        dlg.m_strSubMode = u"jici"_s;
        dlg.m_strLid = QString::number(member->lid);
    }
    dlg.m_arrFields = { u"选择类别查找"_s, u"商品服务名称"_s, u"类别"_s, u"商品服务编号"_s };
    // m_nFields follows the array's length.
    dlg.m_nFields = int(dlg.m_arrFields.size());
    if (platform::runDialog(&dlg) != QDialog::Accepted)
        return;
    QList<qint64> spids;
    // Only the first m_nChosen ids are taken.
    for (const QString &id : dlg.m_arrGoods.mid(0, dlg.m_nChosen))
        spids.append(id.toLongLong());
    addGoods(spids, intoRow);
}

void CHyxiaofeiDlg::FindGoods()
{
    const QString text = m_edtShangpin->text();
    const QList<qint64> found = goods::findGoods(m_session.conn(), m_session.userid(), text);
    // One match is added at once, several open the picker on the text, and none does nothing.
    if (found.size() == 1)
        addGoods(found);
    else if (found.size() > 1)
        pickGoods(text, -1);
}

void CHyxiaofeiDlg::OnFindGoods()
{
    if (!isView())
        pickGoods(QString(), -1);
}

void CHyxiaofeiDlg::OnAddChecked()
{
    addGoods(m_goods->ticked());
}

void CHyxiaofeiDlg::OnAddRow()
{
    if (!isView())
        m_lines->addRow();
}

void CHyxiaofeiDlg::OnDeleteRow()
{
    if (isView())
        return;
    m_lines->deleteCurrent();
    UpdateTotals();
}

void CHyxiaofeiDlg::OnTotals()
{
    m_lines->commit();
    UpdateTotals();
}

void CHyxiaofeiDlg::OnGridDblClick(int row, int col)
{
    // Double-clicking a name or unit cell replaces that row's goods through the picker.
    if (!isView() && row >= 0 && (col == ColName || col == ColUnit))
        pickGoods(QString(), row);
}

void CHyxiaofeiDlg::OnGridLeaveCell(int row, int col)
{
    // Rows without goods keep their empty cells.
    if (!m_lines->hasGoods(row))
        return;
    // Empty cells of a goods row get defaults: quantity 1, price 0, discount 100, amount 0.
    const std::pair<int, QString> defaults[]
        = { { ColShu, u"1"_s }, { ColJia, u"0"_s }, { ColZhekou, u"100"_s }, { ColJine, u"0"_s } };
    for (const auto &[c, text] : defaults)
        if (m_grid->text(row, c).isEmpty())
            m_grid->setText(row, c, text);
    // Only quantity, price and discount recompute the amount: one typed by hand stays.
    bool inRange = true;
    if (col == ColShu || col == ColJia || col == ColZhekou) {
        try {
            m_grid->setText(row, ColJine,
                            cashdesk::lineAmount(shownFigure(m_grid->text(row, ColZhekou)),
                                                 shownFigure(m_grid->text(row, ColJia)),
                                                 shownFigure(m_grid->text(row, ColShu)))
                                .toPlainText());
        } catch (const DecimalOverflow &) {
            // On overflow the amount cell keeps its previous text.
            inRange = false;
        }
    }
    // The totals always recompute; an overflow in either the line or the totals marks the row out
    // of range.
    inRange = UpdateTotals() && inRange;
    // A line beyond the money type is named by its row now, as OK would name it.
    if (!inRange)
        showRowError(cashdesk::saleLinesFault({ lineAt(row) })
                         .value_or(DecimalOverflow().description()));
}

bool CHyxiaofeiDlg::UpdateTotals()
{
    try {
        // A total beyond the range throws before either total is set, so the catch blanks both.
        const cashdesk::SaleTotals totals = cashdesk::saleTotals(lines());
        m_lines->setTotal(ColShu, totals.shu.toPlainText());
        m_lines->setTotal(ColJine, totals.jine.toPlainText());
        return true;
    } catch (const DecimalOverflow &) {
        // No total to show: the line beyond the range is refused by its row.
        m_lines->setTotal(ColShu, QString());
        m_lines->setTotal(ColJine, QString());
        return false;
    }
}

void CHyxiaofeiDlg::showRowError(const QString &text)
{
    platform::messageBox(
        { u"报错信息"_s, text, platform::Buttons::Ok, platform::Icon::Exclamation, this });
}

// Reads one grid row as text, converting only the id; an empty id cell reads as 0, which marks a
// line without goods.
cashdesk::SaleLine CHyxiaofeiDlg::lineAt(int row) const
{
    return { m_grid->text(row, ColNumber), m_grid->text(row, ColSpid).toLongLong(),
             m_grid->text(row, ColName),   m_grid->text(row, ColShu),
             m_grid->text(row, ColJia),    m_grid->text(row, ColZhekou),
             m_grid->text(row, ColJine) };
}

QList<cashdesk::SaleLine> CHyxiaofeiDlg::lines() const
{
    QList<cashdesk::SaleLine> lines;
    // Every row is read, empty ones included; OK and the totals rely on spid 0 to tell those
    // apart.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        lines.append(lineAt(row));
    return lines;
}

void CHyxiaofeiDlg::LoadRecord()
{
    // The form loads the stored operation into the panel first; if that fails, nothing else is
    // read.
    if (!m_form->loadView(m_strBianhao))
        return;
    std::optional<cashdesk::StoredSale> sale;
    if (!ui::guarded(this, [&] {
            sale = cashdesk::loadSale(m_session.conn(), m_session.userid(), m_strBianhao);
        }))
        return;
    if (!sale)
        return;
    // Kept for reprints, which mark the receipt as counted or not.
    m_storedCounted = sale->operation.member.jici;
    m_cboJingshou->setCurrentIndex(m_cboJingshou->findData(sale->ygid));
    // Every stored line, however many: the grid grows past the lines a new sale shows.
    m_grid->setRowCount(qMax(int(FirstLines), int(sale->lines.size())));
    // Rows are numbered before the stored lines fill them.
    m_lines->numberRows();
    for (int row = 0; row < sale->lines.size(); ++row) {
        const cashdesk::StoredSaleLine &line = sale->lines.at(row);
        m_grid->setText(row, ColSpid, QString::number(line.spid));
        m_grid->setText(row, ColName, line.ming);
        m_grid->setText(row, ColUnit, line.danwei);
        m_grid->setText(row, ColShu, line.shu.toPlainText());
        m_grid->setText(row, ColJia, line.jia.toPlainText());
        m_grid->setText(row, ColZhekou, line.zhekou.toPlainText());
        m_grid->setText(row, ColJine, line.jine.toPlainText());
    }
    UpdateTotals();
}

void CHyxiaofeiDlg::OnOK()
{
    // An edit the grid cannot commit stops OK before any check.
    if (!m_lines->commit())
        return;
    // In a view the form handles OK itself, and the sale flow stops here.
    if (m_form->handleViewOk())
        return;
    // The sale goes only to the member whose card the field shows.
    const auto &member = m_form->member();
    if (!member || m_form->shownCard() != member->kahao) {
        platform::msg::info(members::kNoMember, this);
        m_edtKahao->setFocus();
        return;
    }
    // The status text shown decides: a void or expired card takes no sale.
    const QString status = m_form->statusShown();
    if (status == members::statusText(members::CardStatus::Void)
        || status == members::statusText(members::CardStatus::Expired)) {
        platform::msg::info(cashdesk::kSaleCardExpiredOrVoid, this);
        return;
    }
    const QList<cashdesk::SaleLine> saleLines = lines();
    // Every line's figures before the confirmation, which would otherwise offer a top-up for a
    // line the posting refuses.
    if (const std::optional<QString> fault = cashdesk::saleLinesFault(saleLines)) {
        showRowError(*fault);
        return;
    }
    // At least one line must carry goods.
    if (std::none_of(saleLines.begin(), saleLines.end(),
                     [](const cashdesk::SaleLine &l) { return l.spid != 0; })) {
        platform::msg::info(cashdesk::kSaleNoLines, this);
        return;
    }
    if (m_bYanzheng && !members::verifyMember(m_session, member->dianhua, this))
        return;
    // PostXiaofei shows its own messages; a false return skips the printing and the reset.
    if (!PostXiaofei())
        return;
    if (platform::msg::ask(u"交易完成,是否打印小票?"_s, this))
        PrintXiaopiao(nullptr);
    members::showNoticeOutcome(m_notice, m_noticeError, this);
    ResetForNext();
}

bool CHyxiaofeiDlg::PostXiaofei()
{
    // The member is copied, so the posting uses the card as loaded. OnOK has already checked that
    // a member is present.
    const members::MemberCard member = *m_form->member();
    db::Connection &conn = m_session.conn();
    const qint64 userid = m_session.userid();
    const QList<cashdesk::SaleLine> saleLines = lines();
    cashdesk::SaleTotals totals;
    std::optional<cashdesk::Confirmation> confirmation;
    if (!ui::guarded(this, [&] {
            totals = cashdesk::saleTotals(saleLines);
            confirmation = cashdesk::confirmation(conn, userid, member.hyid, totals, m_leiZhekou);
        }))
        return false;
    // An empty confirmation is treated as a member that could not be found.
    if (!confirmation) {
        platform::msg::info(members::kNoMember, this);
        return false;
    }
    cashdesk::SaleRequest request;
    // needed decides whether the confirmation dialog appears. When it does not, the sale posts at
    // once with the default top-up.
    if (confirmation->needed) {
        CHyczxfDlg dlg(this);
        dlg.setConfirmation(*confirmation);
        dlg.m_strKahao = member.kahao;
        dlg.m_strMing = member.ming;
        dlg.m_strHylei = member.lei;
        dlg.m_strDianhua = member.dianhua;
        if (platform::runDialog(&dlg) != QDialog::Accepted)
            return false;
        // The top-up the operator agreed to, or zero when there is none.
        request.topUp = dlg.m_topUp;
    }
    request.hyid = member.hyid;
    request.shownCard = m_form->shownCard();
    request.did = m_session.storeId();
    request.ygid = m_session.op().ygid;
    request.beizhu = m_edtBeizhu->text();
    request.store = m_strDian;
    // With no 经手 chosen, the request carries 0.
    request.jingshou = m_cboJingshou->currentIndex() < 0
        ? 0
        : m_cboJingshou->currentData().toLongLong();
    request.lines = saleLines;
    cashdesk::SaleResult result;
    if (!ui::guarded(this,
                     [&] { result = cashdesk::postSale(conn, userid, m_doc, request, m_bFasong); }))
        return false;
    if (result.refusal) {
        // A refusal tied to a line gets the error box; any other gets an information box.
        if (result.rowRefusal)
            showRowError(*result.refusal);
        else
            platform::msg::info(*result.refusal, this);
        return false;
    }
    // The posted number, member and totals are kept so the receipt prints from what was posted
    // rather than from the widgets.
    m_posted = { result.bianhao,          member.hyid,
                 member.ming,             member.lei,
                 member.jici,             totals.shu.toPlainText(),
                 totals.jine.toPlainText() };
    m_notice = result.notice;
    m_noticeError = result.noticeError;
    return true;
}

void CHyxiaofeiDlg::PrintXiaopiao(const members::StoredOperation *stored)
{
    members::CheckoutReceipt receipt;
    // The operator who prints is named; a reprint shows the stored time.
    const QString operatorId = QString::number(m_session.op().ygid);
    // A stored operation prints its own number, member and time, with totals recomputed from the
    // grid's lines. A fresh sale prints from m_posted with no time.
    if (stored) {
        const cashdesk::SaleTotals totals = cashdesk::saleTotals(lines());
        receipt.header = { m_strDian, stored->bianhao, operatorId, stored->shijian };
        receipt.member = { QString::number(stored->member.hyid), stored->member.ming,
                           stored->member.lei };
        receipt.counted = m_storedCounted;
        receipt.totalQuantity = totals.shu.toPlainText();
        receipt.totalAmount = totals.jine.toPlainText();
    } else {
        receipt.header = { m_strDian, m_posted.bianhao, operatorId, std::nullopt };
        receipt.member = { QString::number(m_posted.hyid), m_posted.ming, m_posted.lei };
        receipt.counted = m_posted.counted;
        receipt.totalQuantity = m_posted.shu;
        receipt.totalAmount = m_posted.jine;
    }
    members::printCheckoutReceipt(m_session.conn(), m_session.userid(), receipt, this);
}

void CHyxiaofeiDlg::ResetForNext()
{
    // With the member cleared, FillGoodsList falls back to the full sale list. It reads again only
    // if a counted card's list was showing, and otherwise just rewinds.
    m_form->clear();
    ui::guarded(this, [&] { m_doc.open(m_session.conn(), m_session.userid()); });
    m_strBianhao = m_doc.text();
    m_stcBianhao->setText(m_strBianhao);
    m_edtShangpin->clear();
    m_edtBeizhu->clear();
    SetupGrid();
    ui::guarded(this, [&] { FillGoodsList(); });
    UpdateControls();
    m_edtKahao->setFocus();
    // With the scan box ticked, the form starts scanning for the next card.
    if (m_chkSaomiao->isChecked())
        m_form->scan();
}
