#pragma once
// The search dialog of the list windows. The opener sets the kind (m_strTitle, also the caption)
// and the condition names (m_arrConditions, the prompt "选择类别查找" first, m_nConditions of
// them), runs it, and after OK puts m_strWhere into its query in place of its previous search:
// a fragment beginning with " and " over the aliases of the list's query, or for 号码查询 the
// address book's whole query. Cancel leaves everything as it was.

#include "chaxunwhere.h"

#include "foundation/db/searchcatalog.h"

#include "foundation/db/adoconn.h"
#include "foundation/session/session.h"
#include "foundation/ui/dialog.h"

#include <QDateTime>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class CChaxunDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CChaxunDlg(tavelro::Session &session, QWidget *parent = nullptr);

    bool OnInitDialog() override;
    // Shows the field the chosen condition takes and fills its list of names.
    void FillConditions();
    // "按时间范围".
    void OnByTime();
    // "查询": the prompt is refused; any other condition ends the dialog with its fragment.
    void OnOK();

    tavelro::Session &m_session;

    QString m_strTitle;
    QStringList m_arrConditions;
    int m_nConditions = 0;
    tavelro::db::Sql m_strWhere;
    bool m_bByTime = false;
    QDateTime m_dtFrom;
    QDateTime m_dtTo;
    QString m_strCondition;
    QString m_strCategory;
    QString m_strValue;

    QComboBox *m_cboCondition = nullptr;
    QLabel *m_stcValue = nullptr;
    QLineEdit *m_edtValue = nullptr;
    QComboBox *m_cboCategory = nullptr;
    QCheckBox *m_chkByTime = nullptr;
    QLabel *m_stcFrom = nullptr;
    QLabel *m_stcTo = nullptr;
    QDateEdit *m_dtpFrom = nullptr;
    QDateEdit *m_dtpTo = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;

private:
    void showField(tavelro::search::Field field);
    // Fills the list with the first column of the account's rows.
    void fillList(const tavelro::db::Sql &sql);
    bool isTimed() const;
};
