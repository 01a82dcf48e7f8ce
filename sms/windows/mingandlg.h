#pragma once
// The sensitive words that accounts under content control may not send: all of them, whatever the
// account, numbered in the order they were added. It has no buttons: Escape, Enter and the close
// box close it.

#include "foundation/ui/dialog.h"

namespace tavelro {
class Session;
}
namespace tavelro::ui {
class Grid;
}

class CMinganDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CMinganDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // Fills the list; a database error is shown and leaves it empty, the dialog open.
    bool OnInitDialog() override;

    tavelro::Session &m_session;
    tavelro::ui::Grid *m_list = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
