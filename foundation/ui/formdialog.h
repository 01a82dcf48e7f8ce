#pragma once
// The base of the record forms that are filled from the keyboard (member card, goods): Enter
// moves the focus to the next control, or presses a focused button or tick box; Down and Up move
// to the next and previous control, so a drop-down list keeps its choice; Escape is ignored, so
// the form never closes by it. A subclass calls watchKeys() once its controls exist.

#include "foundation/ui/dialog.h"

namespace tavelro::ui {

class FormDialog : public Dialog
{
    Q_OBJECT
public:
    using Dialog::Dialog;

protected:
    // Watches the keys of every control made so far.
    void watchKeys();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // True when the key was taken for the focused control.
    bool moveByKey(QWidget *focused, int key);
};

} // namespace tavelro::ui
