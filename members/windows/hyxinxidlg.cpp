/*
 * Implements the member card dialog, used both to issue a new card and to edit a stored one. The
 * constructor builds the form and subscribes to the card types topic so the type list stays
 * current. OnInitDialog checks the members right, fills the types and salespeople and reads the
 * two card options (back entry and expiry editing); in Edit mode it also loads the member.
 * UpdateMode then decides which figures and dates can be typed. OnOK sends the form() snapshot to
 * AddMember or UpdateMember by mode, and any refusal comes back through refused(), which focuses
 * the field at fault. A successful add can chain into a renewal or a first recharge through
 * startFirstPosting, then clears the form for the next card unless the picker opened the dialog.
 */
#include "hyxinxidlg.h"
#include "hyleidlg.h"

#include "firstposting.h"
#include "hyxukadlg.h"
#include "messageopener.h"

#include "members/engine/notices.h"
#include "members/engine/topics.h"

#include "accounts/engine/options.h"
#include "accounts/windows/dialogform.h"
#include "accounts/windows/fuzhudlg.h"
#include "accounts/windows/rightchecks.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/clock.h"
#include "foundation/session/session.h"
#include "foundation/ui/datepicker.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/iconbutton.h"
#include "foundation/util/nongli.h"
#include "foundation/util/pinyin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// Used for the big figures, the *重要 mark and the back-entry banner.
const QColor kFigureColour(158, 48, 1);
// UpdateMode picks one of the two banners from m_bBulu.
const QString kOldMemberBanner = u"****老会员补录模式****"_s;
const QString kNewMemberBanner = u"****新会员新增模式****"_s;

// The card type dialog, opened to add one type on behalf of this dialog. True when it saved one;
// `created` then holds the name typed there.
bool addCardType(Session &session, QWidget *parent, QString *created)
{
    CHyleiDlg dlg(session, parent);
    dlg.m_mode = CHyleiDlg::Mode::Add;
    // The CardDialog opener tells the type dialog that it was opened from the card dialog, not
    // from the list.
    dlg.m_opener = CHyleiDlg::Opener::CardDialog;
    if (platform::runDialog(&dlg) != QDialog::Accepted)
        return false;
    *created = dlg.m_strMing;
    return true;
}

void setBigRedFont(QWidget *edit)
{
    // 18-point 黑体, used for the card number and the three figure fields.
    QFont font(u"黑体"_s);
    font.setPointSize(18);
    edit->setFont(font);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, kFigureColour);
    edit->setPalette(palette);
}

QLineEdit *figureEdit(const FigureRule &rule, QWidget *parent)
{
    auto *edit = new CShuziEdit(rule, parent);
    setBigRedFont(edit);
    return edit;
}

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

CIconButton *raisedButton(const QString &text, int icon, QWidget *parent)
{
    auto *button = new CIconButton(text, parent);
    button->SetFlat(false);
    button->SetIcon(icon);
    return button;
}

// The dialog's own message boxes that differ from the common kinds.
void showPlain(const QString &caption, const QString &text, platform::Icon icon, QWidget *parent)
{
    platform::messageBox({ caption, text, platform::Buttons::Ok, icon, parent });
}

} // namespace

CHyxinxiDlg::CHyxinxiDlg(Session &session, QWidget *parent)
    : tavelro::ui::FormDialog(parent)
    , m_session(session)
{
    setWindowTitle(u"会员管理"_s);
    accounts::form::useDialogFont(this);

    // Created in the order the focus goes through them.
    m_edtKahao = new CShortEdit(this);
    setBigRedFont(m_edtKahao);
    m_cboLei = new QComboBox(this);
    m_btnLei = new QPushButton(u"设置"_s, this);
    m_edtMing = new CShortEdit(this);
    m_edtPinyin = new CShortEdit(this);
    // The phone field takes only digits.
    m_edtDianhua = new CShuziEdit(figures::Digits, this);
    m_edtDizhi = new CShortEdit(this);
    m_dtpShengri = ui::datePicker(this);
    m_chkNongli = new QCheckBox(u"农历"_s, this);
    m_edtQq = new CShortEdit(this);
    m_edtZheng = new CShortEdit(this);
    m_btnDuanxin = new QPushButton(u"发送短信"_s, this);
    // Points are whole; consumption and balance are money (a counted card's uses alike).
    m_edtJifen = figureEdit(figures::Whole, this);
    m_edtXiaofei = figureEdit(figures::Money, this);
    m_edtYufu = figureEdit(figures::Money, this);
    m_cboYuangong = new QComboBox(this);
    m_edtBeizhu = new CLongEdit(this);
    m_dtpDaoqi = ui::datePicker(this);
    m_chkZuofei = new QCheckBox(u"作废"_s, this);
    // Edit mode renames this button to 保存.
    m_btnOk = raisedButton(u"发卡"_s, 166, this);
    m_btnPeizhi = raisedButton(u"配置"_s, 167, this);
    m_btnBangzhu = raisedButton(u"帮助"_s, 238, this);
    m_stcXiaofei = label(u"消费金额:"_s, this);
    m_stcYufu = label(u"卡内余额:"_s, this);
    // Starts as the new-member banner; UpdateMode sets its text and colour from the back-entry
    // option.
    m_stcBanner = accounts::form::colouredLabel(kNewMemberBanner, Qt::blue, this);
    QFont bannerFont(u"黑体"_s);
    bannerFont.setPointSize(12);
    m_stcBanner->setFont(bannerFont);

    // The figures start at "0"; UpdateMode makes them read-only unless back entry is on.
    for (QLineEdit *figure : { m_edtJifen, m_edtXiaofei, m_edtYufu })
        figure->setText(u"0"_s);
    // Both pickers start at today. OnInitDialog then moves the birthday to 1990-01-01 before any
    // member is loaded.
    const QDate today = platform::today();
    m_dtpShengri->setDate(today);
    m_dtpDaoqi->setDate(today);

    auto *basics = new QGroupBox(u"基本信息"_s, this);
    auto *b = new QGridLayout(basics);
    b->addWidget(label(u"卡  号:"_s, this), 0, 0);
    b->addWidget(m_edtKahao, 0, 1, 1, 3);
    b->addWidget(label(u"会员类别:"_s, this), 1, 0);
    b->addWidget(m_cboLei, 1, 1);
    b->addWidget(m_btnLei, 1, 2);
    b->addWidget(label(u"姓  名:"_s, this), 2, 0);
    b->addWidget(m_edtMing, 2, 1);
    b->addWidget(label(u"拼音码:"_s, this), 2, 2);
    b->addWidget(m_edtPinyin, 2, 3);
    b->addWidget(label(u"联系手机:"_s, this), 3, 0);
    b->addWidget(m_edtDianhua, 3, 1);
    b->addWidget(accounts::form::colouredLabel(u"*重要"_s, kFigureColour, this), 3, 2);
    b->addWidget(label(u"联系地址:"_s, this), 4, 0);
    b->addWidget(m_edtDizhi, 4, 1, 1, 3);
    b->addWidget(label(u"生  日:"_s, this), 5, 0);
    b->addWidget(m_dtpShengri, 5, 1);
    b->addWidget(m_chkNongli, 5, 2);
    b->addWidget(label(u"QQ号:"_s, this), 6, 0);
    b->addWidget(m_edtQq, 6, 1);
    b->addWidget(label(u"证件号码:"_s, this), 6, 2);
    b->addWidget(m_edtZheng, 6, 3);
    b->addWidget(m_btnDuanxin, 7, 3);

    auto *money = new QGroupBox(u"消费与金额信息"_s, this);
    auto *m = new QGridLayout(money);
    m->addWidget(label(u"积  分:"_s, this), 0, 0);
    m->addWidget(m_edtJifen, 0, 1);
    m->addWidget(m_stcXiaofei, 1, 0);
    m->addWidget(m_edtXiaofei, 1, 1);
    m->addWidget(m_stcYufu, 2, 0);
    m->addWidget(m_edtYufu, 2, 1);
    m->addWidget(label(u"销 售 员:"_s, this), 3, 0);
    m->addWidget(m_cboYuangong, 3, 1);
    m->addWidget(label(u"到    期:"_s, this), 4, 0);
    m->addWidget(m_dtpDaoqi, 4, 1);
    m->addWidget(m_chkZuofei, 5, 1);

    auto *remark = new QGroupBox(u"备注"_s, this);
    (new QVBoxLayout(remark))->addWidget(m_edtBeizhu);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stcBanner, 0, Qt::AlignHCenter);
    layout->addWidget(basics);
    layout->addWidget(money);
    layout->addWidget(remark);
    layout->addLayout(accounts::form::buttonRow({ m_btnOk, m_btnPeizhi, m_btnBangzhu }));

    // Only a stored card has a member to send to.
    m_btnDuanxin->setEnabled(false);
    // Voiding is offered only in Edit mode (see OnInitDialog).
    m_chkZuofei->setEnabled(false);

    // OnOK needs no guard of its own, because AddMember and UpdateMember wrap their database
    // calls.
    connect(m_btnOk, &QPushButton::clicked, this, &CHyxinxiDlg::OnOK);
    connect(m_btnLei, &QPushButton::clicked, this, ui::guard(this, &CHyxinxiDlg::OnCardType));
    connect(m_btnPeizhi, &QPushButton::clicked, this, ui::guard(this, &CHyxinxiDlg::OnOptions));
    connect(m_btnBangzhu, &QPushButton::clicked, this, &CHyxinxiDlg::OnHelp);
    connect(m_btnDuanxin, &QPushButton::clicked, this, &CHyxinxiDlg::OnSendMessage);
    // Only the operator's own changes act: filling the fields recomputes nothing.
    connect(m_edtMing, &QLineEdit::textEdited, this, &CHyxinxiDlg::OnChangeName);
    // clicked fires only on the operator's click, so showForm ticking 农历 converts nothing.
    connect(m_chkNongli, &QCheckBox::clicked, this, &CHyxinxiDlg::OnLunarCheck);
    // activated fires only on the operator's choice, so the setCurrentIndex calls in showForm and
    // RefreshTypes do not run OnSelchangeCategory.
    connect(m_cboLei, &QComboBox::activated, this,
            ui::guard(this, &CHyxinxiDlg::OnSelchangeCategory));

    // A type added through 设置 is offered at once.
    m_session.watch(this, { members::topics::CardTypes },
                    [this] { ui::guarded(this, [this] { RefreshTypes(); }); });

    watchKeys();
}

CHyxinxiDlg::~CHyxinxiDlg() = default;

bool CHyxinxiDlg::OnInitDialog()
{
    // The right is checked before anything is loaded; a refusal closes the dialog as rejected.
    if (!accounts::checkDialogRight(m_session, MembersRight, this)) {
        done(QDialog::Rejected);
        return false;
    }
    // Only LoadMember can clear this, so in Add mode it stays true.
    bool found = true;
    const bool loaded = ui::guarded(this, [&] {
        db::Connection &conn = m_session.conn();
        fillTypes();
        m_cboYuangong->addItems(members::salespersonNames(conn, m_session.userid()));
        const QString me = members::salespersonName(conn, m_session.userid(), m_session.op().ygid);
        // The operator's own salesperson is chosen by prefix match; an empty name, or none found,
        // leaves nothing chosen.
        m_cboYuangong->setCurrentIndex(
            me.isEmpty() ? -1 : m_cboYuangong->findText(me, Qt::MatchStartsWith));
        // The default birthday for a new card; a stored member's valid birthday replaces it in
        // LoadMember.
        m_dtpShengri->setDate(QDate(1990, 1, 1));
        LoadOptions();
        if (m_mode == Mode::Edit) {
            m_chkZuofei->setEnabled(true);
            m_btnDuanxin->setEnabled(members::hasMessageOpener());
            m_btnOk->setText(u"保存"_s);
            found = LoadMember();
        }
        // Taken after loading, so this is the member's birthday in Edit mode and 1990-01-01 in Add
        // mode. OnLunarCheck and the reset after an add return to it.
        m_dtInitialBirthday = m_dtpShengri->date();
        // Must come after LoadOptions and LoadMember, because it reads m_bBulu, m_bJournalled and
        // m_nLeiDaoqi.
        UpdateMode();
    });
    if (!loaded || !found) {
        done(QDialog::Rejected);
        return false;
    }
    return true;
}

void CHyxinxiDlg::fillTypes()
{
    m_cboLei->clear();
    m_cboLei->addItems(members::cardTypeNames(m_session.conn(), m_session.userid()));
    // The first type is chosen when there is any.
    m_cboLei->setCurrentIndex(m_cboLei->count() > 0 ? 0 : -1);
}

void CHyxinxiDlg::RefreshTypes()
{
    // The operator's choice stays while its type does.
    const QString chosen = m_cboLei->currentIndex() >= 0 ? m_cboLei->currentText() : QString();
    const QStringList names = members::cardTypeNames(m_session.conn(), m_session.userid());
    m_cboLei->clear();
    m_cboLei->addItems(names);
    // If the chosen type has gone, findText gives -1 and nothing is chosen; if nothing was chosen,
    // nothing stays chosen.
    m_cboLei->setCurrentIndex(chosen.isEmpty() ? -1 : m_cboLei->findText(chosen));
}

void CHyxinxiDlg::LoadOptions()
{
    db::Connection &conn = m_session.conn();
    // Both options are read for the account again after 配置 (see OnOptions).
    m_bBulu = accounts::optionOn(conn, m_session.userid(), members::kCardOptionGroup,
                                 members::kBackEntryOption);
    m_bXiugaiQixian = accounts::optionOn(conn, m_session.userid(), members::kCardOptionGroup,
                                         members::kExpiryEditOption);
}

bool CHyxinxiDlg::LoadMember()
{
    // The banner is hidden for an edit; UpdateMode still sets its text, but it stays hidden.
    m_stcBanner->hide();
    const std::optional<members::StoredMemberCard> card
        = members::loadMemberCard(m_session.conn(), m_session.userid(), m_hyid);
    if (!card) {
        showPlain(u"错误信息"_s, members::kMemberMissing, platform::Icon::None, this);
        return false;
    }
    showForm(card->form);
    m_bJournalled = card->hasJournal;
    // The stored card's flag; UpdateMode replaces it with the current type's daoqi when the type
    // is found.
    m_nLeiDaoqi = card->typeExpires ? 1 : 0;
    return true;
}

bool CHyxinxiDlg::showType(const std::optional<members::CardType> &type)
{
    // Only the labels change: a counted type shows counts, while an unknown type or none shows
    // money.
    const bool counts = type && type->jici;
    m_stcXiaofei->setText(counts ? u"消费次数:"_s : u"消费金额:"_s);
    m_stcYufu->setText(counts ? u"剩余次数:"_s : u"卡内余额:"_s);
    // An unknown type leaves m_nLeiDaoqi at its previous value.
    if (type)
        m_nLeiDaoqi = type->daoqi ? 1 : 0;
    return type.has_value();
}

void CHyxinxiDlg::UpdateMode()
{
    if (m_cboLei->currentIndex() >= 0)
        showType(
            members::cardTypeNamed(m_session.conn(), m_session.userid(), m_cboLei->currentText()));
    else
        showType(std::nullopt);
    m_stcBanner->setText(m_bBulu ? kOldMemberBanner : kNewMemberBanner);
    QPalette palette = m_stcBanner->palette();
    palette.setColor(QPalette::WindowText, m_bBulu ? kFigureColour : QColor(Qt::blue));
    m_stcBanner->setPalette(palette);
    // Figures that postings moved stay theirs, back entry or not.
    const bool typedFigures = m_bBulu && !(m_mode == Mode::Edit && m_bJournalled);
    for (QLineEdit *figure : { m_edtJifen, m_edtXiaofei, m_edtYufu })
        figure->setReadOnly(!typedFigures);
    const bool editing = m_mode == Mode::Edit;
    // Example: an expiring type in Edit mode with 允许修改会员卡期限 off gives 1 == 1 && (false || false),
    // so the picker is disabled. The same type in Add mode is enabled.
    m_dtpDaoqi->setEnabled(m_nLeiDaoqi == 1 && (!editing || m_bXiugaiQixian));
}

void CHyxinxiDlg::OnSelchangeCategory()
{
    // Unlike UpdateMode this leaves the figures and the banner alone, and for an unknown type the
    // picker keeps its state.
    const bool known = showType(
        members::cardTypeNamed(m_session.conn(), m_session.userid(), m_cboLei->currentText()));
    // An edit moves the expiry only with 允许修改会员卡期限, whichever type is chosen.
    if (known)
        m_dtpDaoqi->setEnabled(m_nLeiDaoqi == 1 && (m_mode != Mode::Edit || m_bXiugaiQixian));
}

void CHyxinxiDlg::OnCardType()
{
    QString created;
    // The list has the new type already (see the constructor): it is chosen.
    if (addCardType(m_session, this, &created))
        m_cboLei->setCurrentIndex(m_cboLei->findText(created, Qt::MatchStartsWith));
    // Relabels whether or not a type was added, because the topic watch may already have rebuilt
    // and re-chosen the list.
    showType(m_cboLei->currentIndex() >= 0 ? members::cardTypeNamed(
                 m_session.conn(), m_session.userid(), m_cboLei->currentText())
                                           : std::nullopt);
}

void CHyxinxiDlg::OnOptions()
{
    CFuzhuDlg dlg(m_session, this);
    // The options dialog opens on the card option group. Rereading the options and rerunning
    // UpdateMode afterwards lets a changed back-entry or expiry option act on the open form.
    dlg.m_strLei = members::kCardOptionGroup;
    platform::runDialog(&dlg);
    LoadOptions();
    UpdateMode();
}

void CHyxinxiDlg::OnHelp()
{
    platform::openHelpPage(4, 9);
}

void CHyxinxiDlg::OnSendMessage()
{
    const QString phone = m_edtDianhua->text();
    // The number is checked before the message window opens; an unusable one gets an information
    // box and nothing is sent.
    if (!members::isMessageNumber(phone)) {
        platform::msg::info(members::kBadMessageNumber, this);
        return;
    }
    // The member id and phone number are passed with the last field left empty.
    members::openMessage(m_session, this, { m_hyid, phone, {} });
}

void CHyxinxiDlg::OnChangeName()
{
    // Each edit of the name rewrites the pinyin code, so a hand-typed code is lost at the next
    // name change.
    m_edtPinyin->setText(MakePinyinCode(m_edtMing->text()));
}

void CHyxinxiDlg::OnLunarCheck()
{
    CNongli::Date lunar;
    int leap = 0;
    // Ticking converts the picked solar date to its lunar date and shows that as the picker's
    // date.
    if (m_chkNongli->isChecked() && CNongli().ToLunar(m_dtpShengri->date(), &lunar, &leap)) {
        const QDate shown = CNongli::ToOleDate(lunar);
        if (shown.isValid()) {
            m_dtpShengri->setDate(shown);
            return;
        }
    }
    // Unticked, or no lunar date to show: a lunar day no calendar month has (the 30th of the 2nd
    // month) cannot be kept as a date, so the birthday stays solar rather than become another day.
    m_chkNongli->setChecked(false);
    // This returns to the birthday taken at init, not to the date picked before ticking.
    m_dtpShengri->setDate(m_dtInitialBirthday);
}

members::MemberCardForm CHyxinxiDlg::form() const
{
    members::MemberCardForm f;
    f.bianhao = m_edtKahao->text();
    // With no type chosen the form carries an empty type name; likewise for the salesperson below.
    f.typeName = m_cboLei->currentIndex() >= 0 ? m_cboLei->currentText() : QString();
    f.ming = m_edtMing->text();
    f.pinyin = m_edtPinyin->text();
    f.dianhua = m_edtDianhua->text();
    f.dizhi = m_edtDizhi->text();
    f.chusheng = m_dtpShengri->date();
    f.nong = m_chkNongli->isChecked();
    f.qq = m_edtQq->text();
    f.zheng = m_edtZheng->text();
    f.salesperson = m_cboYuangong->currentIndex() >= 0 ? m_cboYuangong->currentText() : QString();
    f.jifen = m_edtJifen->text();
    f.xiaofei = m_edtXiaofei->text();
    f.yufu = m_edtYufu->text();
    f.daoqi = m_dtpDaoqi->date();
    f.zuofei = m_chkZuofei->isChecked();
    f.beizhu = m_edtBeizhu->text();
    return f;
}

void CHyxinxiDlg::showForm(const members::MemberCardForm &f)
{
    m_edtKahao->setText(f.bianhao);
    m_edtMing->setText(f.ming);
    m_edtPinyin->setText(f.pinyin);
    m_edtDianhua->setText(f.dianhua);
    m_edtDizhi->setText(f.dizhi);
    // An invalid stored date leaves the picker as it was; the expiry below works the same way.
    if (f.chusheng.isValid())
        m_dtpShengri->setDate(f.chusheng);
    m_chkNongli->setChecked(f.nong);
    m_edtQq->setText(f.qq);
    m_edtZheng->setText(f.zheng);
    m_cboYuangong->setCurrentIndex(
        f.salesperson.isEmpty() ? -1 : m_cboYuangong->findText(f.salesperson, Qt::MatchStartsWith));
    m_edtJifen->setText(f.jifen);
    m_edtXiaofei->setText(f.xiaofei);
    m_edtYufu->setText(f.yufu);
    if (f.daoqi.isValid())
        m_dtpDaoqi->setDate(f.daoqi);
    m_chkZuofei->setChecked(f.zuofei);
    m_edtBeizhu->setText(f.beizhu);
    // The stored type name is found by prefix; an empty name chooses nothing.
    m_cboLei->setCurrentIndex(
        f.typeName.isEmpty() ? -1 : m_cboLei->findText(f.typeName, Qt::MatchStartsWith));
}

void CHyxinxiDlg::OnOK()
{
    switch (m_mode) {
    case Mode::Add:
        // In Add mode only the picker opener closes after a save; the other openers keep the
        // dialog open for the next card.
        if (AddMember() && m_opener == Opener::Picker)
            accept();
        break;
    case Mode::Edit:
        if (UpdateMember())
            accept();
        break;
    }
}

void CHyxinxiDlg::refused(const members::MemberCardResult &result)
{
    // The duplicate card or phone refusal gets its own caption and exclamation icon; every other
    // refusal uses the information box.
    if (result.refusal == members::kCardOrPhoneExists)
        showPlain(u"报错信息"_s, result.refusal, platform::Icon::Exclamation, this);
    else
        platform::msg::info(result.refusal, this);
    switch (result.field) {
    case members::MemberCardField::CardNumber:
        m_edtKahao->setFocus();
        break;
    case members::MemberCardField::Type:
        m_cboLei->setFocus();
        break;
    case members::MemberCardField::Name:
        m_edtMing->setFocus();
        break;
    case members::MemberCardField::Phone:
        m_edtDianhua->setFocus();
        break;
    case members::MemberCardField::Figures:
        // A refusal about the figures puts the focus on the balance field.
        m_edtYufu->setFocus();
        break;
    case members::MemberCardField::None:
        break;
    }
}

bool CHyxinxiDlg::AddMember()
{
    members::MemberCardResult result;
    // A failure inside the guard returns false without showing a refusal from here.
    if (!ui::guarded(this, [&] {
            result = members::addMemberCard(m_session.conn(), m_session.userid(), form());
        }))
        return false;
    if (!result.ok()) {
        refused(result);
        return false;
    }
    // The new member's id is kept before the first posting runs.
    m_hyid = result.hyid;
    // The first posting runs while the form still shows the new card, before it is cleared below.
    startFirstPosting(result.next);
    // For the picker the fields keep their values, and OnOK then accepts.
    if (m_opener == Opener::Picker)
        return true;
    // Ready for the next card: type, salesperson, 农历 and the mode stay as chosen.
    for (QLineEdit *edit : { m_edtKahao, m_edtMing, m_edtPinyin, m_edtDianhua, m_edtDizhi,
                             m_edtZheng, m_edtQq, m_edtBeizhu })
        edit->clear();
    for (QLineEdit *figure : { m_edtJifen, m_edtXiaofei, m_edtYufu })
        figure->setText(u"0"_s);
    // The birthday goes back to the init value and the expiry to today.
    m_dtpShengri->setDate(m_dtInitialBirthday);
    m_dtpDaoqi->setDate(platform::today());
    m_edtKahao->setFocus();
    return true;
}

bool CHyxinxiDlg::UpdateMember()
{
    members::MemberCardResult result;
    if (!ui::guarded(this, [&] {
            result = members::editMemberCard(m_session.conn(), m_session.userid(),
                                             m_hyid, form());
        }))
        return false;
    if (!result.ok()) {
        refused(result);
        return false;
    }
    // The success message is shown before OnOK accepts the dialog.
    platform::msg::done(u"会员信息修改成功!"_s, this);
    return true;
}

void CHyxinxiDlg::startFirstPosting(const members::FirstPostingPlan &next)
{
    // A renewal plan opens the renewal dialog filled from the plan, and a recharge plan opens the
    // first recharge with its minimum; any other kind posts nothing.
    if (next.kind == members::FirstPosting::Renewal) {
        CHyxukaDlg dlg(m_session, this);
        dlg.m_opener = CHyxukaDlg::Opener::CardDialog;
        dlg.m_hyid = next.hyid;
        dlg.m_strKahao = next.bianhao;
        dlg.m_strMing = next.ming;
        dlg.m_strHylei = next.typeName;
        dlg.m_strDianhua = next.dianhua;
        dlg.m_strJine = next.price;
        dlg.m_strShu = next.uses;
        dlg.m_nLeiDaoqi = next.typeExpires ? 1 : 0;
        // The renewal dialog takes a date and time, so the expiry is given as the start of that
        // day.
        dlg.m_dtDaoqi = next.daoqi.startOfDay();
        platform::runDialog(&dlg);
    } else if (next.kind == members::FirstPosting::Recharge) {
        members::NewCard card;
        card.hyid = next.hyid;
        card.kahao = next.bianhao;
        card.ming = next.ming;
        card.hylei = next.typeName;
        card.dianhua = next.dianhua;
        card.leiDaoqi = next.typeExpires ? 1 : 0;
        card.daoqi = next.daoqi;
        // The card flags are passed as 1 or 0.
        card.jici = next.jici ? 1 : 0;
        card.chongzhi = next.chongzhi ? 1 : 0;
        members::openFirstRecharge(m_session, this, card, next.minimum);
    }
}
