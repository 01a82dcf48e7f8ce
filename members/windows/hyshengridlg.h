#pragma once
// The two reminder settings dialogs, of one shape: when the reminder looks (before the day, on
// the day and, for birthdays, after it) and how many days. 0 days mean on the day. There is no
// cancel button: closing the dialog cancels.

#include "members/engine/reminders.h"

#include "foundation/ui/dialog.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
}

class CTixingSheziDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    // The account's row, when there is one, fills the controls.
    bool OnInitDialog() override;
    // "确定": refuses an empty timing or an empty count, else stores the setting.
    void OnOK();
    // "当天" sets 0 days and locks the count; any other timing unlocks it.
    void OnSelchangeKind();

    QString m_strTixing;
    QString m_strTian;

    QComboBox *m_cboTixing = nullptr;
    QLineEdit *m_edtTian = nullptr;
    QPushButton *m_btnOk = nullptr;

protected:
    CTixingSheziDlg(tavelro::Session &session, tavelro::members::ReminderKind kind,
                    QWidget *parent);

private:
    tavelro::Session &m_session;
    tavelro::members::ReminderKind m_kind;
};

class CHyshengriDlg : public CTixingSheziDlg
{
    Q_OBJECT
public:
    explicit CHyshengriDlg(tavelro::Session &session, QWidget *parent = nullptr);
};

class CHydaoqiDlg : public CTixingSheziDlg
{
    Q_OBJECT
public:
    explicit CHydaoqiDlg(tavelro::Session &session, QWidget *parent = nullptr);
};

namespace tavelro::members {

// Runs the settings dialog of the kind, modally; its outcome is read from the database later.
void runReminderSettings(Session &session, QWidget *parent, ReminderKind kind);

} // namespace tavelro::members
