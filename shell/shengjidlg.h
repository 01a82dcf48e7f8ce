#pragma once
// The notice of a newer published version: its notes, the upgrade button and the account's
// switch that silences the notice at start-up.

#include "foundation/ui/dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

class CShengjiDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CShengjiDlg(QWidget *parent = nullptr);

    QString m_strText;
    int m_bNoRemind = 0;

    QLabel *m_stcText = nullptr;
    QCheckBox *m_chkNoRemind = nullptr;
    QPushButton *m_btnOk = nullptr;

    bool OnInitDialog() override;
    void OnNoRemind();
    void OnOK();
};
