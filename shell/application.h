#pragma once
// The program's application object. Every window action runs inside ui::guarded(), but one
// forgotten there must not end the program with an operator's work open: whatever escapes an
// event handler or a slot (a database error, an amount out of range, memory exhausted, a standard
// library error) is shown here instead, and the event loop goes on.

#include <QApplication>

class CTavelroApplication : public QApplication
{
    Q_OBJECT
public:
    CTavelroApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
