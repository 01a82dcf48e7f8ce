/*
 * Builds and runs the store dialog in its five opener and mode combinations. The constructor puts
 * both name controls in one grid cell and hides the start-up ones; OnInitDialog either switches to
 * the start-up choice, or checks the right and, for an edit, loads the store. The texts live in
 * the m_str members and move to and from the controls through UpdateData. OnOK reads them back,
 * checks the name and dispatches on m_mode to AddDian, SelectDian or EditDian, each of which
 * writes through save, which leaves the written store's id in m_did.
 */
#include "shangdiandlg.h"
#include "accounts/engine/registration.h"

#include "dialogform.h"
#include "rightchecks.h"
#include "accounts/engine/shopaccount.h"

#include "foundation/ui/guard.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;

CShangdianDlg::CShangdianDlg(Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("门店信息"));
    accounts::form::useDialogFont(this);
    m_stcTitle = new QLabel(QStringLiteral("确定门店信息"), this);
    m_cboDian = new QComboBox(this);
    m_cboDian->setEditable(true);
    // A typed name is held to the limit of the name edit it stands in for.
    m_cboDian->setLineEdit(accounts::form::shortEdit(m_cboDian));
    // A typed name is never added to the list; OnOK reads the text as it stands.
    m_cboDian->setInsertPolicy(QComboBox::NoInsert);
    m_edtMing = accounts::form::shortEdit(this);
    m_edtDianhua = accounts::form::shortEdit(this);
    m_edtDizhi = accounts::form::shortEdit(this);
    m_btnOk = accounts::form::button(QStringLiteral("确定"), this);
    m_btnCancel = accounts::form::button(QStringLiteral("取消"), this);
    m_btnOk->setDefault(true);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("门店(公司)全称:"), this), 0, 0);
    // The choice and the name edit share one place; only one of them is shown.
    fields->addWidget(m_cboDian, 0, 1);
    // Same cell as m_cboDian; the constructor hides the combo, and showStartupChoice hides this
    // edit instead.
    fields->addWidget(m_edtMing, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("电    话:"), this), 1, 0);
    fields->addWidget(m_edtDianhua, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("地    址:"), this), 2, 0);
    fields->addWidget(m_edtDizhi, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stcTitle);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);

    m_stcTitle->hide();
    m_cboDian->hide();

    connect(m_btnOk, &QPushButton::clicked, this, &CShangdianDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CShangdianDlg::OnCancel);
    // Choosing a store that exists offers its own phone and address, so binding to it keeps them
    // unless the operator types new ones.
    connect(m_cboDian, &QComboBox::currentTextChanged, this, &CShangdianDlg::fillFromStore);
}

bool CShangdianDlg::isStartup() const
{
    return m_opener == Opener::Startup;
}

QString CShangdianDlg::name() const
{
    // At start-up the name is the combo's text, elsewhere the name edit's; both fields() and
    // OnOK's empty-name check go through here.
    return isStartup() ? m_strDianming : m_strMing;
}

accounts::StoreFields CShangdianDlg::fields() const
{
    return { name(), m_strDianhua, m_strDizhi };
}

bool CShangdianDlg::OnInitDialog()
{
    if (isStartup()) {
        showStartupChoice();
        return true;
    }
    if (!accounts::checkDialogRight(m_session, accounts::RightStores, this)) {
        done(QDialog::Rejected);
        return false;
    }
    if (m_mode == Mode::Edit) {
        // Saving a store that could not be read would overwrite it with empty fields.
        std::optional<accounts::Store> store;
        if (!ui::guarded(this, [&] {
                store = accounts::findStore(m_session.conn(), m_session.userid(), m_did);
            })) {
            done(QDialog::Rejected);
            return false;
        }
        if (!store) {
            platform::msg::info(QStringLiteral("门店不存在"), this);
            done(QDialog::Rejected);
            return false;
        }
        m_strMing = store->fields.ming;
        m_strDianhua = store->fields.dianhua;
        m_strDizhi = store->fields.dizhi;
    }
    // Pushes the members into the controls: empty texts for an add, the loaded store's texts for
    // an edit.
    UpdateData(false);
    return true;
}

void CShangdianDlg::showStartupChoice()
{
    // Without a store for this workstation the program cannot go on: no way out but a store.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    m_stcTitle->show();
    m_cboDian->show();
    m_edtMing->hide();
    // A failed listing leaves the choice empty, but the operator can still type a name.
    ui::guarded(this, [&] {
        m_stores = accounts::listStores(m_session.conn(), m_session.userid());
        for (const accounts::Store &store : std::as_const(m_stores))
            m_cboDian->addItem(store.fields.ming);
    });
    // The account's own name is the likely name of its first store.
    ui::guarded(this, [&] {
        const QString name = accounts::accountName(m_session.accountsConn(), m_session.userid());
        if (!name.isEmpty())
            m_strDianming = name;
    });
    UpdateData(false);
    // UpdateData blocks the combo's signal, so the phone and address are filled here. If the
    // account's name matches one of its stores, that store's phone and address show at once.
    fillFromStore(m_strDianming);
}

void CShangdianDlg::fillFromStore(const QString &name)
{
    for (const accounts::Store &store : std::as_const(m_stores)) {
        if (store.fields.ming == name) {
            m_edtDianhua->setText(store.fields.dianhua);
            m_edtDizhi->setText(store.fields.dizhi);
            return;
        }
    }
}

void CShangdianDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strDianming = m_cboDian->currentText();
        m_strMing = m_edtMing->text();
        m_strDianhua = m_edtDianhua->text();
        m_strDizhi = m_edtDizhi->text();
        return;
    }
    // Without the block, setting the combo's text would run fillFromStore in the middle of this
    // push.
    const QSignalBlocker quiet(m_cboDian);
    m_cboDian->setCurrentText(m_strDianming);
    m_edtMing->setText(m_strMing);
    m_edtDianhua->setText(m_strDianhua);
    m_edtDizhi->setText(m_strDizhi);
}

void CShangdianDlg::OnOK()
{
    UpdateData(true);
    // A name of only spaces counts as empty, and the dialog stays open.
    if (name().trimmed().isEmpty()) {
        platform::msg::info(QStringLiteral("请填写门店名称!"), this);
        return;
    }
    switch (m_mode) {
    case Mode::Add:
        if (!AddDian())
            return;
        // Picker and start-up adds end after one store. The list's add mode reports the new id,
        // clears the texts and stays open for the next store.
        if (m_opener != Opener::List) {
            accept();
            return;
        }
        emit storeAdded(m_did);
        // m_strDianming is left alone; only the start-up uses it, and the start-up never reaches
        // this branch.
        ClearFields();
        UpdateData(false);
        break;
    case Mode::Select:
        if (SelectDian())
            accept();
        break;
    case Mode::Edit:
        if (EditDian())
            accept();
        break;
    }
}

void CShangdianDlg::OnCancel()
{
    // The start-up ignores every cancel, so it ends only through a saved store.
    if (isStartup())
        return;
    QDialog::reject();
}

void CShangdianDlg::reject()
{
    // Esc and the close box arrive here through reject, so they follow the same start-up rule as
    // the button.
    OnCancel();
}

bool CShangdianDlg::save(const std::function<accounts::StoreResult()> &write)
{
    accounts::StoreResult result;
    if (!ui::guarded(this, [&] { result = write(); }))
        return false;
    if (!result.ok()) {
        platform::msg::info(result.refusal, this);
        return false;
    }
    // m_did takes the id the write returned, whatever the mode.
    m_did = result.did;
    return true;
}

bool CShangdianDlg::AddDian()
{
    // Only the start-up binds the new store to this workstation.
    const QString xuhao = isStartup() ? m_session.workstation() : QString();
    return save(
        [&] { return accounts::addStore(m_session.conn(), m_session.userid(), fields(), xuhao); });
}

bool CShangdianDlg::SelectDian()
{
    return save([&] {
        // Binds the chosen or typed store, by its fields, to this workstation.
        return accounts::bindStore(m_session.conn(), m_session.userid(), fields(),
                                   m_session.workstation());
    });
}

bool CShangdianDlg::EditDian()
{
    if (!save([&] {
            return accounts::editStore(m_session.conn(), m_session.userid(), m_did, fields());
        }))
        return false;
    // Shown only after a successful write; save has already shown any refusal or failure.
    platform::msg::done(QStringLiteral("门店名修改成功!"), this);
    return true;
}

void CShangdianDlg::ClearFields()
{
    m_strMing.clear();
    m_strDianhua.clear();
    m_strDizhi.clear();
}
