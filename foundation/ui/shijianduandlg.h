#pragma once
// "选择时间段": the period a list window is to show, asked for when the list opens. The operator
// takes either a range of days or one month of a year; after OK the opener reads m_nMode and then
// m_dtFrom and m_dtTo (mode 0, their dates) or m_strYear and m_strMonth (mode 1). Cancel means
// every period, as the dialog's own hint says. It reads and writes no data.

#include "foundation/ui/dialog.h"

#include <QDateTime>

class QComboBox;
class QDateEdit;
class QRadioButton;
class QSpinBox;

class CShijianduanDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    static constexpr int FirstYear = 1995;
    static constexpr int LastYear = 2050;

    explicit CShijianduanDlg(QWidget *parent = nullptr);

    bool OnInitDialog() override;
    void OnByRange();
    void OnByMonth();
    // "确定": the controls go into the members whatever the mode. A first day after the last is
    // returned as chosen; the opener's conditions then select nothing.
    void accept() override;

    int m_nMode = 0;
    QDateTime m_dtFrom;
    QDateTime m_dtTo;
    QString m_strYear;
    QString m_strMonth; // "01" to "12"

    QRadioButton *m_radRange = nullptr;
    QRadioButton *m_radMonth = nullptr;
    QDateEdit *m_dtpFrom = nullptr;
    QDateEdit *m_dtpTo = nullptr;
    QSpinBox *m_spnYear = nullptr;
    QComboBox *m_cboMonth = nullptr;
};
