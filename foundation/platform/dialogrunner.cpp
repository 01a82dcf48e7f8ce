/*
 * Every modal dialog runs through one replaceable function, exec() unless setDialogRunner put
 * another there. runDialog returns whatever that function returns, and an empty runner restores
 * exec().
 */
#include "dialogrunner.h"

#include <QDialog>

namespace tavelro::platform {

namespace {
int execDialog(QDialog *dialog)
{
    return dialog->exec();
}
DialogRunner &runner()
{
    static DialogRunner r = execDialog;
    return r;
}
} // namespace

int runDialog(QDialog *dialog)
{
    return runner()(dialog);
}

DialogRunner setDialogRunner(DialogRunner r)
{
    DialogRunner previous = runner();
    runner() = r ? std::move(r) : DialogRunner(execDialog);
    return previous;
}

} // namespace tavelro::platform
