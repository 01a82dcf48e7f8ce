/*
 * Implements the part shared by member operation dialogs. An application-wide event filter handles
 * Return and left clicks inside the one dialog. Card lookups, id lookups, the picker and the scan
 * all end in show(), which fills the optional labels and then calls memberLoaded. View mode loads
 * a stored operation, turns OK into a pop-up menu and routes its void through allowVoid, a
 * confirmation and voidOperation. Free functions report a posting's notice outcome through one
 * process-wide follow-up callback, and run the member's verification code.
 */
#include "memberopform.h"
#include "memberpicker.h"

#include "accounts/windows/wxsaomiaodlg.h"
#include "accounts/windows/yzmdlg.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/clock.h"
#include "foundation/session/session.h"
#include "foundation/ui/guard.h"
#include "members/engine/memberposting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tavelro::members {

namespace {

    // Every field is optional, so a null label is skipped.
    void setText(QLabel *label, const QString &text)
    {
        if (label)
            label->setText(text);
    }

    // Only the one role changes; the widget's other palette colours stay as they were.
    void setColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
    {
        if (!widget)
            return;
        QPalette palette = widget->palette();
        palette.setColor(role, colour);
        widget->setPalette(palette);
    }

    // Both the main Return key and the keypad Enter count.
    bool isReturn(const QEvent *event)
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<const QKeyEvent *>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }

    bool isLeftPress(const QEvent *event)
    {
        return event->type() == QEvent::MouseButtonPress
            && static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
    }

} // namespace

MemberOpForm::MemberOpForm(Session &session, QDialog *dialog, QLineEdit *card, QPushButton *ok)
    : QObject(dialog)
    , m_session(session)
    , m_dialog(dialog)
    , m_card(card)
    , m_ok(ok)
{
    // Return reaches the focused control before the dialog: only the application sees it first.
    qApp->installEventFilter(this);
    // The menu is parented to the dialog and is deleted with it.
    m_menu = new QMenu(dialog);
    m_actPrint = m_menu->addAction(u"打印"_s);
    m_actVoid = m_menu->addAction(u"作废"_s);
    // Printing needs both a loaded stored operation and a print callback; the guard shows anything
    // the callback throws in the dialog.
    connect(m_actPrint, &QAction::triggered, this, [this] {
        if (m_stored && print)
            ui::guarded(m_dialog, [&] { print(*m_stored); });
    });
    connect(m_actVoid, &QAction::triggered, this, &MemberOpForm::voidStored);
}

MemberOpForm::~MemberOpForm()
{
    // Without this, the application would keep passing events to a destroyed form.
    qApp->removeEventFilter(this);
}

// The status label is not coloured here: show() colours it by the card state.
void MemberOpForm::applyColours()
{
    for (QLabel *label : { fields.ming, fields.lei, fields.dianhua, fields.dizhi, fields.yufu,
                           fields.xiaofei, fields.jifen })
        setColour(label, QPalette::WindowText, ValidColor);
    setColour(m_card, QPalette::Text, AlertColor);
    setColour(m_amount, QPalette::Text, AlertColor);
}

void MemberOpForm::setAmountField(QLineEdit *amount)
{
    m_amount = amount;
    setColour(m_amount, QPalette::Text, AlertColor);
}

void MemberOpForm::setScanBox(QAbstractButton *scan)
{
    m_scan = scan;
    // Only ticking opens the scan; unticking does nothing.
    connect(m_scan, &QAbstractButton::clicked, this, [this](bool checked) {
        if (checked)
            this->scan();
    });
}

QString MemberOpForm::shownCard() const
{
    // This is the raw text, blanks included; lookUpCard rewrites it to the found number.
    return m_card->text();
}

QString MemberOpForm::statusShown() const
{
    return fields.status ? fields.status->text() : QString();
}

bool MemberOpForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    // The filter sees the events of every object in the application; only the dialog and its
    // descendants are handled.
    if (!widget || (widget != m_dialog && !m_dialog->isAncestorOf(widget)))
        return false;
    // In view mode, Return in the card field only selects its text, because the lookup is skipped.
    if (isReturn(event)) {
        if (widget == m_card) {
            if (!m_viewMode)
                lookUpCard();
            m_card->selectAll();
        } else if (returnPressed) {
            returnPressed(widget);
        }
        return true;
    }
    // Swallowing the press keeps the edit from placing its cursor, which would undo the selectAll
    // below.
    if (isLeftPress(event) && (widget == m_card || (m_amount && widget == m_amount))) {
        auto *edit = static_cast<QLineEdit *>(widget);
        edit->setFocus(Qt::MouseFocusReason);
        // loadView disables the scan box, so in view mode a click only selects the text.
        if (edit == m_card && m_scan && m_scan->isChecked() && m_scan->isEnabled())
            scan();
        else
            edit->selectAll();
        return true;
    }
    return false;
}

void MemberOpForm::show(const MemberCard &member)
{
    m_member = member;
    setText(fields.ming, member.ming);
    setText(fields.lei, member.lei);
    setText(fields.dianhua, member.dianhua);
    setText(fields.dizhi, member.dizhi);
    // The state is judged against today's date: Normal is shown blue, any other status brown.
    const CardState state = cardState(member, platform::today());
    if (fields.status) {
        fields.status->setText(statusText(state.status));
        setColour(fields.status, QPalette::WindowText,
                  state.status == CardStatus::Normal ? ValidColor : AlertColor);
    }
    if (fields.expiry) {
        // A picker value other than Enable or Disable leaves the expiry edit as it was.
        if (state.picker == ExpiryPicker::Enable) {
            fields.expiry->setEnabled(true);
            fields.expiry->setDate(member.daoqi);
        } else if (state.picker == ExpiryPicker::Disable) {
            fields.expiry->setEnabled(false);
        }
    }
    setText(fields.yufu, member.yufu.toPlainText());
    setText(fields.xiaofei, member.xiaofei.toPlainText());
    setText(fields.jifen, member.jifen.toPlainText());
    // The callback runs after every label is filled, so it can read them.
    if (memberLoaded)
        memberLoaded(member);
}

void MemberOpForm::setMember(const MemberCard &member)
{
    // No label is filled and memberLoaded is not called: only the member and the card number
    // change.
    m_member = member;
    m_card->setText(member.kahao);
}

bool MemberOpForm::lookUpCard()
{
    std::optional<MemberCard> found;
    if (!ui::guarded(m_dialog, [&] {
            found = findMemberByCard(m_session.conn(), m_session.userid(), m_card->text());
        }))
        return false;
    if (!found)
        return false;
    // A typed number stays as typed, but for blanks at its ends, which the lookup passed over:
    // the posting goes to the card whose number the field shows.
    if (m_card->text() != found->kahao)
        m_card->setText(found->kahao);
    // m_member is set at the start of show(), so a throw in show or memberLoaded is shown but
    // still counts as found.
    ui::guarded(m_dialog, [&] { show(*found); });
    return true;
}

bool MemberOpForm::lookUpId(qint64 hyid)
{
    std::optional<MemberCard> found;
    if (!ui::guarded(m_dialog,
                     [&] { found = findMemberById(m_session.conn(), m_session.userid(), hyid); }))
        return false;
    if (!found)
        return false;
    // The card field takes the found number, whatever it held before.
    m_card->setText(found->kahao);
    ui::guarded(m_dialog, [&] { show(*found); });
    return true;
}

void MemberOpForm::pick()
{
    // Nothing happens when the picker returns no member.
    if (const std::optional<qint64> hyid = pickMember(m_session, m_dialog, m_card->text()))
        lookUpId(*hyid);
}

void MemberOpForm::scan()
{
    CWxSaomiaoDlg dlg(m_session, m_dialog);
    dlg.m_strLei = CWxSaomiaoDlg::CardKind;
    if (platform::runDialog(&dlg) != QDialog::Accepted)
        return;
    m_card->setText(dlg.m_strBianhao);
    // The result is ignored: a number that finds no member leaves the previous member in place.
    lookUpCard();
}

void MemberOpForm::clear()
{
    // The expiry picker is not touched.
    m_member.reset();
    m_card->clear();
    for (QLabel *label : { fields.ming, fields.lei, fields.dianhua, fields.dizhi, fields.status,
                           fields.yufu, fields.xiaofei, fields.jifen })
        setText(label, QString());
    if (fields.beizhu)
        fields.beizhu->clear();
}

bool MemberOpForm::loadView(const QString &bianhao)
{
    // The mode and the read-only state are set before the read, so a failed load still leaves the
    // dialog in view mode.
    m_viewMode = true;
    m_card->setReadOnly(true);
    if (m_amount)
        m_amount->setReadOnly(true);
    if (m_scan)
        m_scan->setEnabled(false);
    m_ok->setText(u"打印/作废"_s);
    std::optional<StoredOperation> op;
    if (!ui::guarded(m_dialog, [&] {
            op = loadStoredOperation(m_session.conn(), m_session.userid(), bianhao);
        }))
        return false;
    if (!op)
        return false;
    // m_stored is set only after a successful read; until then the print and void actions do
    // nothing.
    m_stored = op;
    m_card->setText(op->member.kahao);
    if (m_amount)
        m_amount->setText(op->jine.toPlainText());
    if (fields.beizhu)
        fields.beizhu->setText(op->beizhu);
    // False when filling the fields throws, even though the stored operation was kept.
    return ui::guarded(m_dialog, [&] { show(op->member); });
}

bool MemberOpForm::handleViewOk()
{
    if (!m_viewMode)
        return false;
    // The menu's lower left corner at the button's upper left corner.
    const QPoint corner = m_ok->mapToGlobal(QPoint(0, 0));
    // Subtracting the menu's height puts its bottom at the button's top: with the button at global
    // (400, 600) and a menu 50 high, the menu opens at (400, 550).
    m_menu->popup(corner - QPoint(0, m_menu->sizeHint().height()));
    return true;
}

void MemberOpForm::voidStored()
{
    if (!m_stored)
        return;
    bool allowed = false;
    // A missing allowVoid counts as not allowed.
    if (!ui::guarded(m_dialog, [&] { allowed = allowVoid && allowVoid(); }))
        return;
    if (!allowed) {
        platform::msg::info(kVoidNotAllowed, m_dialog);
        return;
    }
    // Without a voidOperation callback, a confirmed void ends quietly.
    if (!platform::msg::ask(voidQuestion, m_dialog) || !voidOperation)
        return;
    std::optional<QString> refusal;
    if (!ui::guarded(m_dialog, [&] { refusal = voidOperation(*m_stored); }))
        return;
    if (refusal) {
        platform::msg::info(*refusal, m_dialog);
        return;
    }
    platform::msg::done(voidDone, m_dialog);
    // After a void the dialog closes as accepted.
    m_dialog->accept();
}

namespace {
    // This is a function-local static shared by every form; it is empty until
    // setQueuedNoticeFollowUp is called.
    QueuedNoticeFollowUp &queuedNoticeFollowUp()
    {
        static QueuedNoticeFollowUp registered;
        return registered;
    }
} // namespace

void setQueuedNoticeFollowUp(QueuedNoticeFollowUp followUp)
{
    // A later call replaces the follow-up set before.
    queuedNoticeFollowUp() = std::move(followUp);
}

void showNoticeOutcome(const Notice &notice, const QString &error, QWidget *parent)
{
    // A failed notice leaves the outcome as built before the failure, or untouched: only a
    // notice without an error went into the queue.
    if (!error.isEmpty()) {
        platform::msg::framework(error, parent);
        return;
    }
    // Only Ready runs the follow-up, and only when one is registered; the outcomes not listed here
    // show nothing.
    switch (notice.outcome) {
    case Notice::Ready:
        if (queuedNoticeFollowUp())
            queuedNoticeFollowUp()(parent);
        break;
    case Notice::SmsOff:
        platform::msg::info(kSmsSwitchedOff, parent);
        break;
    case Notice::NoStock:
        platform::msg::info(kNotEnoughStock, parent);
        break;
    default:
        break;
    }
}

bool verifyMember(Session &session, const QString &phone, QWidget *parent)
{
    Notice::Outcome gate = Notice::NotWanted;
    // A database error is shown by the guard, and false stops the posting.
    if (!ui::guarded(parent, [&] { gate = noticeGate(session.conn(), session.userid()); }))
        return false;
    // Any outcome other than Ready tells the operator, and true lets the posting go on unverified.
    if (gate != Notice::Ready) {
        platform::msg::info(gate == Notice::SmsOff ? kSmsSwitchedOff : kNotEnoughStock, parent);
        return true;
    }
    CYzmDlg dlg(session, parent);
    dlg.m_strDianhua = phone;
    // Only an accepted code lets the posting go on.
    return platform::runDialog(&dlg) == QDialog::Accepted;
}

} // namespace tavelro::members
