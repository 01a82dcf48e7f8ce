/*
 * Builds and runs the card type dialog. The m_* members are the dialog's state: UpdateData(true)
 * reads the controls into them, and UpdateData(false) shows them and refreshes the goods list and
 * which rule edits are enabled. Each handler therefore reads, adjusts members, then shows.
 * OnInitDialog checks the right and, in edit mode, loads the type. OnOK reads the controls, then
 * AddLei or UpdateLei pass form() through save to addCardType or editCardType, and save shows a
 * refusal and focuses its field.
 */
#include "hyleidlg.h"

#include "accounts/windows/dialogform.h"
#include "accounts/windows/rightchecks.h"

#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/xuanzedlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using members::CardTypeField;
using members::CardTypeForm;
using members::CardTypeResult;

namespace {

// The right that checkDialogRight asks for before the dialog shows anything.
const QString Right = QStringLiteral("会员类别");
// The colour of the hint labels beside the uses, the minimum and the validity box.
const QColor Blue = QColor(0, 0, 255);

// The rules' numbers are short: their edits need not take the group's width. Percent, spend,
// points, uses and minimum take whole numbers; the renewal price is money.
QLineEdit *numberEdit(const FigureRule &rule, QWidget *parent)
{
    auto *edit = new CShuziEdit(rule, parent);
    edit->setMaximumWidth(90);
    return edit;
}

QGroupBox *group(const QString &title, QLayout *content, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setLayout(content);
    return box;
}

QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QHBoxLayout;
    for (QWidget *w : widgets)
        layout->addWidget(w);
    // The trailing stretch keeps each row's widgets packed to the left instead of spread over the
    // group.
    layout->addStretch();
    return layout;
}

} // namespace

CHyleiDlg::CHyleiDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("会员卡类型设置"));
    accounts::form::useDialogFont(this);

    m_edtMing = new CShortEdit(this);
    m_chkZhekou = new QCheckBox(QStringLiteral("启用折扣"), this);
    m_edtZhekou = numberEdit(figures::Whole, this);
    m_chkJifen = new QCheckBox(QStringLiteral("启用积分"), this);
    m_edtXiaofei = numberEdit(figures::Whole, this);
    m_edtJifen = numberEdit(figures::Whole, this);
    m_chkJici = new QCheckBox(QStringLiteral("启用计次"), this);
    m_edtShu = numberEdit(figures::Whole, this);
    m_edtJine = numberEdit(figures::Money, this);
    m_cboGoods = new QComboBox(this);
    // Wide enough for about twelve characters of a goods name, whatever names are loaded.
    m_cboGoods->setMinimumContentsLength(12);
    m_btnGoods = accounts::form::button(QStringLiteral("设置"), this);
    m_chkChongzhi = new QCheckBox(QStringLiteral("启用充值"), this);
    m_edtZuidi = numberEdit(figures::Whole, this);
    m_chkDaoqi = new QCheckBox(QStringLiteral("启用使用期限"), this);
    m_edtBeizhu = new CLongEdit(this);
    m_btnOk = accounts::form::button(QStringLiteral("保存"), this);
    m_btnCancel = accounts::form::button(QStringLiteral("取消"), this);
    m_btnHelp = accounts::form::button(QStringLiteral("帮助"), this);
    m_btnOk->setDefault(true);

    const auto label = [this](const QString &text) { return new QLabel(text, this); };
    const auto blue
        = [this](const QString &text) { return accounts::form::colouredLabel(text, Blue, this); };
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row({ label(QStringLiteral("会员卡类型:")), m_edtMing }));
    layout->addWidget(group(QStringLiteral("折扣"),
                            row({ m_chkZhekou, label(QStringLiteral("折扣比例:")), m_edtZhekou,
                                  label(QStringLiteral("%")) }),
                            this));
    layout->addWidget(group(QStringLiteral("积分"),
                            row({ m_chkJifen, label(QStringLiteral("每消费")), m_edtXiaofei,
                                  label(QStringLiteral("元(次)")), label(QStringLiteral("积")),
                                  m_edtJifen, label(QStringLiteral("分")) }),
                            this));
    // Only the counted group has two rows: the uses with their hint, then the price with its
    // goods.
    auto *counted = new QVBoxLayout;
    counted->addLayout(row({ m_chkJici, label(QStringLiteral("次数:")), m_edtShu,
                             blue(QStringLiteral("0表示没有次数限制")) }));
    counted->addLayout(row({ label(QStringLiteral("金额:")), m_edtJine, m_cboGoods, m_btnGoods }));
    layout->addWidget(group(QStringLiteral("计次"), counted, this));
    layout->addWidget(
        group(QStringLiteral("充值"),
              row({ m_chkChongzhi, label(QStringLiteral("最低充值金额:")), m_edtZuidi,
                    label(QStringLiteral("元")), blue(QStringLiteral("0表示无最低充值限制")) }),
              this));
    layout->addWidget(group(
        QStringLiteral("期限"),
        row({ m_chkDaoqi, blue(QStringLiteral("***启用期限后会员卡使用将有时间限制")) }), this));
    auto *remark = new QHBoxLayout;
    remark->addWidget(m_edtBeizhu);
    layout->addWidget(group(QStringLiteral("备注"), remark, this));
    layout->addLayout(accounts::form::buttonRow({ m_btnOk, m_btnCancel, m_btnHelp }));

    connect(m_btnOk, &QPushButton::clicked, this, &CHyleiDlg::OnOK);
    // Cancel rejects without reading the controls, so the members keep their last shown values.
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnHelp, &QPushButton::clicked, this, &CHyleiDlg::OnHelp);
    connect(m_btnGoods, &QPushButton::clicked, this, &CHyleiDlg::OnPickGoods);
    // Only the operator's clicks: the values shown by UpdateData must not run the handlers.
    connect(m_chkZhekou, &QCheckBox::clicked, this, &CHyleiDlg::OnCheckZhekou);
    connect(m_chkJifen, &QCheckBox::clicked, this, &CHyleiDlg::OnCheckJifen);
    connect(m_chkJici, &QCheckBox::clicked, this, &CHyleiDlg::OnCheckJici);
    connect(m_chkChongzhi, &QCheckBox::clicked, this, &CHyleiDlg::OnCheckChongzhi);
}

bool CHyleiDlg::OnInitDialog()
{
    // A refused right ends the dialog as cancelled before anything is loaded.
    if (!accounts::checkDialogRight(m_session, Right, this)) {
        done(QDialog::Rejected);
        return false;
    }
    // Only edit mode loads. An add starts from the members' defaults: discount at 100 percent and
    // points switched on, with every other value 0.
    if (m_mode == Mode::Edit && !LoadLei()) {
        done(QDialog::Rejected);
        return false;
    }
    // Showing also fills the goods list and enables the rule edits that match the switches.
    UpdateData(false);
    return true;
}

bool CHyleiDlg::LoadLei()
{
    std::optional<CardTypeForm> loaded;
    // The form and its goods' names are read under one guard. When guarded reports a failure,
    // LoadLei returns false and OnInitDialog ends the dialog.
    if (!ui::guarded(this, [&] {
            loaded = members::loadCardTypeForm(m_session.conn(), m_session.userid(),
                                               m_lid);
            // The names are fetched only when the type exists, since they come from its counted
            // goods.
            if (loaded)
                m_goodsNames = members::goodsNames(m_session.conn(), m_session.userid(),
                                                   loaded->countedGoods);
        }))
        return false;
    // No type under m_lid: the error box shows kCardTypeMissing and the dialog ends cancelled.
    if (!loaded) {
        platform::messageBox({ QStringLiteral("错误信息"), members::kCardTypeMissing,
                               platform::Buttons::Ok, platform::Icon::None, this });
        return false;
    }
    setForm(*loaded);
    return true;
}

void CHyleiDlg::setForm(const CardTypeForm &form)
{
    m_strMing = form.ming;
    m_strBeizhu = form.beizhu;
    m_bZhekou = form.zhekou;
    m_bJifen = form.jifen;
    m_bJici = form.jici;
    m_bChongzhi = form.chongzhi;
    m_bDaoqi = form.daoqi;
    // The values of a switch that is off keep what the dialog starts with.
    if (form.zhekou)
        m_strZhekou = form.percent;
    // For example, a type saved with points off shows the starting 0 and 0 in spend and points,
    // not its stored values.
    if (form.jifen) {
        m_strXiaofei = form.spend;
        m_strJifen = form.points;
    }
    if (form.jici) {
        m_strShu = form.uses;
        m_strJine = form.price;
        m_arrGoods = form.countedGoods;
    }
    if (form.chongzhi)
        m_strZuidi = form.minimum;
}

CardTypeForm CHyleiDlg::form() const
{
    // Every value goes out as its text, whether its switch is on or off, and the engine's add or
    // edit checks it.
    CardTypeForm f;
    f.ming = m_strMing;
    f.beizhu = m_strBeizhu;
    f.zhekou = m_bZhekou;
    f.jifen = m_bJifen;
    f.jici = m_bJici;
    f.chongzhi = m_bChongzhi;
    f.daoqi = m_bDaoqi;
    f.percent = m_strZhekou;
    f.spend = m_strXiaofei;
    f.points = m_strJifen;
    f.uses = m_strShu;
    f.price = m_strJine;
    f.countedGoods = m_arrGoods;
    f.minimum = m_strZuidi;
    return f;
}

void CHyleiDlg::UpdateData(bool saveAndValidate)
{
    // Reading leaves the goods alone. They change only through setForm and OnPickGoods.
    if (saveAndValidate) {
        m_strMing = m_edtMing->text();
        m_bZhekou = m_chkZhekou->isChecked();
        m_strZhekou = m_edtZhekou->text();
        m_bJifen = m_chkJifen->isChecked();
        m_strXiaofei = m_edtXiaofei->text();
        m_strJifen = m_edtJifen->text();
        m_bJici = m_chkJici->isChecked();
        m_strShu = m_edtShu->text();
        m_strJine = m_edtJine->text();
        m_bChongzhi = m_chkChongzhi->isChecked();
        m_strZuidi = m_edtZuidi->text();
        m_bDaoqi = m_chkDaoqi->isChecked();
        m_strBeizhu = m_edtBeizhu->text();
        return;
    }
    // Showing rebuilds the goods list and the enabled states at its end, so every handler that
    // changes a member finishes with UpdateData(false).
    m_edtMing->setText(m_strMing);
    m_chkZhekou->setChecked(m_bZhekou);
    m_edtZhekou->setText(m_strZhekou);
    m_chkJifen->setChecked(m_bJifen);
    m_edtXiaofei->setText(m_strXiaofei);
    m_edtJifen->setText(m_strJifen);
    m_chkJici->setChecked(m_bJici);
    m_edtShu->setText(m_strShu);
    m_edtJine->setText(m_strJine);
    m_chkChongzhi->setChecked(m_bChongzhi);
    m_edtZuidi->setText(m_strZuidi);
    m_chkDaoqi->setChecked(m_bDaoqi);
    m_edtBeizhu->setText(m_strBeizhu);
    showGoods();
    enableRules();
}

void CHyleiDlg::showGoods()
{
    // Rebuilt from m_goodsNames on every show. An empty list leaves no item selected.
    m_cboGoods->clear();
    m_cboGoods->addItems(m_goodsNames);
    if (m_cboGoods->count() > 0)
        m_cboGoods->setCurrentIndex(0);
}

void CHyleiDlg::enableRules()
{
    // Each edit follows its member, not its box, so a handler that changes a member before showing
    // decides what is enabled. The validity switch has no edits to enable.
    m_edtZhekou->setEnabled(m_bZhekou);
    m_edtXiaofei->setEnabled(m_bJifen);
    m_edtJifen->setEnabled(m_bJifen);
    for (QWidget *w : { static_cast<QWidget *>(m_edtShu), static_cast<QWidget *>(m_edtJine),
                        static_cast<QWidget *>(m_cboGoods), static_cast<QWidget *>(m_btnGoods) })
        w->setEnabled(m_bJici);
    m_edtZuidi->setEnabled(m_bChongzhi);
}

void CHyleiDlg::warnCountedWithStoredValue()
{
    // It only informs: counted uses and stored value together stay allowed.
    platform::messageBox({ QStringLiteral("提示信息"),
                           QStringLiteral("当充值与计次同时使用时,计次所有功能将失效,"
                                          "系统自动将卡内充值的金额作为次数!"),
                           platform::Buttons::Ok, platform::Icon::None, this });
}

void CHyleiDlg::OnCheckZhekou()
{
    // Read then show: the member takes the click, and enableRules turns the percent edit on or
    // off.
    UpdateData(true);
    UpdateData(false);
}

void CHyleiDlg::OnCheckJifen()
{
    // The same round trip for the points, enabling the spend and points edits together.
    UpdateData(true);
    UpdateData(false);
}

void CHyleiDlg::OnCheckJici()
{
    UpdateData(true);
    // The warning comes only when the box being ticked meets the other switch already on.
    // Unticking either shows nothing.
    if (m_bJici && m_bChongzhi)
        warnCountedWithStoredValue();
    // Counted cards are sold for a period as a rule: validity follows, and stays changeable.
    m_bDaoqi = m_bJici;
    // For example, ticking 启用计次 ticks 启用使用期限, and unticking it unticks validity as well, even when
    // validity was ticked by hand.
    UpdateData(false);
}

void CHyleiDlg::OnCheckChongzhi()
{
    UpdateData(true);
    if (m_bChongzhi && m_bJici)
        warnCountedWithStoredValue();
    UpdateData(false);
}

void CHyleiDlg::OnPickGoods()
{
    CXuanzeDlg dlg(m_session, this);
    // The picker is set up for goods with no sub mode and four field captions.
    dlg.m_strMode = QStringLiteral("选择商品");
    dlg.m_strSubMode.clear();
    dlg.m_arrFields = { QStringLiteral("选择类别查找"), QStringLiteral("商品服务名称"),
                        QStringLiteral("类别"), QStringLiteral("商品服务编号") };
    // The count is taken from the captions, so adding a caption needs no second change.
    dlg.m_nFields = int(dlg.m_arrFields.size());
    if (platform::runDialog(&dlg) != QDialog::Accepted)
        return;
    QList<qint64> chosen;
    // Only the first m_nChosen ids count, capped at the size of the picker's list.
    for (int i = 0; i < dlg.m_nChosen && i < dlg.m_arrGoods.size(); ++i)
        chosen.append(dlg.m_arrGoods[i].toLongLong());
    // Choosing nothing keeps the current goods, as a cancel does.
    if (chosen.isEmpty())
        return;
    QStringList names;
    // A failed name lookup leaves the goods and the controls as they were.
    if (!ui::guarded(this, [&] {
            names = members::goodsNames(m_session.conn(), m_session.userid(), chosen);
        }))
        return;
    // The other fields keep what the operator typed before choosing.
    UpdateData(true);
    // The ids and their names are replaced together, so the goods list shows the new choice.
    m_arrGoods = chosen;
    m_goodsNames = names;
    UpdateData(false);
}

void CHyleiDlg::OnHelp()
{
    platform::openHelpPage(4, 8);
}

QWidget *CHyleiDlg::fieldWidget(CardTypeField field) const
{
    switch (field) {
    case CardTypeField::Name:
        return m_edtMing;
    case CardTypeField::Remark:
        return m_edtBeizhu;
    case CardTypeField::Discount:
        return m_edtZhekou;
    // The step, unless it holds a number: then the points.
    case CardTypeField::Points:
        // For example, spend "10" with points blank focuses the points edit, while spend "0",
        // blank or unreadable gives 0 and focuses the spend edit.
        return m_strXiaofei.trimmed().toLongLong() != 0 ? m_edtJifen : m_edtXiaofei;
    case CardTypeField::Uses:
        return m_edtShu;
    case CardTypeField::Price:
        return m_edtJine;
    case CardTypeField::Goods:
        return m_cboGoods;
    case CardTypeField::Minimum:
        return m_edtZuidi;
    // None gives nullptr, so save moves no focus.
    case CardTypeField::None:
        break;
    }
    return nullptr;
}

bool CHyleiDlg::save(const std::function<CardTypeResult()> &write)
{
    CardTypeResult result;
    // When write fails on the database, guarded returns false and the save ends without touching
    // m_lid.
    if (!ui::guarded(this, [&] { result = write(); }))
        return false;
    if (!result.ok()) {
        platform::msg::info(result.refusal, this);
        if (QWidget *field = fieldWidget(result.field))
            field->setFocus();
        return false;
    }
    // Only a successful write moves m_lid, to the lid the result carries.
    m_lid = result.lid;
    return true;
}

bool CHyleiDlg::AddLei()
{
    if (!save([&] { return members::addCardType(m_session.conn(), m_session.userid(), form()); }))
        return false;
    platform::msg::done(QStringLiteral("会员类别添加成功!"), this);
    return true;
}

bool CHyleiDlg::UpdateLei()
{
    if (!save([&] {
            return members::editCardType(m_session.conn(), m_session.userid(),
                                         m_lid, form());
        }))
        return false;
    platform::msg::done(QStringLiteral("会员类别修改成功!"), this);
    return true;
}

void CHyleiDlg::OnOK()
{
    // The controls are read once here. The write then uses form(), built from the members.
    UpdateData(true);
    if (m_mode == Mode::Edit) {
        if (UpdateLei())
            accept();
        return;
    }
    // A refused add keeps the dialog open with everything typed.
    if (!AddLei())
        return;
    // The member card dialog reads the new type's name and selects it.
    if (m_opener == Opener::CardDialog) {
        accept();
        return;
    }
    // From the list: the next type starts from this one's switches and values.
    m_strMing.clear();
    UpdateData(false);
    m_edtMing->setFocus();
}
