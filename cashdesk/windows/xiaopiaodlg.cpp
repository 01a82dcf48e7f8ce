/*
 * The receipt settings dialog for the account. The constructor builds empty controls.
 * OnInitDialog() checks the right, fills the face and size lists, and selects the stored settings
 * and the store's name. OnOK() copies the controls into the m_str members through UpdateData(),
 * saves them and may print a sample under that store name. OnRestore() writes the defaults without
 * reading the controls. Each database step runs in its own ui::guarded call, so one failure does
 * not stop the steps that do not depend on it.
 */
#include "xiaopiaodlg.h"
#include "members/engine/registration.h"

#include "cashdesk/engine/receiptsettings.h"

#include "accounts/engine/stores.h"
#include "accounts/windows/rightchecks.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/fontcombo.h"
#include "foundation/ui/guard.h"
#include "members/windows/receiptprinter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// Passed to FillFonts() for both face lists.
const int RecentFaces = 4;
// The size lists hold text, and a stored size is matched against it exactly.
const QStringList TitleSizes { u"96"_s, u"120"_s, u"160"_s, u"200"_s, u"220"_s };
const QStringList BodySizes { u"96"_s, u"110"_s, u"120"_s, u"130"_s, u"140"_s };

QGroupBox *fontGroup(const QString &title, QComboBox *face, QComboBox *size, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel(u"字体:"_s, box), 0, 0);
    grid->addWidget(face, 0, 1);
    grid->addWidget(new QLabel(u"大小:"_s, box), 1, 0);
    grid->addWidget(size, 1, 1);
    return box;
}

// The entry equal to the text, or none.
void select(QComboBox *list, const QString &text)
{
    list->setCurrentIndex(list->findText(text, Qt::MatchExactly));
}

} // namespace

// Only builds the controls and their layout. The lists stay empty until OnInitDialog() fills them.
CXiaopiaoDlg::CXiaopiaoDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(u"小票配置"_s);
    m_cboZiti1 = new CFontCombo(this);
    m_cboDaxiao1 = new QComboBox(this);
    m_cboZiti2 = new CFontCombo(this);
    m_cboDaxiao2 = new QComboBox(this);
    m_edtBeizhu = new CLongEdit(this);
    m_btnOk = new QPushButton(u"保存"_s, this);
    m_btnRestore = new QPushButton(u"还原默认样式"_s, this);
    // Enter in the dialog presses 保存.
    m_btnOk->setDefault(true);

    auto *footer = new QGroupBox(u"备注说明"_s, this);
    (new QVBoxLayout(footer))->addWidget(m_edtBeizhu);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnRestore);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fontGroup(u"标题字体设置"_s, m_cboZiti1, m_cboDaxiao1, this));
    layout->addWidget(fontGroup(u"正文字体设置"_s, m_cboZiti2, m_cboDaxiao2, this));
    layout->addWidget(footer);
    layout->addLayout(buttons);

    connect(m_btnOk, &QPushButton::clicked, this, &CXiaopiaoDlg::OnOK);
    connect(m_btnRestore, &QPushButton::clicked, this, &CXiaopiaoDlg::OnRestore);
}

bool CXiaopiaoDlg::OnInitDialog()
{
    // The right is checked before anything is read. A refused operator ends the dialog as
    // rejected, with its lists still empty.
    if (!accounts::checkDialogRight(m_session, members::RightReceiptSettings, this)) {
        done(QDialog::Rejected);
        return false;
    }
    // The face lists are filled before setFace() is called on them below.
    m_cboZiti1->FillFonts(RecentFaces);
    m_cboZiti2->FillFonts(RecentFaces);
    db::Connection &conn = m_session.conn();
    // A failed read leaves the lists without a choice and the footer empty.
    ui::guarded(this, [&] {
        const members::ReceiptSettings s
            = cashdesk::readOrDefaultReceiptSettings(conn, m_session.userid());
        m_cboZiti1->setFace(s.titleFace);
        m_cboZiti2->setFace(s.bodyFace);
        m_cboDaxiao1->addItems(TitleSizes);
        m_cboDaxiao2->addItems(BodySizes);
        // QString::number(120) gives "120", which selects the third title entry. A stored size
        // missing from the list, such as 100, matches nothing, and findText's -1 leaves the list
        // without a choice.
        select(m_cboDaxiao1, QString::number(s.titleSize));
        select(m_cboDaxiao2, QString::number(s.bodySize));
        m_edtBeizhu->setText(s.footer);
    });
    // A separate guard, so a failed store lookup keeps the settings already shown. m_strDian stays
    // empty when the store is not found.
    ui::guarded(this, [&] {
        if (const auto store = accounts::findStore(conn, m_session.userid(), m_session.storeId()))
            m_strDian = store->fields.ming;
    });
    // Copies the shown values into the members, so they hold the stored settings before any edit.
    UpdateData();
    return true;
}

void CXiaopiaoDlg::UpdateData()
{
    m_strZiti1 = m_cboZiti1->currentText();
    m_strDaxiao1 = m_cboDaxiao1->currentText();
    m_strZiti2 = m_cboZiti2->currentText();
    m_strDaxiao2 = m_cboDaxiao2->currentText();
    m_strBeizhu = m_edtBeizhu->text();
}

void CXiaopiaoDlg::OnOK()
{
    // Reads the current choices, for example "160" becomes a title size of 160.
    UpdateData();
    // An empty size text (no choice) reads as 0: the stored size stays.
    const members::ReceiptSettings settings { m_strZiti1, m_strDaxiao1.toInt(), m_strZiti2,
                                              m_strDaxiao2.toInt(), m_strBeizhu };
    // A failed save returns here and keeps the dialog open for another try.
    if (!ui::guarded(this, [&] {
            cashdesk::saveReceiptSettings(m_session.conn(), m_session.userid(), settings);
        }))
        return;
    // Declining the preview closes the dialog with the settings saved.
    if (!platform::msg::ask(u"设置完成,是否要打印预览?"_s, this)) {
        accept();
        return;
    }
    // Without a printer the operator is told, and the dialog stays open.
    if (members::printSampleReceipt(m_session.conn(), m_session.userid(), m_strDian, this))
        accept();
}

// Saves the defaults straight away, ignoring whatever the controls show. The dialog then closes,
// so the controls are never updated to the defaults.
void CXiaopiaoDlg::OnRestore()
{
    if (!ui::guarded(this, [&] {
            cashdesk::saveReceiptSettings(m_session.conn(), m_session.userid(),
                                          cashdesk::defaultReceiptSettings());
        }))
        return;
    platform::msg::done(u"已成功还原为默认样式!"_s, this);
    accept();
}
