#pragma once
// The goods categories: CSpleiListDlg lists them and adds, renames and deletes them; opened with
// m_mode Choose from the goods dialog it is also the chooser, a double-click ending it with OK
// and the chosen row in m_strLei and m_leiid. CSpleiDlg adds (Add: one after another until
// closed, each shown at once in the list behind) or renames (Edit with m_leiid: ends with
// OK once saved) one category. Maintaining the categories needs the right 商品服务信息, asked at
// each click; choosing needs none.

#include "foundation/ui/dialog.h"

#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
namespace ui {
    class Grid;
}
}

class CSpleiDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CSpleiDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // In edit mode the category; false when it is gone (the dialog ends as cancelled).
    bool OnInitDialog() override;
    // "保存".
    void OnOK();
    void UpdateData(bool saveAndValidate = true);

    enum class Mode { Add, Edit };
    Q_ENUM(Mode)

    // Set by the opener.
    Mode m_mode = Mode::Add;
    qint64 m_leiid = 0;

    QString m_strLei; // the name behind the edit

    QLineEdit *m_edtLei = nullptr;
    QPushButton *m_btnOk = nullptr;

private:
    tavelro::Session &m_session;
};

class CSpleiListDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CSpleiListDlg(tavelro::Session &session, QWidget *parent = nullptr);

    bool OnInitDialog() override;
    void RefreshGrid();
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnDoubleClick();

    // Choose: the goods dialog's chooser.
    enum class Mode { Maintain, Choose };
    Q_ENUM(Mode)
    Mode m_mode = Mode::Maintain;
    // The chosen category when the chooser ends with OK; empty (key 0) when the list has none.
    QString m_strLei;
    qint64 m_leiid = 0;

    tavelro::ui::Grid *m_grid = nullptr;
    QPushButton *m_btnAdd = nullptr;
    QPushButton *m_btnEdit = nullptr;
    QPushButton *m_btnDelete = nullptr;
    QLabel *m_lblHint = nullptr;

private:
    // The current row, the first below the header when none is; its key, or none.
    std::optional<qint64> chosenLeiid();
    bool maintenanceAllowed();

    tavelro::Session &m_session;
};
