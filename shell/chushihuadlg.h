#pragma once
// "系统初始化": the one confirmation before the account's journal, counters, stock movements and
// configuration are deleted and the program starts anew. Closing the window cancels.

#include "foundation/ui/dialog.h"

class QPushButton;

class CChushihuaDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CChushihuaDlg(QWidget *parent = nullptr);

    // "确定": deletes everything at once and restarts; on a database error nothing is deleted and
    // the dialog ends cancelled.
    void OnOK();

    QPushButton *m_btnOk = nullptr;
};
