/*
 * The journal's query dialog. The constructor builds and lays out the fields, OnInitDialog fills
 * the lists and the dates, and OnOK copies every field into the members the journal window reads
 * and then accepts. Both find buttons share pickMember, which runs the member picker and writes
 * either the name or the card number into the field it was given. m_dtFrom and m_dtTo carry the
 * times between these steps: both start at now, OnInitDialog moves the start to 1 January, and
 * OnOK keeps the end's time of day.
 */
#include "liushuichaxundlg.h"

#include "accounts/engine/stores.h"
#include "members/engine/memberlookup.h"
#include "members/windows/memberpicker.h"

#include "foundation/platform/clock.h"
#include "foundation/ui/datepicker.h"
#include "foundation/util/days.h"
#include "foundation/ui/guard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using namespace Qt::StringLiterals;

// m_dtTo copies m_dtFrom, which is declared before it, so both hold the same moment from
// platform::now().
CLiushuiChaxunDlg::CLiushuiChaxunDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
    , m_dtFrom(platform::now())
    , m_dtTo(m_dtFrom)
{
    setWindowTitle(u"查询条件"_s);
    m_edtKahao = new QLineEdit(this);
    m_btnFindKahao = new QPushButton(u"查询"_s, this);
    m_edtMing = new QLineEdit(this);
    m_btnFindMing = new QPushButton(u"查询"_s, this);
    m_cboDian = new QComboBox(this);
    m_cboLei = new QComboBox(this);
    m_edtBianhao = new QLineEdit(this);
    m_cboJingshou = new QComboBox(this);
    m_dtpFrom = ui::datePicker(this);
    m_dtpTo = ui::datePicker(this);
    m_btnOk = new QPushButton(u"查询"_s, this);
    // As the default button, it runs OnOK when Enter is pressed in any field.
    m_btnOk->setDefault(true);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(u"会员卡号:"_s, this), 0, 0);
    fields->addWidget(m_edtKahao, 0, 1);
    fields->addWidget(m_btnFindKahao, 0, 2);
    fields->addWidget(new QLabel(u"持卡人:"_s, this), 1, 0);
    fields->addWidget(m_edtMing, 1, 1);
    fields->addWidget(m_btnFindMing, 1, 2);
    fields->addWidget(new QLabel(u"所属门店:"_s, this), 2, 0);
    fields->addWidget(m_cboDian, 2, 1);
    fields->addWidget(new QLabel(u"操作类别:"_s, this), 3, 0);
    fields->addWidget(m_cboLei, 3, 1);
    fields->addWidget(new QLabel(u"操作编号:"_s, this), 4, 0);
    fields->addWidget(m_edtBianhao, 4, 1);
    fields->addWidget(new QLabel(u"经手人:"_s, this), 5, 0);
    fields->addWidget(m_cboJingshou, 5, 1);
    auto *period = new QGroupBox(u"时间段"_s, this);
    auto *range = new QHBoxLayout(period);
    range->addWidget(new QLabel(u"从"_s, period));
    range->addWidget(m_dtpFrom);
    range->addWidget(new QLabel(u"至"_s, period));
    range->addWidget(m_dtpTo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(period);
    layout->addLayout(buttons);

    connect(m_btnFindKahao, &QPushButton::clicked, this, &CLiushuiChaxunDlg::OnFindKahao);
    connect(m_btnFindMing, &QPushButton::clicked, this, &CLiushuiChaxunDlg::OnFindMing);
    connect(m_btnOk, &QPushButton::clicked, this, &CLiushuiChaxunDlg::OnOK);
}

bool CLiushuiChaxunDlg::OnInitDialog()
{
    // Only the year is taken from today; the start becomes month 1, day 1 of that year at the
    // day's start.
    m_dtFrom = dayStart(QDate(platform::today().year(), 1, 1));
    m_dtpFrom->setDate(m_dtFrom.date());
    // m_dtTo still holds the constructor's now, so the end date is today.
    m_dtpTo->setDate(m_dtTo.date());
    m_cboLei->addItems({ u"充值"_s, u"续卡"_s, u"消费"_s });
    // Index -1 leaves no kind chosen, so OnOK reads an empty kind unless the operator picks one.
    m_cboLei->setCurrentIndex(-1);
    // A failure leaves the lists as far as they came; the dialog stays open.
    ui::guarded(this, [this] {
        const qint64 userid = m_session.userid();
        for (const accounts::Store &store : accounts::listStores(m_session.conn(), userid))
            m_cboDian->addItem(store.fields.ming, store.did);
        // findData gives -1 when the session's store is not in the list; the box then shows
        // nothing, and OnOK reads store 0.
        m_cboDian->setCurrentIndex(m_cboDian->findData(m_session.storeId()));
        for (const reports::NamedKey &op : reports::journalOperators(m_session.conn(), userid))
            m_cboJingshou->addItem(op.ming, op.id);
        // The same holds for the logged-in operator: if the operator is not listed, the box is
        // blank and m_ygid becomes 0.
        m_cboJingshou->setCurrentIndex(m_cboJingshou->findData(m_session.op().ygid));
    });
    return true;
}

void CLiushuiChaxunDlg::OnOK()
{
    m_strKahao = m_edtKahao->text();
    m_strMing = m_edtMing->text();
    m_strDian = m_cboDian->currentText();
    // With no entry chosen, currentData is an invalid QVariant, and toLongLong turns it into 0.
    m_did = m_cboDian->currentData().toLongLong();
    m_strLei = m_cboLei->currentText();
    m_strBianhao = m_edtBianhao->text();
    m_strJingshou = m_cboJingshou->currentText();
    m_ygid = m_cboJingshou->currentData().toLongLong();
    m_dtFrom = dayStart(m_dtpFrom->date());
    // Only the date changes; the time of day stays what m_dtTo held, the constructor's now or that
    // of an earlier OK.
    m_dtTo = QDateTime(m_dtpTo->date(), m_dtTo.time());
    m_strStart = m_dtFrom.date().toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s;
    // These texts are built from the dates alone, and m_query below receives the plain dates, so
    // the times written here never reach the query.
    m_strEnd = m_dtTo.date().toString(u"yyyy-MM-dd"_s) + u" 24:00:00"_s;

    m_query.from = m_dtFrom.date();
    m_query.to = m_dtTo.date();
    m_query.kahao = m_strKahao;
    m_query.ming = m_strMing;
    m_query.did = m_did;
    m_query.lei = m_strLei;
    m_query.bianhao = m_strBianhao;
    m_query.ygid = m_ygid;
    accept();
}

void CLiushuiChaxunDlg::OnFindKahao()
{
    pickMember(m_edtKahao, false);
}

void CLiushuiChaxunDlg::OnFindMing()
{
    pickMember(m_edtMing, true);
}

void CLiushuiChaxunDlg::pickMember(QLineEdit *field, bool name)
{
    // Nothing is returned when the picker is cancelled, and the field keeps its text.
    const std::optional<qint64> hyid = members::pickMember(m_session, this);
    if (!hyid)
        return;
    // The member is read again by id; a member that is gone by now leaves the field unchanged.
    ui::guarded(this, [&] {
        if (const auto member = members::findMemberById(m_session.conn(), m_session.userid(), *hyid))
            field->setText(name ? member->ming : member->kahao);
    });
}
