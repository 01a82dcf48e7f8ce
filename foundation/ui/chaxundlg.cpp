/*
 * Runs a search dialog whose title names the kind of search. The operator picks a condition,
 * enters a text or a name from a list, and for some kinds a date range; OnOK turns these into a
 * where clause. The caller sets the title and the conditions before OnInitDialog fills the
 * condition box. Each change of condition calls FillConditions, which asks the search catalog
 * which field the condition takes and shows the text box, the name list or neither. The choices
 * and the clause stay in the dialog's members after accept().
 */
#include "chaxundlg.h"

#include "foundation/ui/guard.h"
#include "foundation/db/dberror.h"
#include "foundation/db/searchcatalog.h"
#include "foundation/platform/clock.h"
#include "foundation/ui/datepicker.h"
#include "foundation/desktop/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using db::Sql;

CChaxunDlg::CChaxunDlg(Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
    , m_dtFrom(platform::now())
    , m_dtTo(m_dtFrom)
{
    m_cboCondition = new QComboBox(this);
    m_stcValue = new QLabel(QStringLiteral("查询信息:"), this);
    m_edtValue = new QLineEdit(this);
    m_cboCategory = new QComboBox(this);
    // A name can also be typed, as the lists of the old windows allowed.
    m_cboCategory->setEditable(true);
    m_chkByTime = new QCheckBox(QStringLiteral("按时间范围"), this);
    m_stcFrom = new QLabel(QStringLiteral("从"), this);
    m_stcTo = new QLabel(QStringLiteral("至"), this);
    m_dtpFrom = tavelro::ui::datePicker(this);
    m_dtpTo = tavelro::ui::datePicker(this);
    m_btnOk = new QPushButton(QStringLiteral("查询"), this);
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton(QStringLiteral("取消"), this);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("查询条件:"), this), 0, 0);
    grid->addWidget(m_cboCondition, 0, 1, 1, 2);
    grid->addWidget(m_stcValue, 1, 0);
    // The text box and the name list share one cell; showField keeps at most one of them visible.
    grid->addWidget(m_edtValue, 1, 1);
    grid->addWidget(m_cboCategory, 1, 1);
    grid->addWidget(m_chkByTime, 1, 2);
    auto *range = new QHBoxLayout;
    range->addWidget(m_stcFrom);
    range->addWidget(m_dtpFrom);
    range->addWidget(m_stcTo);
    range->addWidget(m_dtpTo);
    range->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(range);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(m_cboCondition, &QComboBox::currentIndexChanged, this, [this] { FillConditions(); });
    connect(m_chkByTime, &QCheckBox::toggled, this, [this] { OnByTime(); });
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool CChaxunDlg::isTimed() const
{
    // A kind the catalog does not know offers no range.
    const auto kind = search::findKind(m_strTitle);
    return kind && kind->timeRange;
}

bool CChaxunDlg::OnInitDialog()
{
    setWindowTitle(m_strTitle);
    m_dtpFrom->setDate(m_dtFrom.date());
    m_dtpTo->setDate(m_dtTo.date());
    {
        // The change signal is blocked while the box is rebuilt, so FillConditions runs only once,
        // explicitly, at the end.
        const QSignalBlocker block(m_cboCondition);
        m_cboCondition->clear();
        // Only the first m_nConditions entries are offered; a zero or negative count offers none.
        m_cboCondition->addItems(m_arrConditions.mid(0, qMax(0, m_nConditions)));
        m_cboCondition->setCurrentIndex(m_cboCondition->count() > 0 ? 0 : -1);
    }
    m_edtValue->show();
    // The range box starts hidden and unchecked; FillConditions shows it again for kinds that have
    // a range.
    m_chkByTime->hide();
    m_chkByTime->setChecked(false);
    OnByTime();
    FillConditions();
    return true;
}

void CChaxunDlg::showField(search::Field field)
{
    m_edtValue->setVisible(field == search::Field::Value);
    m_cboCategory->setVisible(field == search::Field::List);
    // The label shows for a text and for a list; Field::None hides it along with both inputs.
    m_stcValue->setVisible(field != search::Field::None);
}

void CChaxunDlg::fillList(const Sql &sql)
{
    ui::guarded(this, [&] {
        // Each row's first column gives one name, which is appended after the catalog's fixed
        // names.
        for (db::Recordset r = m_session.conn().GetRecordset(sql); !r.atEnd(); r.next())
            m_cboCategory->addItem(r.text(r.columnNames().constFirst()));
    });
}

void CChaxunDlg::FillConditions()
{
    m_cboCategory->clear();
    m_chkByTime->setVisible(isTimed());
    const auto condition = search::findCondition(m_strTitle, m_cboCondition->currentText());
    // The prompt, and a condition nobody registered, take a text.
    const search::Field field = condition ? condition->field : search::Field::Value;
    if (field == search::Field::List) {
        // condition is non-null here, because field is List only when the catalog found the
        // condition.
        m_cboCategory->addItems(condition->names);
        if (condition->namesQuery)
            fillList(condition->namesQuery(m_session.userid()));
    }
    // Most lists of names open with no entry chosen; some have their first name chosen.
    const bool chooseFirst = condition && condition->chooseFirst;
    m_cboCategory->setCurrentIndex(chooseFirst && m_cboCategory->count() > 0 ? 0 : -1);
    showField(field);
}

void CChaxunDlg::OnByTime()
{
    const bool on = m_chkByTime->isChecked();
    for (QWidget *w : { static_cast<QWidget *>(m_stcFrom), static_cast<QWidget *>(m_stcTo),
                        static_cast<QWidget *>(m_dtpFrom), static_cast<QWidget *>(m_dtpTo) })
        w->setVisible(on);
}

void CChaxunDlg::OnOK()
{
    // The choices are stored before the check below, so they change even when the dialog stays
    // open.
    m_strCondition = m_cboCondition->currentText();
    m_strCategory = m_cboCategory->currentText();
    m_strValue = m_edtValue->text();
    // The range belongs to the kinds that offer one; elsewhere its box stays hidden and off.
    m_bByTime = isTimed() && m_chkByTime->isChecked();
    m_dtFrom = QDateTime(m_dtpFrom->date(), m_dtFrom.time());
    m_dtTo = QDateTime(m_dtpTo->date(), m_dtTo.time());

    // Index 0 is the prompt, so choosing it counts as no choice, as an empty box (-1) does; the
    // dialog then stays open.
    if (m_cboCondition->currentIndex() <= 0) {
        platform::msg::info(QStringLiteral("请选择相应类别查找!"), this);
        m_cboCondition->setFocus();
        return;
    }
    tavelro::ui::ChaxunInput input;
    input.kind = m_strTitle;
    input.condition = m_strCondition;
    input.value = m_strValue;
    input.category = m_strCategory;
    input.byTime = m_bByTime;
    input.from = m_dtFrom.date();
    input.to = m_dtTo.date();
    input.userid = m_session.userid();
    input.today = platform::today();
    // The clause builder gets the calling thread's main connection from the session.
    input.conn = &m_session.conn();
    // When chaxunWhere yields nothing, m_strWhere keeps its earlier value and the dialog still
    // accepts.
    if (const auto where = tavelro::ui::chaxunWhere(input))
        m_strWhere = *where;
    accept();
}
