/*
 * Builds the period dialog: a row with two date pickers and a row with a year box and a month
 * list, each led by a radio button, with both radios joined in one button group. Checking a radio
 * calls OnByRange() or OnByMonth(), which set m_nMode to 0 or 1 and enable only that row's
 * controls. OnInitDialog() fills the month list, sets the pickers to the first of this month
 * through the end moment, and starts in range mode. accept() copies every control into the members
 * before the dialog closes.
 */
#include "shijianduandlg.h"

#include "foundation/platform/clock.h"
#include "foundation/ui/datepicker.h"
#include "foundation/util/days.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

CShijianduanDlg::CShijianduanDlg(QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_dtFrom(tavelro::platform::now())
    , m_dtTo(m_dtFrom)
{
    setWindowTitle(QStringLiteral("选择时间段"));

    m_radRange = new QRadioButton(this);
    m_dtpFrom = tavelro::ui::datePicker(this);
    m_dtpTo = tavelro::ui::datePicker(this);
    auto *rangeBox = new QGroupBox(QStringLiteral("按时间段查询"), this);
    auto *rangeRow = new QHBoxLayout(rangeBox);
    rangeRow->addWidget(m_radRange);
    rangeRow->addWidget(new QLabel(QStringLiteral("从"), rangeBox));
    rangeRow->addWidget(m_dtpFrom);
    rangeRow->addWidget(new QLabel(QStringLiteral("至"), rangeBox));
    rangeRow->addWidget(m_dtpTo);
    rangeRow->addStretch();

    m_radMonth = new QRadioButton(this);
    // The year steps within the years the shops' data can hold; typing stays within them too.
    m_spnYear = new QSpinBox(this);
    m_spnYear->setRange(FirstYear, LastYear);
    m_cboMonth = new QComboBox(this);
    auto *monthBox = new QGroupBox(QStringLiteral("按年月查询"), this);
    auto *monthRow = new QHBoxLayout(monthBox);
    monthRow->addWidget(m_radMonth);
    monthRow->addWidget(m_spnYear);
    monthRow->addWidget(m_cboMonth);
    monthRow->addWidget(new QLabel(QStringLiteral("月"), monthBox));
    monthRow->addStretch();

    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rangeBox);
    layout->addWidget(monthBox);
    layout->addWidget(new QLabel(QStringLiteral("***按取消列出所有列表"), this));
    layout->addWidget(buttons);

    // The two radios stand in different frames, so they need a group of their own.
    auto *modes = new QButtonGroup(this);
    modes->addButton(m_radRange);
    modes->addButton(m_radMonth);
    // toggled fires for the radio turned off as well, so only the one turned on acts and each
    // switch runs one handler.
    connect(m_radRange, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OnByRange();
    });
    connect(m_radMonth, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OnByMonth();
    });
}

bool CShijianduanDlg::OnInitDialog()
{
    const QDate today = tavelro::platform::today();
    m_nMode = 0;
    m_spnYear->setValue(today.year());
    m_cboMonth->clear();
    for (int month = 1; month <= 12; ++month)
        m_cboMonth->addItem(QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
    // The list starts at January, so July is index 6 and shows "07".
    m_cboMonth->setCurrentIndex(today.month() - 1);
    // The range starts at the start of the current month's first day, e.g. on the 17th it starts
    // on the 1st.
    m_dtFrom = tavelro::dayStart(QDate(today.year(), today.month(), 1));
    m_dtpFrom->setDate(m_dtFrom.date());
    m_dtpTo->setDate(m_dtTo.date());
    m_radRange->setChecked(true);
    // setChecked() emits nothing when the radio is already checked, so the controls are set here
    // directly.
    OnByRange();
    return true;
}

void CShijianduanDlg::OnByRange()
{
    m_nMode = 0;
    m_dtpFrom->setEnabled(true);
    m_dtpTo->setEnabled(true);
    m_spnYear->setEnabled(false);
    m_cboMonth->setEnabled(false);
}

void CShijianduanDlg::OnByMonth()
{
    m_nMode = 1;
    m_dtpFrom->setEnabled(false);
    m_dtpTo->setEnabled(false);
    m_spnYear->setEnabled(true);
    m_cboMonth->setEnabled(true);
}

void CShijianduanDlg::accept()
{
    // The pickers show dates only: the range runs from its first day's start, and the end keeps
    // the time it was given.
    m_dtFrom = tavelro::dayStart(m_dtpFrom->date());
    m_dtTo = QDateTime(m_dtpTo->date(), m_dtTo.time());
    m_strYear = QString::number(m_spnYear->value());
    m_strMonth = m_cboMonth->currentText();
    tavelro::ui::Dialog::accept();
}
