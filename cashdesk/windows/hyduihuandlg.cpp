/*
 * Runs the points-for-gift redemption dialog around a MemberPanel and the MemberOpForm it makes;
 * the form does the card lookup and reports a loaded member through memberLoaded. Widget values
 * pass through the m_str fields: UpdateData(true) copies the editable widgets into them and
 * UpdateData(false) writes all of them back, so handlers save first, change the strings, then show
 * them. OK sends a RedemptionRequest to redemptionCheck and then to postRedemption, with an
 * optional member verification between the two, and a refusal moves focus to the field it names.
 * The gift box is refilled whenever the session signals the Gifts topic.
 */
#include "hyduihuandlg.h"

#include "accounts/engine/options.h"
#include "accounts/engine/stores.h"
#include "accounts/windows/fuzhudlg.h"
#include "accounts/windows/rightchecks.h"
#include "cashdesk/engine/redemption.h"
#include "cashdesk/engine/registration.h"
#include "cashdesk/engine/topics.h"
#include "deskfields.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/iconbutton.h"
#include "members/windows/memberopform.h"
#include "members/windows/memberpanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// The options group under which 配置 stores this dialog's switches and from which LoadOptions reads
// 验证会员.
const QString Group = u"duihuan"_s;

// The 18-point 黑体 face used by the three points fields.
QFont bigFont()
{
    QFont font(u"黑体"_s);
    font.setPointSize(18);
    return font;
}

} // namespace

CHyduihuanDlg::CHyduihuanDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(u"积分兑换"_s);
    auto *panel = new members::MemberPanel(u"剩余金额(次):"_s,
                                           members::MemberPanel::Arrangement::Plain, this);
    // The panel creates these widgets; the dialog keeps plain pointers to them under its own
    // names.
    m_edtKahao = panel->card;
    m_btnFind = panel->find;
    m_stcMing = panel->ming;
    m_stcHylei = panel->lei;
    m_stcDianhua = panel->dianhua;
    m_stcDizhi = panel->dizhi;
    m_stcZhuangtai = panel->status;
    m_stcShengyu = panel->remainder;
    m_stcXiaofei = panel->xiaofei;
    m_stcJifen = panel->jifen;
    m_cboWupin = new QComboBox(this);
    m_cboWupin->setEditable(true);
    // A gift's name is a short text, capped as every name is.
    m_cboWupin->setLineEdit(new CShortEdit(m_cboWupin));
    // Typing a name never adds a combo item; items come only from FillGifts.
    m_cboWupin->setInsertPolicy(QComboBox::NoInsert);
    // The gift kept from the last redemption is replaced by what is typed, not added to.
    cashdesk::selectOnFocus(m_cboWupin, m_cboWupin->lineEdit());
    m_btnClear = new QPushButton(u"清空"_s, this);
    m_edtJifen1 = new QLineEdit(this);
    // Only the points to redeem are editable, and only as whole numbers; the points before and
    // after are computed and shown read-only.
    m_edtJifen2 = new CShuziEdit(figures::Whole, this);
    m_edtJifen3 = new QLineEdit(this);
    m_edtJifen1->setReadOnly(true);
    m_edtJifen3->setReadOnly(true);
    m_edtBeizhu = new CShortEdit(this);
    m_btnOk = new CIconButton(u"确定"_s, this);
    m_btnOptions = new CIconButton(u"配置"_s, this);
    m_btnHelp = new CIconButton(u"帮助"_s, this);
    const QFont big = bigFont();
    // The cast lets the CShuziEdit sit in one list with the plain QLineEdits.
    for (QLineEdit *field : { m_edtJifen1, static_cast<QLineEdit *>(m_edtJifen2), m_edtJifen3 })
        field->setFont(big);
    const std::pair<CIconButton *, int> icons[]
        = { { m_btnOk, 166 }, { m_btnOptions, 167 }, { m_btnHelp, 238 } };
    for (const auto &[button, icon] : icons) {
        button->SetIcon(icon);
        button->SetFlat(true);
    }
    // Return never presses OK: the card field's Return looks the member up.
    m_btnOk->setAutoDefault(false);

    auto *points = new QGridLayout;
    points->addWidget(new QLabel(u"兑换物品:"_s, this), 0, 0);
    points->addWidget(m_cboWupin, 0, 1);
    points->addWidget(m_btnClear, 0, 2);
    points->addWidget(new QLabel(u"累计积分:"_s, this), 1, 0);
    points->addWidget(m_edtJifen1, 1, 1);
    points->addWidget(new QLabel(u"兑换积分:"_s, this), 2, 0);
    points->addWidget(m_edtJifen2, 2, 1);
    points->addWidget(new QLabel(u"剩余积分:"_s, this), 3, 0);
    points->addWidget(m_edtJifen3, 3, 1);
    auto *remark = new QGroupBox(u"备注"_s, this);
    (new QVBoxLayout(remark))->addWidget(m_edtBeizhu);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnOptions);
    buttons->addWidget(m_btnHelp);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(points);
    layout->addWidget(remark);
    layout->addLayout(buttons);

    // A click into the points to redeem selects them, as one into the card field does.
    m_form = panel->makeForm(session, this, m_btnOk, m_edtBeizhu, nullptr, m_edtJifen2);
    for (QLineEdit *field : { m_edtJifen1, m_edtJifen3 }) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, members::MemberOpForm::AlertColor);
        field->setPalette(palette);
    }
    // The form calls back here once a member is loaded, so the points before and the points left
    // follow the new card.
    m_form->memberLoaded = [this](const members::MemberCard &m) { OnMemberLoaded(m); };

    connect(m_btnOk, &QPushButton::clicked, this, &CHyduihuanDlg::OnOK);
    connect(m_btnFind, &QPushButton::clicked, this, &CHyduihuanDlg::OnFind);
    connect(m_btnClear, &QPushButton::clicked, this, &CHyduihuanDlg::OnClearGifts);
    connect(m_btnOptions, &QPushButton::clicked, this, &CHyduihuanDlg::OnOptions);
    connect(m_btnHelp, &QPushButton::clicked, this, &CHyduihuanDlg::OnHelp);
    // textEdited fires only on typing and not on setText, so writing the field from
    // UpdateData(false) does not trigger a recompute.
    connect(m_edtJifen2, &QLineEdit::textEdited, this, &CHyduihuanDlg::OnChangeJifen);
    // A gift named at OK joins the list at once; 清空 empties it.
    m_session.watch(this, { cashdesk::topics::Gifts },
                    [this] { ui::guarded(this, [this] { FillGifts(); }); });
}

CHyduihuanDlg::~CHyduihuanDlg() = default;

bool CHyduihuanDlg::OnInitDialog()
{
    // Without the redemption right the dialog closes as rejected, and init reports failure.
    if (!accounts::checkDialogRight(m_session, cashdesk::RightRedemption, this)) {
        done(QDialog::Rejected);
        return false;
    }
    db::Connection &conn = m_session.conn();
    const qint64 userid = m_session.userid();
    // The first gift is offered.
    ui::guarded(this, [&] { FillGifts(); });
    // An empty list gives index -1, so the box starts blank.
    m_cboWupin->setCurrentIndex(m_cboWupin->count() > 0 ? 0 : -1);
    // The choice is copied into m_strWupin, because the UpdateData(false) below sets the box's
    // text from that string and would otherwise blank it.
    m_strWupin = m_cboWupin->currentText();
    ui::guarded(this, [&] {
        // The store's name replaces the 本店 default only when the store is found. A missing store
        // or a failed read keeps the default.
        if (const auto store = accounts::findStore(conn, userid, m_session.storeId()))
            m_strDian = store->fields.ming;
    });
    LoadOptions();
    UpdateData(false);
    m_edtKahao->setFocus();
    return true;
}

void CHyduihuanDlg::FillGifts()
{
    // In the order they were added, the gift in the box kept as it stands.
    const QList<cashdesk::Gift> gifts = cashdesk::listGifts(m_session.conn(), m_session.userid());
    const QString shown = m_cboWupin->currentText();
    m_cboWupin->clear();
    for (const cashdesk::Gift &gift : gifts)
        m_cboWupin->addItem(gift.wupin, gift.hydhid);
    // findText gives -1 for a typed name that is not in the list. setEditText then puts the text
    // back, so the operator's entry survives the refill.
    m_cboWupin->setCurrentIndex(m_cboWupin->findText(shown));
    m_cboWupin->setEditText(shown);
}

void CHyduihuanDlg::UpdateData(bool saveAndValidate)
{
    // This direction reads only the three editable fields; the points before and after are never
    // read back from the widgets.
    if (saveAndValidate) {
        m_strWupin = m_cboWupin->currentText();
        m_strJifen2 = m_edtJifen2->text();
        m_strBeizhu = m_edtBeizhu->text();
        return;
    }
    // This direction writes every field, the computed points before and after included.
    m_cboWupin->setEditText(m_strWupin);
    m_edtJifen1->setText(m_strJifen1);
    m_edtJifen2->setText(m_strJifen2);
    m_edtJifen3->setText(m_strJifen3);
    m_edtBeizhu->setText(m_strBeizhu);
}

void CHyduihuanDlg::LoadOptions()
{
    ui::guarded(this, [&] {
        // If the read fails, m_bYanzheng keeps its previous value.
        m_bYanzheng = accounts::optionOn(m_session.conn(), m_session.userid(), Group,
                                         u"验证会员"_s);
    });
}

void CHyduihuanDlg::OnMemberLoaded(const members::MemberCard &member)
{
    // What the operator typed into the other fields before the lookup stays.
    UpdateData(true);
    m_strJifen1 = member.jifen.toPlainText();
    // The remainder is recomputed from the loaded member and the points already entered, then
    // every field is written back.
    UpdateRemaining();
    UpdateData(false);
}

void CHyduihuanDlg::UpdateRemaining()
{
    // With no member loaded, the points before count as zero. With a member, for example 200
    // points before and 50 to redeem give 150 left.
    const Decimal before = m_form->member() ? m_form->member()->jifen : Decimal();
    // If the subtraction throws, the assignment never happens and m_strJifen3 keeps its previous
    // text.
    ui::guarded(this, [&] { m_strJifen3 = (before - shownFigure(m_strJifen2)).toPlainText(); });
}

void CHyduihuanDlg::OnChangeJifen()
{
    UpdateData(true);
    UpdateRemaining();
    // Only the remainder field is written, so the points field being typed into keeps its text and
    // cursor.
    m_edtJifen3->setText(m_strJifen3);
}

void CHyduihuanDlg::OnFind()
{
    // The typed fields are saved first, so when the lookup reaches OnMemberLoaded it writes back
    // the operator's entries rather than stale strings.
    UpdateData(true);
    m_form->pick();
}

void CHyduihuanDlg::OnClearGifts()
{
    // No leaves the list untouched.
    if (!platform::msg::ask(u"确定要清空所有兑换物品吗?"_s, this))
        return;
    // A failed clear returns before the message and leaves the box's text as it is.
    if (!ui::guarded(this, [&] { cashdesk::clearGifts(m_session.conn(), m_session.userid()); }))
        return;
    platform::msg::info(cashdesk::kGiftsCleared, this);
    // Only the edit text is blanked here; the listed items are refilled by FillGifts when the
    // Gifts topic is signalled.
    m_cboWupin->setEditText(QString());
}

void CHyduihuanDlg::OnOptions()
{
    CFuzhuDlg dlg(m_session, this);
    // The options dialog opens on this dialog's group. The switch is read again afterwards, since
    // the operator may have changed it.
    dlg.m_strLei = Group;
    platform::runDialog(&dlg);
    LoadOptions();
}

void CHyduihuanDlg::OnHelp()
{
    platform::openHelpPage(5, 15);
}

void CHyduihuanDlg::OnOK()
{
    // Saving first lets the request carry the gift and the remark as they are on screen.
    UpdateData(true);
    cashdesk::RedemptionRequest request;
    request.hyid = m_form->hyid();
    request.shownCard = m_form->shownCard();
    request.did = m_session.storeId();
    request.ygid = m_session.op().ygid;
    request.beizhu = m_strBeizhu;
    request.store = m_strDian;
    request.wupin = m_strWupin;
    db::Connection &conn = m_session.conn();
    const qint64 userid = m_session.userid();
    // Shows a refusal and moves focus to the field it concerns. It returns false when the result
    // carries no refusal, which lets OK go on.
    const auto refused = [this](const cashdesk::RedemptionResult &result) {
        if (!result.refusal)
            return false;
        // The too-many refusal gets an error box with an exclamation icon; any other refusal gets
        // an information box.
        if (*result.refusal == cashdesk::kRedeemTooMany)
            platform::messageBox({ u"报错信息"_s, *result.refusal, platform::Buttons::Ok,
                                   platform::Icon::Exclamation, this });
        else
            platform::msg::info(*result.refusal, this);
        switch (result.field) {
        case cashdesk::RedemptionResult::Field::Card:
            m_edtKahao->setFocus();
            break;
        case cashdesk::RedemptionResult::Field::Gift:
            m_cboWupin->setFocus();
            break;
        case cashdesk::RedemptionResult::Field::Points:
            m_edtJifen2->setFocus();
            break;
        }
        return true;
    };

    // A points entry that does not yield a figure stops OK here, before any check is made.
    const std::optional<Decimal> points = ui::postedFigure(m_edtJifen2, u"兑换积分"_s);
    if (!points)
        return;
    request.points = *points;
    cashdesk::RedemptionResult result;
    // The check runs before the verification, so a refused request never asks the member to
    // verify. A failed read also stops OK.
    if (!ui::guarded(this, [&] { result = cashdesk::redemptionCheck(conn, userid, request); })
        || refused(result))
        return;
    if (m_bYanzheng && !members::verifyMember(m_session, m_form->member()->dianhua, this))
        return;
    // Posting can still refuse; that refusal is shown and focused the same way as the check's.
    if (!ui::guarded(this, [&] { result = cashdesk::postRedemption(conn, userid, request); })
        || refused(result))
        return;
    platform::msg::done(cashdesk::kRedeemDone, this);
    members::showNoticeOutcome(result.notice, result.noticeError, this);
    ResetForNext();
}

void CHyduihuanDlg::ResetForNext()
{
    // The gift and the points stay for the next member.
    m_form->clear();
    m_strBeizhu.clear();
    // The points before and after go back to 0. The gift, the points to redeem and the store name
    // stay in their strings, so UpdateData(false) shows them again for the next card.
    m_strJifen1 = m_strJifen3 = u"0"_s;
    UpdateData(false);
    m_edtKahao->setFocus();
}
