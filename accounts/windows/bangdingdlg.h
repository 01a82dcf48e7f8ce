#pragma once
// The offer, at start-up, to bind a phone to a shop account that has none: with a bound phone an
// operator logs in by scanning a QR code instead of typing number and password. The offer can be
// switched off for the account; a confirmed binding logs in the employee whose phone is the
// account's phone.

#include "foundation/ui/dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tavelro {
class Session;
}

class CBangdingDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CBangdingDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // Makes sure the account has its switch of the offer.
    bool OnInitDialog() override;
    // "以后不再提醒": written at once, whatever button closes the prompt.
    void OnNoRemind();
    // "绑定": the QR dialog in bind mode; ends with OK whether or not the binding was confirmed.
    void OnOK();

    QLabel *m_stcPrompt = nullptr;
    QCheckBox *m_chkNoRemind = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnHelp = nullptr;
    QPushButton *m_btnCancel = nullptr;

private:
    tavelro::Session &m_session;
};
