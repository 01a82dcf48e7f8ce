/*
 * Runs timed consumption for members: the operator loads a member, picks a timed goods (by
 * clicking it in the list, by Return in the goods field, or from the picker) and sets a span, and
 * OK either starts a timing under a new number or settles a stored one. The chosen goods, m_goods,
 * sets the unit. The unit decides which picker pair shows, how spanStart and spanEnd read the
 * pickers, and how many hours or days are counted. The price and amount fields derive each other
 * through that count. When m_strMode is set, OnInitDialog loads the stored timing through
 * LoadRecord, either to view it (print or void through the member form) or to settle it. Every
 * path to the database runs under ui::guarded, and a false result stops the step that called it.
 */
#include "jishidlg.h"

#include "deskfields.h"
#include "hyczxfdlg.h"

#include "accounts/engine/options.h"
#include "accounts/engine/stores.h"
#include "accounts/windows/fuzhudlg.h"
#include "accounts/windows/rightchecks.h"
#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/registration.h"
#include "cashdesk/engine/sale.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/clock.h"
#include "foundation/session/session.h"
#include "foundation/ui/datepicker.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/iconbutton.h"
#include "foundation/ui/xuanzedlg.h"
#include "foundation/util/days.h"
#include "goods/engine/orderlines.h"
#include "goods/engine/topics.h"
#include "members/windows/memberopform.h"
#include "members/windows/memberpanel.h"
#include "members/windows/receiptprinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace tavelro;
using namespace Qt::StringLiterals;
using cashdesk::TimingUnit;

namespace {

// The option group: LoadOptions reads the three options under it, and the options dialog is opened
// on it.
const QString Group = u"jsxiaofei"_s;

// Copies the widget's palette and changes only the one role, so every other colour stays.
void colour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

// The document number is of the timed-sale kind and keyed by the operator's employee id.
CJishiDlg::CJishiDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_strLei(cashdesk::kinds::TimedSale.lei)
    , m_session(session)
    , m_doc(cashdesk::kinds::TimedSale, QString::number(session.op().ygid))
{
    setWindowTitle(u"计时消费"_s);
    buildControls();

    // Must follow buildControls, because the form is handed m_btnOk and m_edtBeizhu, which
    // buildControls creates.
    m_form = m_panel->makeForm(session, this, m_btnOk, m_edtBeizhu, nullptr, nullptr);
    m_form->memberLoaded = [this](const members::MemberCard &) { OnMemberLoaded(); };
    m_form->returnPressed = [this](QWidget *w) { OnReturn(w); };
    // A reprint from the form is always printed as a settlement receipt.
    m_form->print = [this](const members::StoredOperation &op) { PrintTicket(true, op.bianhao); };
    // Read at each call, so a change made through OnOptions takes effect without reopening.
    m_form->allowVoid = [this] { return m_bZuofei; };
    m_form->voidOperation = [this](const members::StoredOperation &op) {
        return cashdesk::voidTiming(m_session.conn(), m_session.userid(), op.bianhao);
    };
    m_form->voidQuestion = cashdesk::kVoidTimingQuestion;
    m_form->voidDone = cashdesk::kTimingVoided;
}

CJishiDlg::~CJishiDlg() = default;

void CJishiDlg::buildControls()
{
    m_panel = new members::MemberPanel(u"剩余金额:"_s, members::MemberPanel::Arrangement::Rows,
                                       this);
    // The panel's widgets are used under the dialog's own names from here on.
    m_edtKahao = m_panel->card;
    m_btnFind = m_panel->find;
    m_chkSaomiao = m_panel->scan;
    m_stcBianhao = m_panel->number;
    m_stcMing = m_panel->ming;
    m_stcZhuangtai = m_panel->status;
    m_edtKahao->setFont(cashdesk::face(u"黑体"_s, 18));
    m_stcBianhao->setFont(cashdesk::face(u"宋体"_s, 14));

    m_cboJingshou = new QComboBox(this);
    m_cboJingshou->setMinimumContentsLength(8);
    m_lstGoods = new ui::Grid(this);
    // Column 0 holds the tick and column 1 the goods id at zero width; setIdColumn(1) makes
    // id(row) return that id, which OnGoodsClick uses.
    m_lstGoods->setColumns({ u"选中"_s, QString(), u"商品(服务)名称"_s },
                           { 0, 0, ui::Grid::fromTwips(3000) });
    m_lstGoods->setIdColumn(1);
    m_lstGoods->setToolTip(u"单击添加消费"_s);
    m_edtShangpin = new QLineEdit(this);
    m_edtShangpin->setToolTip(u"输入商品名或编号按回车继续..."_s);
    m_btnFindGoods = new CIconButton(u"查询"_s, this);
    m_stcSpming = new QLabel(this);
    m_dtpFrom = new QDateTimeEdit(this);
    m_dtpTo = new QDateTimeEdit(this);
    for (QDateTimeEdit *picker : { m_dtpFrom, m_dtpTo }) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(u"yyyy-MM-dd HH:mm:ss"_s);
    }
    m_dtpDayFrom = ui::datePicker(this);
    m_dtpDayTo = ui::datePicker(this);
    m_lblHourFrom = new QLabel(u"从"_s, this);
    m_lblHourTo = new QLabel(u"至"_s, this);
    m_lblDayFrom = new QLabel(u"从"_s, this);
    m_lblDayTo = new QLabel(u"至"_s, this);
    m_edtJia = new CShuziEdit(figures::Money, this);
    m_edtJine = new CShuziEdit(figures::Money, this);
    m_edtBeizhu = new CLongEdit(this);
    m_btnOk = new CIconButton(u"计时"_s, this);
    m_btnOptions = new CIconButton(u"配置"_s, this);
    m_btnHelp = new CIconButton(u"帮助"_s, this);
    // Each button gets its icon by index and loses its flat look.
    const std::pair<CIconButton *, int> icons[]
        = { { m_btnOk, 166 }, { m_btnOptions, 167 }, { m_btnHelp, 238 } };
    for (const auto &[button, icon] : icons) {
        button->SetIcon(icon);
        button->SetFlat(false);
    }
    // Return never presses OK: the card and goods fields' Return looks up.
    m_btnOk->setAutoDefault(false);

    auto *selectOnClick = new cashdesk::SelectOnClick(this);
    for (QLineEdit *edit : { m_edtShangpin, static_cast<QLineEdit *>(m_edtJia),
                             static_cast<QLineEdit *>(m_edtJine) }) {
        edit->setFont(cashdesk::face(u"黑体"_s, 18));
        // The three editable figures share one text colour and one click filter.
        colour(edit, QPalette::Text, members::MemberOpForm::AlertColor);
        edit->installEventFilter(selectOnClick);
    }
    colour(m_stcSpming, QPalette::WindowText, members::MemberOpForm::ValidColor);

    auto *jingshou = new QHBoxLayout;
    jingshou->addWidget(new QLabel(u"经手:"_s, this));
    jingshou->addWidget(m_cboJingshou);
    jingshou->addStretch();

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(u"计时商品:"_s, this), 0, 0);
    auto *search = new QHBoxLayout;
    search->addWidget(m_edtShangpin, 1);
    search->addWidget(m_btnFindGoods);
    fields->addLayout(search, 0, 1, 1, 4);
    fields->addWidget(new QLabel(u"品    名:"_s, this), 1, 0);
    fields->addWidget(m_stcSpming, 1, 1, 1, 4);
    // The pickers of both units share their place; the unit shows its own pair.
    fields->addWidget(m_lblHourFrom, 2, 0);
    fields->addWidget(m_dtpFrom, 2, 1);
    fields->addWidget(m_lblHourTo, 2, 2);
    fields->addWidget(m_dtpTo, 2, 3);
    // The day pair sits in the same cells as the hour pair; UpdateControls shows only one pair,
    // and an overlap would follow if both were visible.
    fields->addWidget(m_lblDayFrom, 2, 0);
    fields->addWidget(m_dtpDayFrom, 2, 1);
    fields->addWidget(m_lblDayTo, 2, 2);
    fields->addWidget(m_dtpDayTo, 2, 3);
    fields->addWidget(new QLabel(u"计时单价:"_s, this), 3, 0);
    fields->addWidget(m_edtJia, 3, 1);
    fields->addWidget(new QLabel(u"计时金额:"_s, this), 3, 2);
    fields->addWidget(m_edtJine, 3, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    auto *body = new QHBoxLayout;
    body->addWidget(m_lstGoods, 1);
    body->addLayout(fields, 2);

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
    resize(760, 560);

    setTabOrder(m_edtKahao, m_edtShangpin);
    setTabOrder(m_edtShangpin, m_edtJia);
    setTabOrder(m_edtJia, m_edtJine);
    setTabOrder(m_edtJine, m_edtBeizhu);
    setTabOrder(m_edtBeizhu, m_btnOk);

    connect(m_btnOk, &QPushButton::clicked, this, &CJishiDlg::OnOK);
    // In view mode the member cannot be changed.
    connect(m_btnFind, &QPushButton::clicked, this, [this] {
        if (!isView())
            m_form->pick();
    });
    connect(m_btnOptions, &QPushButton::clicked, this, &CJishiDlg::OnOptions);
    connect(m_btnHelp, &QPushButton::clicked, this, &CJishiDlg::OnHelp);
    connect(m_btnFindGoods, &QPushButton::clicked, this, ui::guard(this, &CJishiDlg::OnFindGoods));
    // A single click on any cell chooses that row's goods at once; the tick column has no separate
    // meaning here.
    connect(m_lstGoods, &ui::Grid::cellClicked, this,
            [this](int row, int) { ui::guarded(this, [&] { OnGoodsClick(row); }); });
    // Only the operator's own edits count: a field the dialog writes starts nothing further.
    connect(m_edtJia, &QLineEdit::textEdited, this, ui::guard(this, &CJishiDlg::ComputeAmount));
    connect(m_edtJine, &QLineEdit::textEdited, this, ui::guard(this, &CJishiDlg::OnChangeAmount));
    // Any change the operator makes to a picker recomputes the amount; setSpan blocks these
    // signals while the dialog sets the span itself.
    for (QDateTimeEdit *picker : { static_cast<QDateTimeEdit *>(m_dtpFrom),
                                   static_cast<QDateTimeEdit *>(m_dtpTo),
                                   static_cast<QDateTimeEdit *>(m_dtpDayFrom),
                                   static_cast<QDateTimeEdit *>(m_dtpDayTo) })
        connect(picker, &QDateTimeEdit::dateTimeChanged, this,
                ui::guard(this, &CJishiDlg::ComputeAmount));
}

// Checks the right before reading anything, and rejects the dialog without it. The steps run in
// order: the goods list and the employees are filled before LoadRecord, so the stored employee can
// be found in the combo, and the default span is set before LoadRecord so that the stored span
// replaces it.
bool CJishiDlg::OnInitDialog()
{
    if (!accounts::checkDialogRight(m_session, cashdesk::RightTimedConsumption, this)) {
        done(QDialog::Rejected);
        return false;
    }
    db::Connection &conn = m_session.conn();
    const qint64 userid = m_session.userid();
    // An empty mode means a new timing, which opens the next number; otherwise the stored number
    // given by the opener is only shown.
    if (m_strMode.isEmpty()) {
        ui::guarded(this, [&] { m_doc.open(conn, userid); });
        m_strBianhao = m_doc.text();
    } else {
        m_doc.show(m_strBianhao);
    }
    m_stcBianhao->setText(m_doc.text());
    ui::guarded(this, [&] { FillGoodsList(); });
    // Goods saved anywhere in the program since (the picker's 新增 among them) are offered at
    // once.
    m_session.watch(this, { goods::topics::Goods },
                    [this] { ui::guarded(this, [this] { FillGoodsList(); }); });
    ui::guarded(this, [&] {
        for (const goods::OrderEmployee &e : goods::orderEmployees(conn, userid))
            m_cboJingshou->addItem(e.ming, e.ygid);
        // If the operator is not among the listed employees, findData gives -1 and the combo is
        // left without a choice; request and PrintTicket then send 0.
        m_cboJingshou->setCurrentIndex(m_cboJingshou->findData(m_session.op().ygid));
    });
    LoadOptions();
    const QDateTime now = platform::now();
    // Default span, one hour from now. While no goods is chosen the unit is Hour, so opened at
    // 14:20 on day D, the hour pickers show 14:20 to 15:20 and the day pickers show D to D+1.
    setSpan(now, now.addSecs(3600));
    ui::guarded(this, [&] {
        // The store's name replaces m_strDian only when the store is found.
        if (const auto store = accounts::findStore(conn, userid, m_session.storeId()))
            m_strDian = store->fields.ming;
    });
    if (!m_strMode.isEmpty() && !LoadRecord()) {
        done(QDialog::Rejected);
        return false;
    }
    // Runs after LoadRecord, so the stored goods' unit decides which pickers show.
    UpdateControls();
    m_edtKahao->setFocus();
    return true;
}

// Reread after every options dialog; each value goes to false only through what optionOn returns.
void CJishiDlg::LoadOptions()
{
    ui::guarded(this, [&] {
        db::Connection &conn = m_session.conn();
        const qint64 userid = m_session.userid();
        m_bFasong = accounts::optionOn(conn, userid, Group, u"结账发送短信"_s);
        m_bZuofei = accounts::optionOn(conn, userid, Group, u"允许作废"_s);
        m_bYanzheng = accounts::optionOn(conn, userid, Group, u"验证会员"_s);
    });
}

// In view mode, lookup and goods choice are switched off and OK becomes print/void; the early
// return leaves the other fields as they are. In post mode every input below the card waits for a
// loaded member.
void CJishiDlg::UpdateControls()
{
    const bool byDay = unit() == TimingUnit::Day;
    for (QWidget *w : std::initializer_list<QWidget *> { m_lblHourFrom, m_lblHourTo, m_dtpFrom,
                                                         m_dtpTo })
        w->setVisible(!byDay);
    for (QWidget *w : std::initializer_list<QWidget *> { m_lblDayFrom, m_lblDayTo, m_dtpDayFrom,
                                                         m_dtpDayTo })
        w->setVisible(byDay);
    if (isView()) {
        m_btnOk->setText(u"打印/作废"_s);
        for (QWidget *w : std::initializer_list<QWidget *> {
                 m_btnFind, m_chkSaomiao, m_btnFindGoods, m_cboJingshou, m_edtShangpin,
                 m_lstGoods })
            w->setEnabled(false);
        return;
    }
    m_btnOk->setText(isSettle() ? u"结算"_s : u"计时"_s);
    const bool on = m_form->member().has_value();
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_btnFindGoods, m_cboJingshou, m_edtShangpin, m_dtpFrom, m_dtpTo, m_dtpDayFrom,
             m_dtpDayTo, m_edtJia, m_edtJine, m_lstGoods, m_edtBeizhu })
        w->setEnabled(on);
    // Settling locks the member; nothing here unlocks it again, and a settlement ends by closing
    // the dialog.
    if (isSettle()) {
        // A timing settles only for its own member.
        m_edtKahao->setReadOnly(true);
        m_btnFind->setEnabled(false);
        m_chkSaomiao->setEnabled(false);
    }
}

// Rereads the options and refreshes the controls whether the options dialog was accepted or not.
void CJishiDlg::OnOptions()
{
    CFuzhuDlg dlg(m_session, this);
    dlg.m_strLei = Group;
    platform::runDialog(&dlg);
    LoadOptions();
    UpdateControls();
}

void CJishiDlg::OnHelp()
{
    platform::openHelpPage(5, 220);
}

// Rebuilds every row, so ticks and the current row are lost when goods change elsewhere.
void CJishiDlg::FillGoodsList()
{
    QList<QStringList> rows;
    for (const cashdesk::TimedGoods &g : cashdesk::timedGoods(m_session.conn(), m_session.userid()))
        rows.append({ QString(), QString::number(g.spid), g.ming });
    m_lstGoods->setRows(rows);
}

void CJishiDlg::OnMemberLoaded()
{
    UpdateControls();
}

// Only Return in the goods field acts here. It looks up only while the field is enabled, that is,
// with a member loaded, and it selects the text afterwards so the next typing replaces it.
void CJishiDlg::OnReturn(QWidget *widget)
{
    if (widget != m_edtShangpin)
        return;
    if (!isView() && m_edtShangpin->isEnabled())
        ui::guarded(this, [&] { FindGoods(); });
    m_edtShangpin->selectAll();
}

// Exactly one match is chosen at once and several open the picker with the text as the search; no
// match changes nothing, and the previous goods stays chosen.
void CJishiDlg::FindGoods()
{
    const QString text = m_edtShangpin->text();
    if (text.isEmpty())
        return;
    const QList<cashdesk::TimedGoods> found
        = cashdesk::findTimedGoods(m_session.conn(), m_session.userid(), text);
    if (found.size() == 1)
        chooseGoods(found.first());
    if (found.size() > 1)
        pickGoods(text);
}

// A goods is taken only when the picker is accepted; its id is looked up again as a timed goods.
void CJishiDlg::pickGoods(const QString &search)
{
    CXuanzeDlg dlg(m_session, this);
    dlg.m_strMode = u"选择商品"_s;
    dlg.m_strSubMode = u"jishi"_s;
    dlg.m_strSearch = search;
    dlg.m_arrFields = { u"选择类别查找"_s, u"商品服务名称"_s, u"类别"_s, u"商品服务编号"_s };
    dlg.m_nFields = int(dlg.m_arrFields.size());
    if (platform::runDialog(&dlg) == QDialog::Accepted)
        chooseGoodsById(dlg.m_strId.toLongLong());
}

void CJishiDlg::OnFindGoods()
{
    if (!isView())
        pickGoods(m_edtShangpin->text());
}

// A negative row, meaning a click outside the rows, is ignored.
void CJishiDlg::OnGoodsClick(int row)
{
    if (!isView() && row >= 0)
        chooseGoodsById(m_lstGoods->id(row).toLongLong());
}

// An id that is not a timed goods changes nothing.
void CJishiDlg::chooseGoodsById(qint64 spid)
{
    if (const auto found = cashdesk::timedGoodsById(m_session.conn(), m_session.userid(), spid))
        chooseGoods(*found);
}

// m_goods is set first because unit() reads it, so the pickers switch and the amount is counted in
// the new goods' unit. The span itself is kept, and a day goods uses the day pickers as setSpan
// last left them.
void CJishiDlg::chooseGoods(const cashdesk::TimedGoods &goods)
{
    m_goods = goods;
    m_stcSpming->setText(goods.ming);
    m_edtJia->setText(goods.jia.toPlainText());
    UpdateControls();
    ComputeAmount();
}

// With no goods chosen, the dialog works in hours.
TimingUnit CJishiDlg::unit() const
{
    return m_goods ? m_goods->unit : TimingUnit::Hour;
}

// In days, the span starts at the start of the chosen date; in hours, at the exact time in the
// picker.
QDateTime CJishiDlg::spanStart() const
{
    return unit() == TimingUnit::Day ? dayStart(m_dtpDayFrom->date())
                                     : m_dtpFrom->dateTime();
}

QDateTime CJishiDlg::spanEnd() const
{
    return unit() == TimingUnit::Day ? dayStart(m_dtpDayTo->date())
                                     : m_dtpTo->dateTime();
}

// The number of units in the current span; checkInput refuses a count of 0 or less.
int CJishiDlg::currentCount() const
{
    return cashdesk::timingCount(unit(), spanStart(), spanEnd());
}

// Fills both pairs, so a later change of unit finds sensible values. With a unit in hours, the day
// pair is set to the start date and the day after it (D and D+1), a one-day span.
void CJishiDlg::setSpan(const QDateTime &from, const QDateTime &to)
{
    // Set by the dialog, the span changes no amount.
    const QSignalBlocker a(m_dtpFrom), b(m_dtpTo), c(m_dtpDayFrom), d(m_dtpDayTo);
    m_dtpFrom->setDateTime(from);
    m_dtpTo->setDateTime(to);
    m_dtpDayFrom->setDate(from.date());
    m_dtpDayTo->setDate(unit() == TimingUnit::Day ? to.date() : from.date().addDays(1));
}

// The ternary picks the member to write: the count is kept in the day or the hour member by unit,
// and the amount is the price shown combined with that count by timingAmount.
void CJishiDlg::ComputeAmount()
{
    const int count = currentCount();
    (unit() == TimingUnit::Day ? m_nTianshu : m_nXiaoshi) = count;
    m_edtJine->setText(cashdesk::timingAmount(shownFigure(m_edtJia->text()), count).toPlainText());
}

// The reverse of ComputeAmount: the price is rewritten with one decimal, and only when
// priceForAmount gives one; otherwise the price stays as it was.
void CJishiDlg::OnChangeAmount()
{
    const int count = currentCount();
    (unit() == TimingUnit::Day ? m_nTianshu : m_nXiaoshi) = count;
    if (const auto price = cashdesk::priceForAmount(shownFigure(m_edtJine->text()), count))
        m_edtJia->setText(price->toFixed(1));
}

// Returns false when the load fails or finds nothing, and OnInitDialog then rejects the dialog.
bool CJishiDlg::LoadRecord()
{
    std::optional<cashdesk::StoredTiming> stored;
    if (!ui::guarded(this, [&] {
            stored = cashdesk::loadTiming(m_session.conn(), m_session.userid(), m_strBianhao);
        }))
        return false;
    // A timing whose goods or employee is gone still opens: its settlement takes the goods and
    // the employee chosen here, and its void needs neither.
    if (!stored) {
        platform::msg::info(cashdesk::kNoSuchTiming, this);
        return false;
    }
    m_stored = stored;
    // Set before setSpan below, whose day pickers follow the stored goods' unit.
    m_goods = stored->goods;
    // The view shows the settled journal row's member and amount; a settlement, its member now.
    if (isView())
        m_form->loadView(m_strBianhao);
    else
        m_form->lookUpId(stored->member.hyid);
    m_cboJingshou->setCurrentIndex(m_cboJingshou->findData(stored->ygid));
    m_stcSpming->setText(stored->goods.ming);
    setSpan(stored->start, stored->end);
    m_edtJia->setText(stored->jia.toPlainText());
    // A view with a journal operation shows that operation's amount; otherwise the timing's stored
    // amount is shown.
    m_edtJine->setText(isView() && stored->operation ? stored->operation->mingxi.toPlainText()
                                                     : stored->jine.toPlainText());
    m_edtBeizhu->setText(stored->beizhu);
    return true;
}

// The card in the field must still be the loaded member's card, so a card that was typed but not
// looked up is refused. The status is checked as the text shown.
bool CJishiDlg::checkInput()
{
    const auto &member = m_form->member();
    if (!member || m_form->shownCard() != member->kahao) {
        platform::msg::info(members::kNoMember, this);
        m_edtKahao->setFocus();
        return false;
    }
    const QString status = m_form->statusShown();
    if (status == members::statusText(members::CardStatus::Void)
        || status == members::statusText(members::CardStatus::Expired)) {
        platform::msg::info(cashdesk::kSaleCardExpiredOrVoid, this);
        return false;
    }
    if (!m_goods) {
        platform::msg::info(cashdesk::kTimingNoGoods, this);
        return false;
    }
    // The amount is worked out from the price, which must be a figure first.
    if (!ui::postedFigure(m_edtJia, u"计时单价"_s))
        return false;
    // The amount posted is always recomputed from the price, so a typed amount lasts only as far
    // as the one-decimal price derived from it reproduces it.
    ComputeAmount();
    if (currentCount() <= 0) {
        platform::msg::info(cashdesk::kTimingBadSpan, this);
        (unit() == TimingUnit::Day ? static_cast<QWidget *>(m_dtpDayTo) : m_dtpTo)->setFocus();
        return false;
    }
    return true;
}

// Gathers the fields as shown into one request. Without an employee the jingshou value is 0, and
// without goods the spid is 0; the price and amount go as their text.
cashdesk::TimingRequest CJishiDlg::request() const
{
    cashdesk::TimingRequest r;
    r.hyid = m_form->hyid();
    r.shownCard = m_form->shownCard();
    r.did = m_session.storeId();
    r.ygid = m_session.op().ygid;
    r.beizhu = m_edtBeizhu->text();
    r.store = m_strDian;
    r.jingshou = m_cboJingshou->currentIndex() < 0 ? 0 : m_cboJingshou->currentData().toLongLong();
    r.spid = m_goods ? m_goods->spid : 0;
    r.unit = unit();
    r.from = spanStart();
    r.to = spanEnd();
    r.jia = m_edtJia->text();
    r.jine = m_edtJine->text();
    return r;
}

// In view mode the form handles OK itself. A failed check or a database error both stop here;
// otherwise the mode decides between settling and starting.
void CJishiDlg::OnOK()
{
    if (m_form->handleViewOk())
        return;
    bool checked = false;
    if (!ui::guarded(this, [&] { checked = checkInput(); }) || !checked)
        return;
    if (isSettle())
        SettleJishi();
    else
        StartJishi();
}

// A refusal is shown and every field stays. On success, printing the start ticket is offered, and
// the dialog then waits for the next member under a new number.
void CJishiDlg::StartJishi()
{
    cashdesk::TimingResult result;
    if (!ui::guarded(this, [&] {
            result = cashdesk::startTiming(m_session.conn(), m_session.userid(), m_doc, request());
        }))
        return;
    if (result.refusal) {
        platform::msg::info(*result.refusal, this);
        return;
    }
    if (platform::msg::ask(u"计时开始,是否要打印小票?"_s, this))
        PrintTicket(false, result.bianhao);
    ResetForNext();
}

// Settles the timing opened by number. Verifying the member by phone comes first when 验证会员 is on,
// and a failed verification stops the settlement.
void CJishiDlg::SettleJishi()
{
    const members::MemberCard member = *m_form->member();
    db::Connection &conn = m_session.conn();
    const qint64 userid = m_session.userid();
    if (m_bYanzheng && !members::verifyMember(m_session, member.dianhua, this))
        return;
    cashdesk::SettleRequest settle;
    // Fills only the request part of the settlement; topUp is set further down, and only for a
    // stored-value card.
    static_cast<cashdesk::TimingRequest &>(settle) = request();
    // A stored-value card first goes through the checkout confirmation, with the count as
    // quantity, the amount as both the amount and the payment, and a discount of 100; cancelling
    // it stops the settlement, and otherwise the top-up chosen there is carried along.
    if (member.chongzhi) {
        const Decimal amount = shownFigure(settle.jine);
        const std::optional<cashdesk::Confirmation> confirmation = cashdesk::confirmation(
            conn, userid, member.hyid, { Decimal::fromInt(currentCount()), amount, amount },
            Decimal::fromInt(100));
        if (!confirmation) {
            platform::msg::info(members::kNoMember, this);
            return;
        }
        CHyczxfDlg dlg(this);
        dlg.setConfirmation(*confirmation);
        dlg.m_strKahao = member.kahao;
        dlg.m_strMing = member.ming;
        dlg.m_strHylei = member.lei;
        dlg.m_strDianhua = member.dianhua;
        if (platform::runDialog(&dlg) != QDialog::Accepted)
            return;
        settle.topUp = dlg.m_topUp;
    }
    cashdesk::TimingResult result;
    if (!ui::guarded(this, [&] {
            // m_bFasong decides whether the settlement also sends the member a notice.
            result = cashdesk::settleTiming(conn, userid, m_strBianhao, settle, m_bFasong);
        }))
        return;
    if (result.refusal) {
        platform::msg::info(*result.refusal, this);
        // Settled elsewhere meanwhile: the opener's list shows it as it now is.
        if (*result.refusal == cashdesk::kTimingSettled)
            accept();
        return;
    }
    // After the receipt is offered, the notice outcome is shown and the dialog closes.
    if (platform::msg::ask(u"交易完成,是否打印小票?"_s, this))
        PrintTicket(true, result.bianhao);
    members::showNoticeOutcome(result.notice, result.noticeError, this);
    accept();
}

// Nothing is printed without a loaded member. Outside view mode the amount is recomputed first, so
// the receipt matches the price and span shown; a view prints the amount it loaded.
void CJishiDlg::PrintTicket(bool settlement, const QString &bianhao)
{
    const auto &member = m_form->member();
    if (!member)
        return;
    if (!isView())
        ComputeAmount();
    members::TimedReceipt receipt;
    const qint64 jingshou
        = m_cboJingshou->currentIndex() < 0 ? 0 : m_cboJingshou->currentData().toLongLong();
    receipt.header = { m_strDian, bianhao, QString::number(jingshou), std::nullopt };
    receipt.member = { QString::number(member->hyid), member->ming, member->lei };
    receipt.spid = QString::number(m_goods ? m_goods->spid : 0);
    receipt.byDay = unit() == TimingUnit::Day;
    // Start and end are turned into their stored form for the unit, as the stored timing holds
    // them.
    receipt.start = cashdesk::storedStart(unit(), spanStart());
    receipt.end = cashdesk::storedEnd(unit(), spanEnd());
    receipt.count = currentCount();
    receipt.amount = m_edtJine->text();
    // A settlement prints the receipt, and a start prints the start ticket.
    if (settlement)
        members::printTimedReceipt(m_session.conn(), m_session.userid(), receipt, this);
    else
        members::printTimedStartTicket(m_session.conn(), m_session.userid(), receipt, this);
}

// Clears the member, which, through UpdateControls, disables the inputs again, and opens the next
// number.
void CJishiDlg::ResetForNext()
{
    m_form->clear();
    ui::guarded(this, [&] { m_doc.open(m_session.conn(), m_session.userid()); });
    m_strBianhao = m_doc.text();
    m_stcBianhao->setText(m_strBianhao);
    m_edtShangpin->clear();
    m_edtBeizhu->clear();
    // The price, the amount and the goods' name stay until another goods is chosen.
    m_goods.reset();
    const QDateTime now = platform::now();
    setSpan(now, now.addSecs(3600));
    UpdateControls();
    m_edtKahao->setFocus();
}
