#pragma once
// Running a modal dialog goes through one function, so a test can script a sub-dialog's outcome
// (fill its result members, answer OK or Cancel) instead of blocking on exec().

#include <functional>

class QDialog;

namespace tavelro::platform {

using DialogRunner = std::function<int(QDialog *)>;

// Returns QDialog::Accepted or QDialog::Rejected.
int runDialog(QDialog *dialog);
DialogRunner setDialogRunner(DialogRunner runner);

} // namespace tavelro::platform
