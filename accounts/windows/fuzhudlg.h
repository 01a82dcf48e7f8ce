#pragma once
// "设置辅助信息": the on/off options of one group, each saved the moment its box changes. The
// money dialogs and the member card dialog open it from their "配置" button:
//
//     CFuzhuDlg dlg(session, this);
//     dlg.m_strLei = QStringLiteral("xiaofei");
//     platform::runDialog(&dlg);
//     ...read the group's options again (accounts::optionOn), whatever the result...
//
// Only administrators may open it.

#include "foundation/ui/dialog.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavelro {
class Session;
}

class CFuzhuDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CFuzhuDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // Refuses an ordinary operator, then lists the group's options as stored.
    bool OnInitDialog() override;
    // A box that changed saves its option.
    void OnItemChanged(QTreeWidgetItem *item, int column);
    // "全部选中": ticks or clears every row; each row that changes saves itself.
    void OnSelectAll();

    QString m_strLei; // the group, set before the dialog runs
    tavelro::Session &m_session;
    QTreeWidget *m_list = nullptr;
    QCheckBox *m_chkAll = nullptr;
    QPushButton *m_btnOk = nullptr;

private:
    bool m_filling = false;
};
