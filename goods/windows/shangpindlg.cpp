/*
 * Builds and runs the goods dialog. The constructor lays out the controls and wires their
 * handlers. OnInitDialog checks the right, reads the categories, units and stores, and in edit
 * mode reads the item. UpdateData moves values between the m_ members and the controls in either
 * direction, and each handler pulls the controls into the members, changes members, then pushes
 * them back, so the members are the one state every step works on. OnOK builds a GoodsForm from
 * the members and hands it to the engine's add or edit; on a refusal it focuses the control of the
 * field the engine named.
 */
#include "shangpindlg.h"
#include "goods/engine/registration.h"
#include "goods/engine/topics.h"
#include "spleidlg.h"

#include "accounts/engine/stores.h"
#include "accounts/windows/dialogform.h"
#include "accounts/windows/rightchecks.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/guard.h"
#include "foundation/util/pinyin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace tavelro;
using goods::GoodsField;
using goods::GoodsForm;
using goods::GoodsResult;

namespace {

const QString &Right = tavelro::goods::RightGoods;

// The key an entry of a combo carries; 0 without a selection.
qint64 currentKey(const QComboBox *combo)
{
    // With no current entry this gives 0, the same key an unset category or store carries in the
    // members; otherwise it gives the key stored as the entry's data, read as a 64-bit integer.
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toLongLong();
}

void selectKey(QComboBox *combo, qint64 key)
{
    // findData gives -1 for a key no entry carries, which leaves the combo with no selection, so
    // key 0 clears the combo unless some entry carries 0.
    combo->setCurrentIndex(combo->findData(key));
}

} // namespace

CShangpinDlg::CShangpinDlg(Session &session, QWidget *parent)
    : ui::FormDialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("商品信息"));
    accounts::form::useDialogFont(this);

    m_edtMing = new CShortEdit(this);
    m_edtPinyin = new CShortEdit(this);
    m_edtBianma = new CShortEdit(this);
    m_cboLei = new QComboBox(this);
    m_cboLei->setMinimumContentsLength(8);
    m_btnLei = accounts::form::button(QStringLiteral("设置"), this);
    m_edtJia = new CShuziEdit(figures::Money, this);
    m_cboDanwei = new QComboBox(this);
    // Editable so that a unit missing from the list can be typed; NoInsert keeps a typed unit out
    // of the list until a successful save reads the units again.
    m_cboDanwei->setEditable(true);
    m_cboDanwei->setInsertPolicy(QComboBox::NoInsert);
    m_btnClear = accounts::form::button(QStringLiteral("清空"), this);
    m_chkJiru = new QCheckBox(QStringLiteral("计入库存"), this);
    m_chkCopyAdd = new QCheckBox(QStringLiteral("复制新增"), this);
    m_btnOk = accounts::form::button(QStringLiteral("保存"), this);
    m_btnOk->setDefault(true);
    // The store and stock controls share their own widget, so showStockSection hides or shows them
    // together from 计入库存.
    m_stockSection = new QWidget(this);
    m_cboDian = new QComboBox(m_stockSection);
    m_cboDian->setMinimumContentsLength(12);
    m_edtKucun = new CShuziEdit(figures::Quantity, m_stockSection);

    const auto label = [this](const QString &text) { return new QLabel(text, this); };
    auto *grid = new QGridLayout;
    grid->addWidget(label(QStringLiteral("品名(服务):")), 0, 0);
    grid->addWidget(m_edtMing, 0, 1);
    grid->addWidget(label(QStringLiteral("拼音码:")), 0, 2);
    grid->addWidget(m_edtPinyin, 0, 3, 1, 2);
    grid->addWidget(label(QStringLiteral("条码(编号):")), 1, 0);
    grid->addWidget(m_edtBianma, 1, 1);
    grid->addWidget(label(QStringLiteral("类别:")), 1, 2);
    grid->addWidget(m_cboLei, 1, 3);
    grid->addWidget(m_btnLei, 1, 4);
    grid->addWidget(label(QStringLiteral("预设单价:")), 2, 0);
    grid->addWidget(m_edtJia, 2, 1);
    grid->addWidget(label(QStringLiteral("计量单位:")), 2, 2);
    grid->addWidget(m_cboDanwei, 2, 3);
    grid->addWidget(m_btnClear, 2, 4);
    auto *flags = new QHBoxLayout;
    flags->addWidget(m_chkJiru);
    flags->addWidget(m_chkCopyAdd);
    flags->addStretch();
    flags->addWidget(m_btnOk);

    auto *line = new QFrame(m_stockSection);
    line->setFrameShape(QFrame::HLine);
    auto *stock = new QGridLayout(m_stockSection);
    stock->setContentsMargins(0, 0, 0, 0);
    stock->addWidget(line, 0, 0, 1, 4);
    stock->addWidget(new QLabel(QStringLiteral("仓库(门店):"), m_stockSection), 1, 0);
    stock->addWidget(m_cboDian, 1, 1);
    stock->addWidget(new QLabel(QStringLiteral("库存:"), m_stockSection), 1, 2);
    stock->addWidget(m_edtKucun, 1, 3);

    auto *layout = new QVBoxLayout(this);
    // A fixed size makes the dialog shrink and grow as the stock section hides and shows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(grid);
    layout->addLayout(flags);
    layout->addWidget(m_stockSection);

    connect(m_btnOk, &QPushButton::clicked, this, &CShangpinDlg::OnOK);
    connect(m_btnLei, &QPushButton::clicked, this, &CShangpinDlg::OnSetLei);
    connect(m_btnClear, &QPushButton::clicked, this, &CShangpinDlg::OnClearDanwei);
    connect(m_chkJiru, &QCheckBox::clicked, this, &CShangpinDlg::OnCheckJiru);
    // Only the operator's edits and choices: the values shown by UpdateData run no handler.
    connect(m_edtMing, &QLineEdit::textEdited, this, &CShangpinDlg::OnChangeName);
    connect(m_cboDian, &QComboBox::activated, this, &CShangpinDlg::OnSelchangeStore);
    // Categories added or renamed through 设置 (or anywhere else) are offered at once.
    m_session.watch(this, { goods::topics::Categories }, [this] {
        // The lambda runs guarded, and a failed read stops before fillCategories, so the combo
        // keeps what it showed.
        ui::guarded(this, [this] { RefreshCategories(); });
    });
    watchKeys();
}

bool CShangpinDlg::OnInitDialog()
{
    // The lists are read before the item, so the selectKey calls in UpdateData find the item's
    // category and store in the combos.
    if (!accounts::checkDialogRight(m_session, Right, this) || !loadLists()) {
        done(QDialog::Rejected);
        return false;
    }
    const bool edit = m_mode == Mode::Edit;
    // 复制新增 serves a run of adds from the list only.
    m_chkCopyAdd->setEnabled(!edit && m_opener != Opener::Picker);
    if (edit) {
        std::optional<GoodsForm> loaded;
        bool moved = false;
        // A failed read cancels the dialog, as a missing item does, but without the missing-item
        // message.
        if (!ui::guarded(this, [&] {
                // m_nDid here is the store loadLists put first (this workstation's, where there is
                // one), so the stock shown on opening is that store's.
                loaded = goods::loadGoods(m_session.conn(), m_session.userid(),
                                          m_spid, m_nDid);
                if (loaded)
                    moved = goods::hasMovements(m_session.conn(), m_session.userid(),
                                                m_spid);
            })) {
            done(QDialog::Rejected);
            return false;
        }
        if (!loaded) {
            platform::messageBox({ QStringLiteral("提示信息"), goods::kGoodsMissing,
                                   platform::Buttons::Ok, platform::Icon::None, this });
            done(QDialog::Rejected);
            return false;
        }
        m_strMing = loaded->ming;
        m_strPinyin = loaded->pinyin;
        m_strBianma = loaded->bianma;
        m_nLeiid = loaded->leiid;
        m_strJia = loaded->jia;
        m_strDanwei = loaded->danwei;
        m_bJiru = loaded->jiru;
        m_strKucun = loaded->kucun;
        // Stock with movements belongs to the postings.
        m_cboDian->setEnabled(!moved);
        m_edtKucun->setEnabled(!moved);
    }
    // Pushing also shows or hides the stock section from the loaded m_bJiru.
    UpdateData(false);
    return true;
}

bool CShangpinDlg::loadLists()
{
    QStringList units;
    QList<accounts::Store> stores;
    // All three lists are read before any combo is filled, so a failure leaves every combo empty
    // and OnInitDialog cancels.
    if (!ui::guarded(this, [&] {
            m_categories = goods::listCategories(m_session.conn(), m_session.userid());
            units = goods::listUnits(m_session.conn(), m_session.userid());
            stores = accounts::listStores(m_session.conn(), m_session.userid());
        }))
        return false;
    fillCategories();
    fillUnits(units);
    // This workstation's store first, the others in the order they were added.
    std::stable_partition(stores.begin(), stores.end(), [this](const accounts::Store &s) {
        return s.xuhao == m_session.workstation();
    });
    for (const accounts::Store &s : stores)
        m_cboDian->addItem(s.fields.ming, s.did);
    // The default store is the first in that order, or 0 when there is no store, which matches no
    // combo entry.
    m_nDid = stores.isEmpty() ? 0 : stores.first().did;
    return true;
}

void CShangpinDlg::fillCategories()
{
    // Clearing first lets RefreshCategories call this again without doubling the entries.
    m_cboLei->clear();
    for (const goods::GoodsCategory &c : m_categories)
        m_cboLei->addItem(c.lei, c.leiid);
}

void CShangpinDlg::RefreshCategories()
{
    // The operator's choice stays, unless its category is gone.
    const qint64 chosen = currentKey(m_cboLei);
    // Not guarded here: both callers wrap the call, so a failed read stops before the combo is
    // cleared.
    m_categories = goods::listCategories(m_session.conn(), m_session.userid());
    fillCategories();
    // Example: if chosen key 7 is still listed, it is selected again; if category 7 was deleted,
    // findData gives -1, the combo shows no category, and the next save reads it as 0.
    selectKey(m_cboLei, chosen);
}

void CShangpinDlg::fillUnits(const QStringList &units)
{
    m_cboDanwei->clear();
    m_cboDanwei->addItems(units);
}

void CShangpinDlg::UpdateData(bool saveAndValidate)
{
    // Controls are read into their members with no check of their own; the engine judges the
    // values at the save.
    if (saveAndValidate) {
        m_strMing = m_edtMing->text();
        m_strPinyin = m_edtPinyin->text();
        m_strBianma = m_edtBianma->text();
        m_nLeiid = currentKey(m_cboLei);
        m_strJia = m_edtJia->text();
        // The editable combo's current text is whatever is typed, whether or not it is in the
        // list.
        m_strDanwei = m_cboDanwei->currentText();
        m_bJiru = m_chkJiru->isChecked();
        m_bCopyAdd = m_chkCopyAdd->isChecked();
        m_nDid = currentKey(m_cboDian);
        m_strKucun = m_edtKucun->text();
        return;
    }
    m_edtMing->setText(m_strMing);
    m_edtPinyin->setText(m_strPinyin);
    m_edtBianma->setText(m_strBianma);
    selectKey(m_cboLei, m_nLeiid);
    m_edtJia->setText(m_strJia);
    // findText selects the matching list entry or none, and setEditText then shows the unit even
    // when no entry matches.
    m_cboDanwei->setCurrentIndex(m_cboDanwei->findText(m_strDanwei));
    m_cboDanwei->setEditText(m_strDanwei);
    m_chkJiru->setChecked(m_bJiru);
    m_chkCopyAdd->setChecked(m_bCopyAdd);
    selectKey(m_cboDian, m_nDid);
    m_edtKucun->setText(m_strKucun);
    showStockSection();
}

void CShangpinDlg::showStockSection()
{
    m_stockSection->setVisible(m_bJiru);
}

void CShangpinDlg::OnChangeName()
{
    // Every control is pulled in first, so pushing back after the new pinyin leaves the other
    // fields as typed.
    UpdateData(true);
    m_strPinyin = MakePinyinCode(m_strMing);
    UpdateData(false);
}

void CShangpinDlg::OnCheckJiru()
{
    UpdateData(true);
    showStockSection();
}

void CShangpinDlg::OnSelchangeStore()
{
    UpdateData(true);
    // In add mode the typed stock goes to whichever store is chosen at the save.
    if (m_mode != Mode::Edit)
        return;
    // m_nDid was just pulled from the combo, so the figure read is this item's stock in the newly
    // chosen store.
    Decimal kucun;
    if (!ui::guarded(this, [&] {
            kucun = goods::storeStock(m_session.conn(), m_session.userid(), m_spid,
                                      m_nDid);
        }))
        return;
    m_strKucun = kucun.toPlainText();
    UpdateData(false);
}

void CShangpinDlg::OnSetLei()
{
    CSpleiListDlg dlg(m_session, this);
    dlg.m_mode = CSpleiListDlg::Mode::Choose;
    // What the chooser added or renamed is in the list already, whether it chose or not; its
    // choice may be another workstation's category, which the list learns of by reading again.
    if (platform::runDialog(&dlg) != QDialog::Accepted)
        return;
    // The pull happens after the chooser closes, so entries typed before 设置 survive the refresh
    // and are pushed back.
    UpdateData(true);
    if (!ui::guarded(this, [&] { RefreshCategories(); }))
        return;
    // Reached only after a successful refresh, so the chooser's key is looked up in a freshly read
    // list.
    m_nLeiid = dlg.m_leiid;
    UpdateData(false);
}

void CShangpinDlg::OnClearDanwei()
{
    UpdateData(true);
    QStringList units;
    if (!ui::guarded(this,
                     [&] { units = goods::resetUnits(m_session.conn(), m_session.userid()); }))
        return;
    fillUnits(units);
    // The typed unit is dropped too, so the push back leaves the unit box empty.
    m_strDanwei.clear();
    UpdateData(false);
}

GoodsForm CShangpinDlg::form() const
{
    GoodsForm f;
    f.ming = m_strMing;
    f.pinyin = m_strPinyin;
    f.bianma = m_strBianma;
    f.leiid = m_nLeiid;
    f.jia = m_strJia;
    // Only the unit is trimmed; every other text goes to the engine as typed.
    f.danwei = m_strDanwei.trimmed();
    f.jiru = m_bJiru;
    f.did = m_nDid;
    f.kucun = m_strKucun;
    return f;
}

// Maps the field named in a refusal to its control; None gives null, and the focus then stays
// where it was.
QWidget *CShangpinDlg::fieldWidget(GoodsField field) const
{
    switch (field) {
    case GoodsField::Name:
        return m_edtMing;
    case GoodsField::Category:
        return m_cboLei;
    case GoodsField::Price:
        return m_edtJia;
    case GoodsField::Store:
        return m_cboDian;
    case GoodsField::Stock:
        return m_edtKucun;
    case GoodsField::None:
        break;
    }
    return nullptr;
}

// The store, 复制新增 and the mode are left as they are, so a run of adds keeps going to the same
// store.
void CShangpinDlg::clearEntries()
{
    m_strMing.clear();
    m_strPinyin.clear();
    m_strBianma.clear();
    m_nLeiid = 0;
    m_strDanwei.clear();
    // Price and stock go back to "0", the same values a fresh dialog starts with.
    m_strJia = QStringLiteral("0");
    m_strKucun = QStringLiteral("0");
    m_bJiru = false;
}

void CShangpinDlg::OnOK()
{
    UpdateData(true);
    const bool edit = m_mode == Mode::Edit;
    GoodsResult result;
    QStringList units;
    // The units are read again, inside the same guard, only when the save went through.
    if (!ui::guarded(this, [&] {
            result = edit ? goods::editGoods(m_session.conn(), m_session.userid(),
                                             m_spid, form())
                          : goods::addGoods(m_session.conn(), m_session.userid(), form());
            if (result.ok())
                units = goods::listUnits(m_session.conn(), m_session.userid());
        }))
        return;
    if (!result.ok()) {
        platform::msg::info(result.refusal, this);
        if (QWidget *field = fieldWidget(result.field))
            field->setFocus();
        return;
    }
    // A unit typed just now is offered at once.
    fillUnits(units);
    // An edit ends with its message; an add from the picker ends silently, and the picker then
    // takes the newest goods.
    if (edit) {
        platform::msg::done(QStringLiteral("商品(服务)信息修改成功!"), this);
        accept();
        return;
    }
    if (m_opener == Opener::Picker) {
        accept();
        return;
    }
    // No message: the goods lists show the new item, and the next one goes in here.
    if (!m_bCopyAdd)
        clearEntries();
    // After clearEntries this shows the emptied values and hides the stock section, since 计入库存 was
    // cleared.
    UpdateData(false);
    m_edtMing->setFocus();
}
