/*
 * Every modal dialog runs through one shared runner, built on first use around the dialog's own
 * exec() and swappable with setDialogRunner.
 */
#include "dialogrunner.h"
#include "foundation/platform/seam.h"

#include <QDialog>

namespace tavelro::platform {

namespace {
int execDialog(QDialog *dialog)
{
    return dialog->exec();
}
Seam<DialogRunner> &runner()
{
    static Seam<DialogRunner> r(execDialog);
    return r;
}
} // namespace

int runDialog(QDialog *dialog)
{
    return runner()(dialog);
}

DialogRunner setDialogRunner(DialogRunner r)
{
    return runner().replace(std::move(r));
}

} // namespace tavelro::platform
