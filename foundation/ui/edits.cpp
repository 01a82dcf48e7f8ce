#include "edits.h"

#include "foundation/util/decimal.h"
#include "foundation/util/gbk.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>

namespace {

// Mirrors what QLineEdit itself would insert for a key: printable text, not a Ctrl chord.
bool typesText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return text.front().isPrint() || text.front().isHighSurrogate();
}

// Ctrl with a letter: on the old fields these came as control characters and were refused, so
// copy, cut, paste, undo and select-all by shortcut do nothing there.
bool isCtrlLetter(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    return (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && event->key() >= Qt::Key_A
        && event->key() <= Qt::Key_Z;
}

} // namespace

namespace tavelro::ui {

RestrictedEdit::RestrictedEdit(CtrlLetters ctrlLetters, QWidget *parent)
    : QLineEdit(parent)
    , m_ctrlLetters(ctrlLetters)
{
    // Dropped text would bypass the rule, and the fields never took drops.
    setAcceptDrops(false);
}

QString RestrictedEdit::admitAtCaret(const QString &insertion) const
{
    QString rest = text();
    int pos = cursorPosition();
    if (hasSelectedText()) {
        pos = selectionStart();
        rest.remove(pos, selectionLength());
    }
    return admit(rest, pos, insertion);
}

void RestrictedEdit::insertAdmitted(const QString &insertion)
{
    if (isReadOnly())
        return;
    const QString admitted = admitAtCaret(insertion);
    if (!admitted.isEmpty())
        insert(admitted);
}

void RestrictedEdit::pasteAdmitted()
{
    insertAdmitted(QGuiApplication::clipboard()->text());
}

void RestrictedEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_ctrlLetters == CtrlLetters::Swallow && isCtrlLetter(event)) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        pasteAdmitted();
        event->accept();
        return;
    }
    if (!isReadOnly() && typesText(event)) {
        const QString typed = event->text();
        const QString admitted = admitAtCaret(typed);
        if (admitted != typed) {
            if (!admitted.isEmpty())
                insert(admitted);
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void RestrictedEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // A read-only field gets no input method, but an event sent to it would still be committed.
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    if (event->commitString().isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    const QString admitted = admitAtCaret(event->commitString());
    if (admitted == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(admitted, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}

void RestrictedEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // QLineEdit gives its menu actions no names; its paste is the one captioned with its own
    // translation of "&Paste".
    const QString pasteCaption = QLineEdit::tr("&Paste");
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        if (!action->text().startsWith(pasteCaption))
            continue;
        disconnect(action, &QAction::triggered, this, nullptr);
        connect(action, &QAction::triggered, this, &RestrictedEdit::pasteAdmitted);
    }
    menu->popup(event->globalPos());
}

void RestrictedEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()
        && !isReadOnly()) {
        deselect();
        insertAdmitted(QGuiApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

CappedEdit::CappedEdit(int maxBytes, QWidget *parent)
    : RestrictedEdit(CtrlLetters::Pass, parent)
    , m_maxBytes(maxBytes)
{
}

QString CappedEdit::admit(const QString &text, int, const QString &insertion) const
{
    return gbk::leftBytes(insertion, m_maxBytes - gbk::byteLength(text));
}

} // namespace tavelro::ui

CShuziEdit::CShuziEdit(QWidget *parent)
    : RestrictedEdit(CtrlLetters::Swallow, parent)
{
}

QString CShuziEdit::admit(const QString &text, int pos, const QString &insertion) const
{
    QString now = text;
    QString admitted;
    for (const QChar c : insertion) {
        const qsizetype point = now.indexOf(u'.');
        bool takes = false;
        if (c >= u'0' && c <= u'9') {
            // A digit that lands before the point never counts against the decimals.
            takes = point < 0 || pos <= point || now.size() - point - 1 < m_nDecimals;
        } else if (c == u'-') {
            takes = pos == 0 && !now.startsWith(u'-');
        } else if (c == u'.') {
            takes = point < 0 && pos != 0 && !(pos == 1 && now.startsWith(u'-'));
        }
        if (!takes)
            continue;
        QString next = now;
        next.insert(pos, c);
        // The amount columns hold no more than the money type does; "-" and "12." on the way
        // to a number stay allowed.
        if (c != u'-' && c != u'.' && !tavelro::Decimal::parse(next))
            continue;
        now = next;
        ++pos;
        admitted += c;
    }
    return admitted;
}

void CShuziEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The context menu borrows the focus for a moment; the operator has not left the field.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    // A lone minus sign is no number; anything else stays exactly as typed.
    if (text() == QLatin1String("-"))
        setText(QString());
}

CLongEdit::CLongEdit(QWidget *parent)
    : CappedEdit(MaxBytes, parent)
{
}

CShortEdit::CShortEdit(QWidget *parent)
    : CappedEdit(MaxBytes, parent)
{
}

CAlnumEdit::CAlnumEdit(QWidget *parent)
    : RestrictedEdit(CtrlLetters::Swallow, parent)
{
}

QString CAlnumEdit::admit(const QString &, int, const QString &insertion) const
{
    QString admitted;
    for (const QChar c : insertion) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            admitted += c;
    }
    return admitted;
}
