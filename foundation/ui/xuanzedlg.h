#pragma once
// The picker of members, goods, address-book entries, templates and stores of the account.
//
//     CXuanzeDlg dlg(session, this);
//     dlg.m_strMode = QStringLiteral("选择会员");
//     dlg.m_strSubMode = QStringLiteral("dlg");           // one row; empty ticks rows
//     dlg.m_arrFields = {QStringLiteral("选择类别查找"), QStringLiteral("会员卡号")};
//     dlg.m_nFields = dlg.m_arrFields.size();
//     if (platform::runDialog(&dlg) == QDialog::Accepted) use(dlg.m_strId);
//
// The modes are registered by the subsystems that own their rows (see pickercatalog.h); a mode
// nobody registered throws picker::UnknownMode as the dialog opens.
//
// In a tick mode the result is the first m_nChosen ids of m_arrGoods, m_arrMembers or
// m_arrContacts; a one-row choice of goods, members or contacts is there too, as the only id.
// The account is the session's.
//
// 新增 opens the add dialog of the mode's own subsystem, which this library cannot know: each
// subsystem registers it with setAddHandler(). Without one the button is disabled.

#include "foundation/db/adoconn.h"
#include "foundation/db/pickercatalog.h"
#include "foundation/session/session.h"
#include "foundation/ui/dialog.h"
#include "foundation/ui/grid.h"

#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CXuanzeDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CXuanzeDlg(tavelro::Session &session, QWidget *parent = nullptr);
    ~CXuanzeDlg() override;

    // Runs the mode's add dialog; true when it saved a new row (its IDOK).
    using AddHandler = std::function<bool(QWidget *parent)>;
    // An empty handler removes the mode's handler.
    static void setAddHandler(const QString &mode, AddHandler handler);
    static bool hasAddHandler(const QString &mode);

    bool OnInitDialog() override;
    void OnSelchangeField();
    void OnQuery();
    void OnClickGrid(int row, int col);
    void OnCheckAll();
    void OnDblClickGrid(int row, int col);
    void OnOK();
    void OnAdd();

    // Runs m_strSql and shows its rows in the mode's layout.
    void RefreshGrid();

    // Set by the caller.
    QString m_strMode;
    QString m_strSubMode;
    QString m_strLid;
    QString m_strSearch;
    QStringList m_arrFields;
    int m_nFields = 0;

    // The result, after OK.
    QString m_strId;
    QStringList m_arrGoods;
    QStringList m_arrMembers;
    QStringList m_arrContacts;
    int m_nChosen = 0;

    tavelro::db::Sql m_strSql;
    int m_nCount = 0;
    bool m_bRowClicked = false; // a row picked by click or arrow keys since the dialog opened
    bool m_bCheckAll = false;
    QString m_strField;
    QString m_strCategory;

    tavelro::Session &m_session;
    tavelro::db::Connection &m_conn; // the session's, of the dialog's thread

    QComboBox *m_cboField = nullptr;
    QLineEdit *m_edtSearch = nullptr;
    QComboBox *m_cboCategory = nullptr;
    QPushButton *m_btnQuery = nullptr;
    tavelro::ui::Grid *m_grid = nullptr;
    QCheckBox *m_chkAll = nullptr;
    QLabel *m_stcHint = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnAdd = nullptr;
    QPushButton *m_btnCancel = nullptr;

private:
    // The first column of the mode's grid that holds such cells (-1: none), as the row's id or tick.
    int columnOf(tavelro::picker::Cell cell) const;
    QStringList *idArray();
    tavelro::picker::Input input() const;
    // Sets the mode's columns and writes one row per record.
    void fillGrid(const tavelro::db::Recordset &rs);
    // The names of the field shown, `keep` chosen while it is among them, else the first.
    void fillNames(const QString &keep);
    void UpdateData();

    tavelro::picker::Mode m_mode;
    tavelro::picker::SubMode m_subMode;
};
