#pragma once
// The base of the system's dialogs. OnInitDialog runs once, before the dialog is first shown: it
// checks the operator's right and loads the data, and a dialog it refuses ends as cancelled
// without ever appearing. A test that scripts the dialog instead of running it calls
// initialise() to get the same state.

#include <QDialog>

namespace tavelro::ui {

class Dialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

    int exec() override
    {
        if (!initialise())
            return QDialog::Rejected;
        return QDialog::exec();
    }

    // Runs OnInitDialog the first time; false when it refused the dialog.
    bool initialise()
    {
        if (!m_initialised) {
            m_initialised = true;
            m_accepted = OnInitDialog();
        }
        return m_accepted;
    }

    // The dialog's set-up; false ends it as cancelled. Called through initialise().
    virtual bool OnInitDialog() { return true; }

private:
    bool m_initialised = false;
    bool m_accepted = true;
};

} // namespace tavelro::ui
