#pragma once
// The rights dialog: an administrator grants or withdraws the account's rights for its ordinary
// operators. Opened without arguments; it ends with OK after a save, else cancelled.

#include "foundation/ui/dialog.h"

#include <QMap>

class QCheckBox;
class QPushButton;

namespace tavelro {
class Session;
}

class CQuanxianDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CQuanxianDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // Refuses anyone but an administrator, then shows the account's rights. False when the
    // dialog ended as cancelled instead.
    bool OnInitDialog() override;
    // "保存": writes every box.
    void OnOK();

    tavelro::Session &m_session;
    // One box per right, keyed by the right's name.
    QMap<QString, QCheckBox *> m_checks;
    QPushButton *m_btnOk = nullptr;

private:
    // The account's rights as loaded.
    QMap<QString, bool> m_rights;
};
