/*
 * The member recharge dialog: it lays out a member panel, the cash, amount and total fields, an
 * expiry picker and buttons. It hands member lookup, view loading, reprint and void to a
 * MemberOpForm through callbacks. Figures live in the m_str members and move between them and the
 * fields only through UpdateData. Typing cash copies it into the amount, and ComputeTotal adds the
 * amount to the balance the card carries. OK checks the member and card type, posts through
 * cashdesk::postRecharge, offers a receipt and shows the notice outcome, then accepts (card
 * dialog) or resets for the next member under a fresh number.
 */
#include "hychongzhidlg.h"
#include "members/engine/registration.h"

#include "accounts/engine/options.h"
#include "accounts/engine/stores.h"
#include "accounts/windows/fuzhudlg.h"
#include "accounts/windows/rightchecks.h"
#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/recharge.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/clock.h"
#include "foundation/session/session.h"
#include "foundation/ui/datepicker.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/iconbutton.h"
#include "members/engine/cardchange.h"
#include "members/engine/cardtypes.h"
#include "members/windows/memberopform.h"
#include "members/windows/memberpanel.h"
#include "members/windows/receiptprinter.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// The option group read by LoadOptions and handed to the options dialog as its m_strLei.
const QString Group = u"chongzhi"_s;
// The status text ComputeTotal compares with the form's shown status to treat the card as expired.
const QString Expired = u"到期"_s;

QFont fieldFont(const QString &face, int points)
{
    QFont font(face);
    font.setPointSize(points);
    return font;
}

// Only the Text role changes, so the field's text takes the colour and its background keeps the
// style's.
void setFieldColour(QWidget *field, const QColor &colour)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, colour);
    field->setPalette(palette);
}

} // namespace

// m_doc is built for the recharge kind with the logged-in operator's ygid as text, before any
// number is claimed.
CHychongzhiDlg::CHychongzhiDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
    , m_doc(cashdesk::kinds::Recharge, QString::number(session.op().ygid))
{
    // The expiry picker takes this date in OnInitDialog unless an opener replaces m_dtDaoqi before
    // the dialog runs.
    m_dtDaoqi = platform::now();
    setWindowTitle(u"会员充值"_s);
    const QFont big = fieldFont(u"黑体"_s, 18);
    // The panel owns the shared member controls; the members below only alias them so the rest of
    // the dialog uses the older names.
    m_panel = new members::MemberPanel(u"剩余金额:"_s, members::MemberPanel::Arrangement::Rows, this);
    m_edtKahao = m_panel->card;
    m_btnFind = m_panel->find;
    m_chkSaomiao = m_panel->scan;
    m_stcBianhao = m_panel->number;
    m_stcMing = m_panel->ming;
    m_stcHylei = m_panel->lei;
    m_stcDianhua = m_panel->dianhua;
    m_stcDizhi = m_panel->dizhi;
    m_stcZhuangtai = m_panel->status;
    m_stcShengyu = m_panel->remainder;
    m_stcXiaofei = m_panel->xiaofei;
    m_stcJifen = m_panel->jifen;
    m_edtXianjin = new CShuziEdit(figures::Money, this);
    m_edtJine = new CShuziEdit(figures::Money, this);
    m_edtZonge = new CShuziEdit(figures::Money, this);
    m_dtpDaoqi = ui::datePicker(this);
    m_edtBeizhu = new CShortEdit(this);
    m_btnOk = new CIconButton(u"充  值"_s, this);
    m_btnOptions = new CIconButton(u"配置"_s, this);
    m_btnHelp = new CIconButton(u"帮助"_s, this);
    // Only the card, cash, amount and total fields get the big face and alert colour; the date
    // picker and remark keep their defaults.
    for (QWidget *field :
         { static_cast<QWidget *>(m_edtKahao), static_cast<QWidget *>(m_edtXianjin),
           static_cast<QWidget *>(m_edtJine), static_cast<QWidget *>(m_edtZonge) }) {
        field->setFont(big);
        setFieldColour(field, members::MemberOpForm::AlertColor);
    }
    const std::pair<CIconButton *, int> icons[]
        = { { m_btnOk, 166 }, { m_btnOptions, 167 }, { m_btnHelp, 238 } };
    for (const auto &[button, icon] : icons) {
        button->SetIcon(icon);
        button->SetFlat(true);
    }
    // Return never presses OK: the card field's Return looks the member up.
    m_btnOk->setAutoDefault(false);

    auto *money = new QGridLayout;
    money->addWidget(new QLabel(u"充值现金:"_s, this), 0, 0);
    money->addWidget(m_edtXianjin, 0, 1);
    money->addWidget(new QLabel(u"充值金额(次):"_s, this), 1, 0);
    money->addWidget(m_edtJine, 1, 1);
    money->addWidget(new QLabel(u"卡内总额:"_s, this), 2, 0);
    money->addWidget(m_edtZonge, 2, 1);
    money->addWidget(new QLabel(u"到期:"_s, this), 3, 0);
    money->addWidget(m_dtpDaoqi, 3, 1);
    auto *remark = new QGroupBox(u"备注"_s, this);
    (new QVBoxLayout(remark))->addWidget(m_edtBeizhu);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnOptions);
    buttons->addWidget(m_btnHelp);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    layout->addLayout(money);
    layout->addWidget(remark);
    // Height to spare, as in a maximised dialog, goes below the remark: the rows keep together.
    layout->addStretch();
    layout->addLayout(buttons);

    // The form is made once the controls exist, since it is handed them. allowVoid reads
    // m_bAllowVoid at each call, so a changed option applies without rebuilding the form.
    // voidOperation voids by the stored recharge's number.
    m_form = m_panel->makeForm(session, this, m_btnOk, m_edtBeizhu, m_dtpDaoqi, m_edtXianjin);
    m_form->memberLoaded = [this](const members::MemberCard &m) { OnMemberLoaded(m); };
    m_form->print = [this](const members::StoredOperation &op) { PrintStored(op); };
    m_form->allowVoid = [this] { return m_bAllowVoid; };
    m_form->voidOperation = [this](const members::StoredOperation &op) {
        return cashdesk::voidRecharge(m_session.conn(), m_session.userid(), op.bianhao);
    };

    // Only these two fields are watched here; eventFilter selects their text on a left click.
    m_edtJine->installEventFilter(this);
    m_edtZonge->installEventFilter(this);

    connect(m_btnOk, &QPushButton::clicked, this, &CHychongzhiDlg::OnOK);
    connect(m_btnFind, &QPushButton::clicked, this, &CHychongzhiDlg::OnFind);
    connect(m_btnOptions, &QPushButton::clicked, this, &CHychongzhiDlg::OnOptions);
    connect(m_btnHelp, &QPushButton::clicked, this, &CHychongzhiDlg::OnHelp);
    // textEdited fires on typing only, not on the setText calls of UpdateData, so writing the
    // figures back does not re-enter these handlers.
    connect(m_edtXianjin, &QLineEdit::textEdited, this, &CHychongzhiDlg::OnChangeCash);
    connect(m_edtJine, &QLineEdit::textEdited, this, &CHychongzhiDlg::OnChangeAmount);
}

CHychongzhiDlg::~CHychongzhiDlg() = default;

bool CHychongzhiDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The press is consumed after focusing and selecting, so it cannot place the cursor and undo
    // the selection; everything else goes to the base filter.
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && (watched == m_edtJine || watched == m_edtZonge)) {
        auto *field = static_cast<QLineEdit *>(watched);
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        return true;
    }
    return ui::Dialog::eventFilter(watched, event);
}

bool CHychongzhiDlg::OnInitDialog()
{
    // Without the recharge right the dialog is rejected before any number is claimed or record
    // loaded.
    if (!accounts::checkDialogRight(m_session, members::RightRecharge, this)) {
        done(QDialog::Rejected);
        return false;
    }
    m_strLei = cashdesk::kinds::Recharge.lei;
    m_dtpDaoqi->setDate(m_dtDaoqi.date());
    // The expiry is editable only when the card dialog opened this for a card type with validity
    // (m_nDaoqi 1); UpdateControls never changes this, so a member found later leaves it as set
    // here.
    m_dtpDaoqi->setEnabled(m_opener == Opener::CardDialog && m_nDaoqi == 1);
    m_edtZonge->setReadOnly(true);
    db::Connection &conn = m_session.conn();
    const qint64 userid = m_session.userid();
    // View mode shows the stored number without claiming one; if loadView fails, the figures stay
    // at their "0" defaults.
    if (isView()) {
        m_doc.show(m_strBianhao);
        if (m_form->loadView(m_strBianhao)) {
            const members::StoredOperation &op = *m_form->stored();
            m_hyid = op.member.hyid;
            m_strKahao = op.member.kahao;
            m_strMing = op.member.ming;
            m_strHylei = op.member.lei;
            m_strDianhua = op.member.dianhua;
            m_nDaoqi = op.member.szdaoqi;
            m_strXianjin = op.jine.toPlainText();
            m_strJine = op.mingxi.toPlainText();
            // The member's present balance, not the one right after the stored recharge.
            m_strZonge = op.member.yufu.toPlainText();
        }
    } else {
        // Post mode claims the next recharge number, which UpdateData then shows.
        ui::guarded(this, [&] { m_doc.open(conn, userid); });
        m_strBianhao = m_doc.text();
        // The card dialog's ints become the card's flags by comparing with 1, and the name, type
        // and phone labels are filled directly.
        if (m_opener == Opener::CardDialog) {
            // The card just issued, handed over as its dialog knows it.
            members::MemberCard card;
            card.hyid = m_hyid;
            card.kahao = m_strKahao;
            card.ming = m_strMing;
            card.lei = m_strHylei;
            card.dianhua = m_strDianhua;
            card.szdaoqi = m_nDaoqi == 1;
            card.chongzhi = m_nChongzhi == 1;
            card.jici = m_nJici == 1;
            card.daoqi = m_dtDaoqi.date();
            m_form->setMember(card);
            m_stcMing->setText(m_strMing);
            m_stcHylei->setText(m_strHylei);
            m_stcDianhua->setText(m_strDianhua);
        }
    }
    // Options load before UpdateControls, since the amount's read-only state depends on
    // m_bEditJine.
    LoadOptions();
    UpdateControls();
    // With no store found for the session's store id, m_strDian keeps its default.
    ui::guarded(this, [&] {
        if (const auto store = accounts::findStore(conn, userid, m_session.storeId()))
            m_strDian = store->fields.ming;
    });
    UpdateData(false);
    return true;
}

// true copies the fields into the members and returns; false writes only the number and the three
// figures back, plus the remark outside view mode, so the card field, date and scan box keep what
// is on screen.
void CHychongzhiDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strKahao = m_edtKahao->text();
        m_strXianjin = m_edtXianjin->text();
        m_strJine = m_edtJine->text();
        m_strZonge = m_edtZonge->text();
        m_strBeizhu = m_edtBeizhu->text();
        m_dtDaoqi.setDate(m_dtpDaoqi->date());
        m_bSaomiao = m_chkSaomiao->isChecked();
        return;
    }
    m_stcBianhao->setText(m_strBianhao);
    m_edtXianjin->setText(m_strXianjin);
    m_edtJine->setText(m_strJine);
    m_edtZonge->setText(m_strZonge);
    if (!isView())
        m_edtBeizhu->setText(m_strBeizhu);
}

void CHychongzhiDlg::LoadOptions()
{
    ui::guarded(this, [&] {
        db::Connection &conn = m_session.conn();
        const qint64 userid = m_session.userid();
        m_bSendSms = accounts::optionOn(conn, userid, Group, u"充值发送短信"_s);
        m_bEditJine = accounts::optionOn(conn, userid, Group, u"允许修改卡内金额"_s);
        m_bAllowVoid = accounts::optionOn(conn, userid, Group, u"允许作废"_s);
        m_bNoCarry = accounts::optionOn(conn, userid, Group, u"到期不累计"_s);
    });
}

void CHychongzhiDlg::UpdateControls()
{
    const bool view = isView();
    // The amount is editable only outside view mode, and only when the option allows editing the
    // card amount or the card is both counted and rechargeable (m_nJici and m_nChongzhi both 1).
    // Otherwise it follows the cash.
    m_edtJine->setReadOnly(view || !(m_bEditJine || (m_nJici == 1 && m_nChongzhi == 1)));
    m_edtXianjin->setReadOnly(view);
    m_edtZonge->setReadOnly(true);
}

// Each member found resets the figures to 0. For a rechargeable card, cash and amount take the
// type's minimum recharge (0 when the type is missing). For example, a minimum of 100 over a
// carried balance of 50 shows a total of 150.
void CHychongzhiDlg::OnMemberLoaded(const members::MemberCard &member)
{
    if (isView())
        return; // the stored recharge's figures are shown instead
    m_hyid = member.hyid;
    m_strKahao = member.kahao;
    m_strMing = member.ming;
    m_strHylei = member.lei;
    m_strDianhua = member.dianhua;
    m_nDaoqi = member.szdaoqi;
    m_nChongzhi = member.chongzhi;
    m_nJici = member.jici;
    m_strXianjin = m_strJine = m_strZonge = u"0"_s;
    if (member.chongzhi) {
        // The type's minimum is offered as the cash.
        ui::guarded(this, [&] {
            const auto type
                = members::loadCardType(m_session.conn(), m_session.userid(), member.lid);
            m_strXianjin = m_strJine = type ? type->minimumRecharge.toPlainText() : u"0"_s;
            ComputeTotal();
        });
    }
    UpdateControls();
    UpdateData(false);
}

void CHychongzhiDlg::ComputeTotal()
{
    // Without a member the base stays 0. carriedBalance decides from the shown status and the
    // no-carry option how much of yufu counts, and the amount field's figure is added to it.
    Decimal base;
    if (const auto &member = m_form->member())
        base = members::carriedBalance(member->yufu, m_form->statusShown() == Expired, m_bNoCarry);
    m_strZonge = (base + shownFigure(m_strJine)).toPlainText();
}

void CHychongzhiDlg::OnChangeCash()
{
    if (isView() || !m_form->member())
        return;
    UpdateData(true);
    // The cash overwrites the amount, so they stay equal until the amount is edited;
    // OnChangeAmount leaves the cash alone.
    m_strJine = m_strXianjin;
    ui::guarded(this, [&] { ComputeTotal(); });
    UpdateData(false);
}

void CHychongzhiDlg::OnChangeAmount()
{
    if (isView() || !m_form->member())
        return;
    UpdateData(true);
    ui::guarded(this, [&] { ComputeTotal(); });
    UpdateData(false);
}

void CHychongzhiDlg::OnFind()
{
    UpdateData(true);
    m_form->pick();
}

void CHychongzhiDlg::OnOptions()
{
    CFuzhuDlg dlg(m_session, this);
    dlg.m_strLei = Group;
    platform::runDialog(&dlg);
    // The options dialog may have changed them, so they are re-read and the amount's read-only
    // state recomputed.
    LoadOptions();
    UpdateControls();
}

void CHychongzhiDlg::OnHelp()
{
    platform::openHelpPage(5, 13);
}

void CHychongzhiDlg::OnOK()
{
    // Fields are read first so the remark and expiry are current for the posting. When
    // handleViewOk reports it handled OK, nothing is posted.
    UpdateData(true);
    if (m_form->handleViewOk())
        return;
    const auto &member = m_form->member();
    if (!member) {
        platform::msg::info(members::kNoMember, this);
        m_edtKahao->setFocus();
        return;
    }
    // A counted stored-value card buys uses, not money: the operator confirms it first.
    bool asksForUses = false;
    // A failure loading the card type ends OK; the uses question comes only when the type says a
    // recharge buys uses.
    if (!ui::guarded(this, [&] {
            const auto type
                = members::loadCardType(m_session.conn(), m_session.userid(), member->lid);
            asksForUses = type && members::rechargeAsksForUses(*type);
        }))
        return;
    if (asksForUses && !platform::msg::ask(members::kRechargeCountsUses, this))
        return;
    if (!PostChongzhi())
        return;
    // The receipt is offered only after a successful posting, by which time the number and total
    // hold the posted values.
    if (platform::msg::ask(u"充值完成,是否打印小票?"_s, this))
        PrintXiaopiao();
    members::showNoticeOutcome(m_notice, m_noticeError, this);
    // The card dialog's opening is for one recharge, so it closes; a menu opening resets for the
    // next member.
    if (m_opener == Opener::CardDialog) {
        accept();
        return;
    }
    ResetForNext();
}

bool CHychongzhiDlg::PostChongzhi()
{
    const auto &member = m_form->member();
    // Cash is checked before the amount; either field refusing its figure stops the posting before
    // anything is sent.
    const std::optional<Decimal> cash = ui::postedFigure(m_edtXianjin, u"充值现金"_s);
    if (!cash)
        return false;
    const std::optional<Decimal> amount = ui::postedFigure(m_edtJine, u"充值金额"_s);
    if (!amount)
        return false;
    cashdesk::RechargeResult result;
    if (!ui::guarded(this, [&] {
            cashdesk::RechargeRequest request;
            request.hyid = member->hyid;
            request.shownCard = m_form->shownCard();
            request.did = m_session.storeId();
            request.ygid = m_session.op().ygid;
            request.cash = *cash;
            request.amount = *amount;
            // The expiry comes from m_dtDaoqi, which UpdateData in OnOK read from the picker.
            request.expiry = m_dtDaoqi.date();
            request.beizhu = m_strBeizhu;
            request.store = m_strDian;
            result = cashdesk::postRecharge(m_session.conn(), m_session.userid(), m_doc, request);
        }))
        return false;
    if (result.refusal) {
        platform::msg::info(*result.refusal, this);
        // Focus goes to the field the refusal concerns: the card field for no member, the picker
        // for an expiry not after today, and otherwise the cash.
        if (*result.refusal == members::kNoMember)
            m_edtKahao->setFocus();
        else if (*result.refusal == members::kExpiryNotAfterToday)
            m_dtpDaoqi->setFocus();
        else
            m_edtXianjin->setFocus();
        return false;
    }
    m_strBianhao = result.bianhao;
    // The total shown becomes the balance the posting returned, replacing the one ComputeTotal
    // estimated.
    m_strZonge = result.balance.toPlainText();
    m_notice = result.notice;
    m_noticeError = result.noticeError;
    UpdateData(false);
    return true;
}

void CHychongzhiDlg::PrintXiaopiao()
{
    members::RechargeReceipt receipt;
    // No time is given for a fresh receipt; PrintStored passes the stored time instead.
    receipt.header
        = { m_strDian, m_strBianhao, QString::number(m_session.op().ygid), std::nullopt };
    receipt.member = { QString::number(m_hyid), m_strMing, m_strHylei };
    receipt.cash = m_strXianjin;
    receipt.credited = m_strJine;
    receipt.total = m_strZonge;
    // The expiry is printed only for a card type with validity.
    if (m_nDaoqi == 1)
        receipt.expiry = m_dtDaoqi.date();
    members::printRechargeReceipt(m_session.conn(), m_session.userid(), receipt, this);
}

void CHychongzhiDlg::PrintStored(const members::StoredOperation &op)
{
    members::RechargeReceipt receipt;
    // The operator who prints is named; the time is the stored one.
    receipt.header = { m_strDian, op.bianhao, QString::number(m_session.op().ygid), op.shijian };
    receipt.member = { QString::number(op.member.hyid), op.member.ming, op.member.lei };
    receipt.cash = op.jine.toPlainText();
    receipt.credited = op.mingxi.toPlainText();
    // The total is the member's present balance, as the view shows it, not the one right after
    // that recharge.
    receipt.total = op.member.yufu.toPlainText();
    if (op.member.szdaoqi)
        receipt.expiry = op.member.daoqi;
    members::printRechargeReceipt(m_session.conn(), m_session.userid(), receipt, this);
}

void CHychongzhiDlg::ResetForNext()
{
    m_form->clear();
    // The next number is claimed at once, so the dialog shows it before a member is found.
    ui::guarded(this, [&] { m_doc.open(m_session.conn(), m_session.userid()); });
    m_strBianhao = m_doc.text();
    m_hyid = 0;
    m_strKahao.clear();
    m_strMing.clear();
    m_strHylei.clear();
    m_strDianhua.clear();
    m_strBeizhu.clear();
    m_strXianjin = m_strJine = m_strZonge = u"0"_s;
    UpdateData(false);
    // With scanning on, the form starts scanning for the next member straight away.
    if (m_chkSaomiao->isChecked())
        m_form->scan();
}
