#pragma once
// The one place a window turns a failure of the engine into what the operator sees. A window's
// action runs inside guarded(): a database error shows the connection's message, an amount out of
// range shows its own, anything else that was thrown (memory exhausted, a standard library error)
// a message of the program's own, and the action ends there. Whatever the action had begun in a
// transaction rolled back on the way out, since the engine lets its errors unwind.
//
//     connect(m_btnSave, &QPushButton::clicked, this, ui::guard(this, &CFooDlg::OnSave));
//     if (!ui::guarded(this, [&] { m_rows = loadRows(conn); }))
//         return; // shown already

#include "foundation/db/dberror.h"
#include "foundation/platform/process.h"
#include "foundation/util/decimal.h"

#include <QWidget>
#include <exception>
#include <functional>
#include <utility>

namespace tavelro::ui {

// Shows a database error the way the program always has: the framework's own box.
void showDbError(const db::DbError &error, QWidget *parent = nullptr);
void showOverflow(const DecimalOverflow &error, QWidget *parent = nullptr);
// Shows a failure that is neither: `error` is null for something thrown that is no std::exception.
void showFault(const std::exception *error, QWidget *parent = nullptr);

// Shows the text of every failed connect in the framework's box; the program calls it once before
// its first window.
void showConnectFailures();

// Runs the action; false when it failed and the failure was shown.
template <typename Fn>
bool guarded(QWidget *parent, Fn &&action)
{
    try {
        std::forward<Fn>(action)();
        return true;
    } catch (const db::DbError &e) {
        showDbError(e, parent);
    } catch (const DecimalOverflow &e) {
        showOverflow(e, parent);
    } catch (const platform::ProcessExit &) {
        // Not a failure: a test's stand-in for the end of the process, which must reach the test.
        throw;
    } catch (const std::exception &e) {
        showFault(&e, parent);
    } catch (...) {
        showFault(nullptr, parent);
    }
    return false;
}

// A slot of the widget without parameters as a guarded callable, for connect(). The slot's
// result, if any, is dropped.
template <typename W, typename Slot>
auto guard(W *widget, Slot slot)
{
    return [widget, slot]() { guarded(widget, [&] { std::invoke(slot, widget); }); };
}

} // namespace tavelro::ui
