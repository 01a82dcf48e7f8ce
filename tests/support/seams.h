#pragma once
// Replaces every seam of the platform for one test: messages are recorded and answered from a
// script, exits unwind as ProcessExit, desktop requests are recorded, the clock can be fixed,
// and receipts print to a PDF file. The destructor puts the real ones back.

#include "foundation/desktop/desktop.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/process.h"

#include <QDateTime>
#include <QList>
#include <functional>

class QDialog;

namespace tavelro::test {

class Seams
{
public:
    Seams();
    ~Seams();
    Seams(const Seams &) = delete;
    Seams &operator=(const Seams &) = delete;

    // Answers for the next message boxes, in order; without one a box answers OK / Yes.
    void answer(int id) { m_answers.append(id); }
    QList<platform::MessageRequest> messages;
    QStringList texts() const;

    // The outcome of the next modal dialogs: a function that fills the dialog and returns
    // QDialog::Accepted or Rejected. Without one a dialog is rejected.
    void scriptDialog(std::function<int(QDialog *)> script) { m_dialogs.append(std::move(script)); }
    QList<QDialog *> dialogsRun;

    QList<int> exits;
    QList<platform::DesktopRequest> opened;
    // Whether the desktop has a program for what it is asked to open.
    bool desktopOpens = true;

    void fixClock(const QDateTime &now);

    // The window system refuses the next n windows the program creates.
    void refuseWindows(int n = 1) { m_refusedWindows = n; }

private:
    QList<int> m_answers;
    QList<std::function<int(QDialog *)>> m_dialogs;
    int m_refusedWindows = 0;
};

} // namespace tavelro::test
