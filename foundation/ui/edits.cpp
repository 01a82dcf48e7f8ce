#include "edits.h"

#include "foundation/desktop/messagebox.h"
#include "foundation/util/gbk.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolTip>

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
// copy, cut and undo by shortcut do nothing there.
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

RestrictedEdit::Admission RestrictedEdit::admitAtCaret(const QString &insertion) const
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
    const Admission admitted = admitAtCaret(insertion);
    if (!admitted.refusal.isEmpty()) {
        tellRefusal(admitted.refusal);
        return;
    }
    if (!admitted.text.isEmpty())
        insert(admitted.text);
}

void RestrictedEdit::pasteFrom(QClipboard::Mode mode)
{
    QString pasted = QGuiApplication::clipboard()->text(mode);
    // A figure copied from a sheet or a page brings blanks or a line break along; they are no
    // part of it.
    if (!admitAtCaret(pasted).refusal.isEmpty())
        pasted = pasted.trimmed();
    insertAdmitted(pasted);
}

void RestrictedEdit::pasteAdmitted()
{
    pasteFrom(QClipboard::Clipboard);
}

void RestrictedEdit::tellRefusal(const QString &tip)
{
    QApplication::beep();
    // A tip of the field's own: Qt's tool tip goes as soon as the window gets its focus back,
    // which after a paste from the context menu comes just after the tip, so that the refused
    // paste passed without a word.
    if (!m_tip) {
        m_tip = new QLabel(this, Qt::ToolTip);
        m_tip->setAttribute(Qt::WA_ShowWithoutActivating);
        m_tip->setPalette(QToolTip::palette());
        m_tip->setFont(QToolTip::font());
        m_tip->setForegroundRole(QPalette::ToolTipText);
        m_tip->setBackgroundRole(QPalette::ToolTipBase);
        m_tip->setAutoFillBackground(true);
        m_tip->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_tip->setMargin(2);
        m_tipTimer = new QTimer(this);
        m_tipTimer->setSingleShot(true);
        connect(m_tipTimer, &QTimer::timeout, m_tip, &QWidget::hide);
    }
    m_tip->setText(tip);
    m_tip->adjustSize();
    m_tip->move(mapToGlobal(cursorRect().bottomLeft()) + QPoint(0, 2));
    m_tip->show();
    m_tipTimer->start(3000);
    emit refused(tip);
}

QString RestrictedEdit::shownTip() const
{
    return m_tip && m_tip->isVisible() ? m_tip->text() : QString();
}

void RestrictedEdit::hideTip()
{
    if (m_tip)
        m_tip->hide();
}

void RestrictedEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The context menu borrows the focus for a moment; the operator has not left the field.
    if (event->reason() != Qt::PopupFocusReason)
        hideTip();
}

void RestrictedEdit::hideEvent(QHideEvent *event)
{
    hideTip();
    QLineEdit::hideEvent(event);
}

void RestrictedEdit::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+V pastes as the menu does, through the rule; it comes before the Ctrl letters that
    // do nothing here.
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        pasteAdmitted();
        event->accept();
        return;
    }
    if (m_ctrlLetters == CtrlLetters::Swallow && isCtrlLetter(event)
        && !event->matches(QKeySequence::SelectAll)) {
        event->accept();
        return;
    }
    if (!isReadOnly() && typesText(event)) {
        const QString typed = event->text();
        const Admission admitted = admitAtCaret(typed);
        if (!admitted.refusal.isEmpty()) {
            tellRefusal(admitted.refusal);
            event->accept();
            return;
        }
        if (admitted.text != typed) {
            if (!admitted.text.isEmpty())
                insert(admitted.text);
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
    const QString commit = event->commitString();
    if (commit.isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    const Admission admitted = admitAtCaret(commit);
    if (admitted.refusal.isEmpty() && admitted.text == commit) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    if (!admitted.refusal.isEmpty())
        tellRefusal(admitted.refusal);
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(admitted.refusal.isEmpty() ? admitted.text : QString(),
                             event->replacementStart(), event->replacementLength());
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
        pasteFrom(QClipboard::Selection);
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

// What does not fit is cut at a whole character, without a word: the cap is the field's length.
RestrictedEdit::Admission CappedEdit::admit(const QString &text, int,
                                            const QString &insertion) const
{
    return { gbk::leftBytes(insertion, m_maxBytes - gbk::byteLength(text)), {} };
}

} // namespace tavelro::ui

CShuziEdit::CShuziEdit(QWidget *parent)
    : CShuziEdit(tavelro::figures::Quantity, parent)
{
}

CShuziEdit::CShuziEdit(const tavelro::FigureRule &rule, QWidget *parent)
    : RestrictedEdit(CtrlLetters::Swallow, parent)
    , m_rule(rule)
{
}

CShuziEdit::Admission CShuziEdit::admit(const QString &text, int pos,
                                        const QString &insertion) const
{
    using tavelro::FigureFault;
    QString now = text;
    QString admitted;
    for (const QChar c : insertion) {
        const qsizetype point = now.indexOf(u'.');
        const bool digit = c >= u'0' && c <= u'9';
        bool takes = false;
        if (digit) {
            // A digit that lands before the point never counts against the decimals.
            takes = point < 0 || pos <= point || now.size() - point - 1 < m_rule.decimals;
        } else if (c == u'-') {
            takes = m_rule.sign && pos == 0 && !now.startsWith(u'-');
        } else if (c == u'.') {
            // The digits after the caret become decimals.
            takes = m_rule.decimals > 0 && point < 0 && pos != 0
                && !(pos == 1 && now.startsWith(u'-')) && now.size() - pos <= m_rule.decimals;
        }
        if (!takes)
            return { admitted, tavelro::figureHint(m_rule) };
        QString next = now;
        next.insert(pos, c);
        // "-" and "12." on the way to a number stay allowed; a digit must leave a number within
        // the limit.
        if (digit) {
            const FigureFault fault = tavelro::readFigure(next, m_rule).fault;
            if (fault == FigureFault::Range)
                return { admitted, tavelro::figureFaultText(fault, m_rule) };
            if (fault == FigureFault::NotANumber)
                return { admitted, tavelro::figureHint(m_rule) };
        }
        now = next;
        ++pos;
        admitted += c;
    }
    return { admitted, {} };
}

void CShuziEdit::focusOutEvent(QFocusEvent *event)
{
    RestrictedEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    // A lone minus sign is no number; anything else stays exactly as typed.
    if (text() == QLatin1String("-"))
        setText(QString());
}

namespace tavelro::ui {

std::optional<Decimal> postedFigure(CShuziEdit *edit, const QString &name)
{
    const Figure figure = readField(edit->text(), edit->rule());
    if (figure.ok())
        return figure.value;
    platform::msg::info(figureFaultText(name, figure.fault, edit->rule()), edit->window());
    edit->setFocus();
    return std::nullopt;
}

} // namespace tavelro::ui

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

CAlnumEdit::Admission CAlnumEdit::admit(const QString &, int, const QString &insertion) const
{
    for (const QChar c : insertion) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return { {}, QStringLiteral("只能输入英文字母和数字") };
    }
    return { insertion, {} };
}
