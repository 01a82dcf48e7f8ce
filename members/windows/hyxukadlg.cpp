/*
 * Posts member card renewals and can also show a stored renewal in view mode. A MemberPanel
 * provides the card, member and figure controls, and the MemberOpForm made from it handles
 * picking, viewing, printing and voiding through callbacks into this dialog. m_doc supplies the
 * renewal number, which is stored for a view and freshly opened for a new renewal. OnOK posts
 * through postRenewal, offers a receipt and shows the notice outcome. It then closes when the card
 * dialog opened it, or otherwise resets for the next card. The options of group xuka control
 * whether the amount may be edited and whether voiding is allowed.
 */
#include "hyxukadlg.h"
#include "memberpanel.h"
#include "members/engine/registration.h"
#include "receiptprinter.h"

#include "accounts/engine/options.h"
#include "accounts/engine/stores.h"
#include "accounts/windows/fuzhudlg.h"
#include "accounts/windows/rightchecks.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/datepicker.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/iconbutton.h"
#include "members/engine/cardtypes.h"
#include "members/engine/kinds.h"
#include "members/engine/renewal.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace tavelro;
using namespace tavelro::members;
using namespace Qt::StringLiterals;

namespace {

// The same group is read by LoadOptions and edited through CFuzhuDlg in OnOptions.
const QString kGroup = u"xuka"_s;

QFont fontOf(const QString &face, int points)
{
    QFont f(face);
    f.setPointSize(points);
    return f;
}

} // namespace

CHyxukaDlg::CHyxukaDlg(tavelro::Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
    , m_doc(members::kinds::Renewal, QString::number(session.op().ygid))
{
    setWindowTitle(QStringLiteral("会员续卡"));
    buildControls();

    // The form is made from widgets that buildControls created, so it must come after
    // buildControls.
    m_form = m_panel->makeForm(m_session, this, m_btnOk, m_edtBeizhu, m_dtpDaoqi, m_edtJine);
    m_form->memberLoaded = [this](const MemberCard &m) { memberLoaded(m); };
    m_form->print = [this](const StoredOperation &op) { printStored(op); };
    // m_bZuofei is read when voiding is attempted, so it follows the latest LoadOptions.
    m_form->allowVoid = [this] { return m_bZuofei; };
    m_form->voidOperation = [this](const StoredOperation &op) {
        // A void is posted against the stored renewal's number.
        return voidRenewal(m_session.conn(), m_session.userid(), op.bianhao);
    };

    connect(m_btnFind, &QPushButton::clicked, m_form.get(), &MemberOpForm::pick);
    connect(m_btnOk, &QPushButton::clicked, this, ui::guard(this, &CHyxukaDlg::OnOK));
    connect(m_btnOptions, &QPushButton::clicked, this, &CHyxukaDlg::OnOptions);
    connect(m_btnHelp, &QPushButton::clicked, this, &CHyxukaDlg::OnHelp);
}

CHyxukaDlg::~CHyxukaDlg() = default;

void CHyxukaDlg::buildControls()
{
    QFont dialogFont(u"宋体"_s);
    dialogFont.setPointSize(9);
    setFont(dialogFont);

    m_panel = new MemberPanel(u"剩余次数(金额):"_s, MemberPanel::Arrangement::Grouped, this);
    m_edtKahao = m_panel->card;
    m_btnFind = m_panel->find;
    m_chkScan = m_panel->scan;
    m_stcBianhao = m_panel->number;
    m_stcMing = m_panel->ming;
    m_stcLei = m_panel->lei;
    m_stcDianhua = m_panel->dianhua;
    m_stcDizhi = m_panel->dizhi;
    m_stcZhuangtai = m_panel->status;
    m_stcShengyu = m_panel->remainder;
    m_stcXiaofei = m_panel->xiaofei;
    m_stcJifen = m_panel->jifen;
    m_edtBeizhu = new CShortEdit(this);
    m_edtJine = new CShuziEdit(figures::Money, this);
    m_edtJine->setFont(fontOf(u"黑体"_s, 18));
    m_dtpDaoqi = ui::datePicker(this);
    m_btnOk = new CIconButton(u"续  卡"_s, this);
    // As the default button, it is the one that Enter presses in the dialog.
    m_btnOk->setDefault(true);
    m_btnOptions = new CIconButton(u"配置"_s, this);
    m_btnHelp = new CIconButton(u"帮助"_s, this);

    auto *remark = new QGroupBox(u"备注"_s, this);
    (new QVBoxLayout(remark))->addWidget(m_edtBeizhu);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(u"续卡金额:"_s, this));
    bottom->addWidget(m_edtJine);
    bottom->addWidget(new QLabel(u"到期:"_s, this));
    bottom->addWidget(m_dtpDaoqi);
    bottom->addStretch();
    bottom->addWidget(m_btnOk);
    bottom->addWidget(m_btnOptions);
    bottom->addWidget(m_btnHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    layout->addWidget(remark);
    layout->addLayout(bottom);
}

bool CHyxukaDlg::OnInitDialog()
{
    // Without the renewal right, the dialog ends as rejected and returns false, before any number
    // is opened.
    if (!accounts::checkDialogRight(m_session, members::RightRenewal, this)) {
        done(QDialog::Rejected);
        return false;
    }
    m_dtpDaoqi->setDate(m_dtDaoqi.date());
    // The expiry is editable only when the card dialog opened this dialog and the type's validity
    // switch is 1. When opened from anywhere else, the picker stays disabled.
    m_dtpDaoqi->setEnabled(m_opener == Opener::CardDialog && m_nLeiDaoqi == 1);
    const bool view = m_mode == Mode::View;
    if (view) {
        // View mode shows the stored number and loads that renewal instead of opening a new
        // number.
        m_doc.show(m_strBianhao);
        m_form->loadView(m_strBianhao);
    } else {
        ui::guarded(this, [&] { m_doc.open(m_session.conn(), m_session.userid()); });
        m_strBianhao = m_doc.text();
        // A card just issued, handed over with its price and uses.
        if (m_hyid != 0) {
            MemberCard m;
            m.hyid = m_hyid;
            m.kahao = m_strKahao;
            // Only the id and the card number go into the form. The name, type and phone handed
            // over go straight onto the labels.
            m_form->setMember(m);
            m_stcMing->setText(m_strMing);
            m_stcLei->setText(m_strHylei);
            m_stcDianhua->setText(m_strDianhua);
        }
        // When no amount was handed over, it starts at 0.
        m_edtJine->setText(m_strJine.isEmpty() ? u"0"_s : m_strJine);
    }
    m_stcBianhao->setText(m_doc.text());
    // UpdateControls also loads the options, so m_bXiugai is current before the amount's read-only
    // state is set.
    UpdateControls();
    ui::guarded(this, [&] {
        // If no store is found, m_strDian keeps its value and is still used in the request and on
        // the receipt.
        if (const auto store
            = accounts::findStore(m_session.conn(), m_session.userid(), m_session.storeId()))
            m_strDian = store->fields.ming;
    });
    return true;
}

void CHyxukaDlg::LoadOptions()
{
    ui::guarded(this, [&] {
        db::Connection &conn = m_session.conn();
        const qint64 userid = m_session.userid();
        m_bDuanxin = accounts::optionOn(conn, userid, kGroup, u"续卡发送短信"_s);
        m_bXiugai = accounts::optionOn(conn, userid, kGroup, u"允许修改续卡金额"_s);
        m_bZuofei = accounts::optionOn(conn, userid, kGroup, u"允许作废"_s);
        m_bBuleiji = accounts::optionOn(conn, userid, kGroup, u"到期不累计"_s);
    });
}

void CHyxukaDlg::UpdateControls()
{
    m_btnOk->SetFlat(false);
    m_btnOk->SetIcon(166);
    m_btnOptions->SetFlat(false);
    m_btnOptions->SetIcon(167);
    m_btnHelp->SetFlat(false);
    m_btnHelp->SetIcon(238);
    // Reading the options here means a change in the options dialog takes effect at once, since
    // OnOptions calls this afterwards.
    LoadOptions();
    // The amount can be edited only outside view mode and when 允许修改续卡金额 is on.
    m_edtJine->setReadOnly(m_form->isViewMode() || !m_bXiugai);
}

void CHyxukaDlg::memberLoaded(const MemberCard &m)
{
    m_hyid = m.hyid;
    m_strKahao = m.kahao;
    m_strMing = m.ming;
    m_strHylei = m.lei;
    m_strDianhua = m.dianhua;
    m_nLeiDaoqi = m.szdaoqi ? 1 : 0;
    // In view mode it returns before the amount, so the stored figures stay on screen.
    if (m_form->isViewMode())
        return;
    QString amount = u"0"_s;
    m_strShu = u"0"_s;
    // For a counted card, the amount and the uses come from the type's first counted goods, for
    // example 300 and 10. A stored-value card, or a type without counted goods, leaves both at 0.
    if (m.jici) {
        const std::optional<CardType> type
            = loadCardType(m_session.conn(), m_session.userid(), m.lid);
        if (const CountedGoods *first = type ? type->firstCounted() : nullptr) {
            amount = first->jine.toPlainText();
            m_strShu = first->shu.toPlainText();
        }
    }
    m_strJine = amount;
    m_edtJine->setText(amount);
}

void CHyxukaDlg::OnOK()
{
    // In view mode the form handles OK itself and nothing is posted.
    if (m_form->handleViewOk())
        return;
    const std::optional<Decimal> amount = ui::postedFigure(m_edtJine, u"续卡金额"_s);
    // When postedFigure rejects the amount it returns no value, and nothing is posted.
    if (!amount)
        return;
    RenewalRequest request;
    // The card comes from the form, not from m_hyid.
    request.hyid = m_form->hyid();
    request.shownCard = m_form->shownCard();
    request.did = m_session.storeId();
    request.ygid = m_session.op().ygid;
    request.amount = *amount;
    request.expiry = m_dtpDaoqi->date();
    request.beizhu = m_edtBeizhu->text();
    request.store = m_strDian;

    const RenewalResult result = postRenewal(m_session.conn(), m_session.userid(), m_doc, request);
    if (result.refusal) {
        platform::msg::info(*result.refusal, this);
        // The refusal's field decides where the focus goes. Any other field value gets only the
        // message.
        if (result.field == RenewalField::Card)
            m_edtKahao->setFocus();
        else if (result.field == RenewalField::Expiry)
            m_dtpDaoqi->setFocus();
        else if (result.field == RenewalField::Amount)
            m_edtJine->setFocus();
        return;
    }
    m_strBianhao = result.bianhao;
    m_stcBianhao->setText(result.bianhao);
    if (platform::msg::ask(u"续卡完成,是否打印小票?"_s, this))
        printReceipt(result.bianhao, std::nullopt, m_edtJine->text(), result.expiry);
    // The notice outcome is shown whatever the answer about the receipt was.
    showNoticeOutcome(result.notice, result.noticeError, this);
    // When the card dialog opened it, the dialog closes on the first successful renewal and keeps
    // its number and card.
    if (m_opener == Opener::CardDialog) {
        accept();
        return;
    }
    resetForNext();
}

void CHyxukaDlg::resetForNext()
{
    // A new number is opened so the next renewal does not reuse the one just posted.
    ui::guarded(this, [&] { m_doc.open(m_session.conn(), m_session.userid()); });
    m_strBianhao = m_doc.text();
    m_stcBianhao->setText(m_strBianhao);
    m_form->clear();
    m_edtJine->setText(u"0"_s);
    m_strJine = u"0"_s;
    m_strShu = u"0"_s;
    m_hyid = 0;
    m_strKahao.clear();
    m_strMing.clear();
    m_strHylei.clear();
    m_strDianhua.clear();
    // In scan mode the form starts reading the next card right away.
    if (m_chkScan->isChecked())
        m_form->scan();
}

void CHyxukaDlg::printReceipt(const QString &bianhao, const std::optional<QDateTime> &stored,
                              const QString &amount, const std::optional<QDate> &expiry)
{
    RenewalReceipt receipt;
    // The header carries the store name, the renewal number, the operator's ygid and, for a
    // reprint, the stored time.
    receipt.header = { m_strDian, bianhao, QString::number(m_session.op().ygid), stored };
    receipt.member = { QString::number(m_hyid), m_strMing, m_strHylei };
    receipt.amount = amount;
    receipt.expiry = expiry;
    printRenewalReceipt(m_session.conn(), m_session.userid(), receipt, this);
}

void CHyxukaDlg::printStored(const StoredOperation &op)
{
    std::optional<QDate> expiry;
    // The expiry is printed only for cards whose validity switch is set.
    if (op.member.szdaoqi)
        expiry = op.member.daoqi;
    printReceipt(op.bianhao, op.shijian, op.jine.toPlainText(), expiry);
}

void CHyxukaDlg::OnOptions()
{
    CFuzhuDlg dlg(m_session, this);
    dlg.m_strLei = kGroup;
    platform::runDialog(&dlg);
    UpdateControls();
}

void CHyxukaDlg::OnHelp()
{
    platform::openHelpPage(5, 14);
}
