#pragma once
// A list window as the operator drives it in a test: a column read top to bottom, a category
// picked in the tree, a search typed into the query dialog, a period chosen as it opens.

#include "tests/support/seams.h"

#include "foundation/ui/chaxundlg.h"
#include "foundation/ui/shijianduandlg.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/listwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QTreeWidget>

namespace tavelro::test {

inline QStringList gridColumn(const ui::Grid &grid, int col)
{
    QStringList texts;
    for (int r = 0; r < grid.rowCount(); ++r)
        texts << grid.text(r, col);
    return texts;
}

// The tree's item of that text, the root "全部类别" included; null when there is none.
inline QTreeWidgetItem *treeItem(const ui::ListWindow &list, const QString &text)
{
    return list.m_tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
}

// The next query dialog gets the condition and the value and OK; with a kind, only the query
// dialog of that kind ("商品查询", ...), any other is cancelled; with dates, 按时间范围 over them.
inline void scriptSearch(Seams &seams, const QString &condition, const QString &value,
                         const QString &kind = {}, QDate from = {}, QDate to = {})
{
    seams.scriptDialog([=](QDialog *d) {
        auto *dlg = qobject_cast<CChaxunDlg *>(d);
        if (!dlg || (!kind.isEmpty() && dlg->m_strTitle != kind) || !dlg->initialise())
            return int(QDialog::Rejected);
        dlg->m_cboCondition->setCurrentText(condition);
        dlg->m_edtValue->setText(value);
        if (from.isValid()) {
            dlg->m_chkByTime->setChecked(true);
            dlg->m_dtpFrom->setDate(from);
            dlg->m_dtpTo->setDate(to);
        }
        dlg->OnOK();
        return dlg->result();
    });
}

// The next time-range dialog answered with the days from `from` to `to`, or with month > 0,
// that month of the year. (Without a script the dialog is cancelled: all times.)
inline void scriptPeriod(Seams &seams, QDate from, QDate to, int year = 0, int month = 0)
{
    seams.scriptDialog([=](QDialog *d) {
        auto *dlg = qobject_cast<CShijianduanDlg *>(d);
        if (!dlg || !dlg->initialise())
            return int(QDialog::Rejected);
        if (month > 0) {
            dlg->m_radMonth->click();
            dlg->m_spnYear->setValue(year);
            dlg->m_cboMonth->setCurrentText(QStringLiteral("%1").arg(month, 2, 10, QChar(u'0')));
        } else {
            dlg->m_dtpFrom->setDate(from);
            dlg->m_dtpTo->setDate(to);
        }
        dlg->accept();
        return dlg->result();
    });
}

} // namespace tavelro::test
