#pragma once
// The part every member operation dialog shares (renewal and recharge; the consumptions of the
// cash desk later): finding the member whose card is presented, showing its card status, showing
// a stored operation read-only, and voiding it. The dialog builds its own controls, hands them
// to a MemberOpForm it owns, and supplies what differs per operation as callbacks:
//
//     m_form = std::make_unique<members::MemberOpForm>(m_session, this, m_edtKahao, m_btnOk);
//     m_form->fields = { .ming = m_stcMing, .status = m_stcZhuangtai, .expiry = m_dtpDaoqi, ... };
//     m_form->setAmountField(m_edtJine);
//     m_form->setScanBox(m_chkScan);
//     m_form->memberLoaded = [this](const members::MemberCard &m) { ...read the price... };
//     m_form->print = [this](const members::StoredOperation &op) { ...reprint... };
//     m_form->allowVoid = [this] { return m_bZuofei; };
//     m_form->voidOperation = [this](const members::StoredOperation &op) { return voidFoo(...); };
//     connect(m_btnFind, &QPushButton::clicked, m_form.get(), &members::MemberOpForm::pick);
//
//     void CFooDlg::OnOK() { if (m_form->handleViewOk()) return; ...post for m_form->hyid()... }
//
// Keys and clicks: every Return pressed anywhere in the dialog is swallowed, so Return never
// closes it; Return in the card field looks the typed card up (not in view mode) and then selects
// the field's text. A left click into the card field opens the scan while the scan box is ticked,
// otherwise selects the text; a left click into the amount field selects its text.
//
// A lookup that finds nothing changes nothing and says nothing: the member loaded before stays,
// and the posting refuses it while the card field shows another number (see shownCard()).
// Database failures are shown in the framework's box; the fields filled so far keep their values.

#include "members/engine/memberlookup.h"
#include "members/engine/notices.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QAbstractButton;
class QAction;
class QDateTimeEdit;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace tavelro {
class Session;
}

namespace tavelro::members {

class MemberOpForm : public QObject
{
    Q_OBJECT
public:
    // The status colours: 正常 blue, 作废 and 到期 brown; the value labels are blue and the card
    // and amount fields brown.
    static inline const QColor ValidColor { 0, 0, 255 };
    static inline const QColor AlertColor { 158, 48, 1 };

    // The card field and the OK button are the dialog's; the form watches the dialog's keys and
    // clicks for as long as it lives.
    MemberOpForm(Session &session, QDialog *dialog, QLineEdit *card, QPushButton *ok);
    ~MemberOpForm() override;

    // The labels a lookup fills, each optional. The expiry picker follows the status rule.
    struct Fields
    {
        QLabel *ming = nullptr;
        QLabel *lei = nullptr;
        QLabel *dianhua = nullptr;
        QLabel *dizhi = nullptr;
        QLabel *status = nullptr;
        QLabel *yufu = nullptr; // balance or remaining uses
        QLabel *xiaofei = nullptr;
        QLabel *jifen = nullptr;
        QLineEdit *beizhu = nullptr; // view mode shows the stored remark
        QDateTimeEdit *expiry = nullptr;
    };
    Fields fields;
    // Colours the value labels and the card field; call once the fields are set.
    void applyColours();
    void setAmountField(QLineEdit *amount); // view mode shows the stored amount, read-only
    void setScanBox(QAbstractButton *scan); // ticking it opens the scan

    // The dialog's parts, each optional.
    std::function<void(const MemberCard &)> memberLoaded; // after the fields are filled
    std::function<void(const StoredOperation &)> print; // 打印 in view mode
    std::function<bool()> allowVoid; // the dialog's option 允许作废; absent means off
    // Reverses the stored operation in one transaction: the refusal to show, or nothing when
    // voided. A database failure is thrown.
    std::function<std::optional<QString>(const StoredOperation &)> voidOperation;
    // Return in another field of the dialog (the card field's own Return is handled here).
    std::function<void(QWidget *)> returnPressed;
    // The texts of the void; the timed consumption has its own.
    QString voidQuestion = QStringLiteral("确定要作废该操作流水吗?");
    QString voidDone = QStringLiteral("该操作流水已删除!");

    // The member loaded, if any.
    const std::optional<MemberCard> &member() const { return m_member; }
    qint64 hyid() const { return m_member ? m_member->hyid : 0; }
    // The card number the card field shows now; a posting goes only to the member of this card.
    QString shownCard() const;
    // The status of the member loaded as the dialog shows it, empty for none.
    QString statusShown() const;

    // A member handed over by another dialog (a card just issued): loaded without a lookup.
    void setMember(const MemberCard &member);
    // Looks the card field's number up (Return, the scan). True when a member was found.
    bool lookUpCard();
    // Looks the member up by id, the card number included.
    bool lookUpId(qint64 hyid);
    // 查询: the member picker, its search preset to the card field's text.
    void pick();
    // The WeChat scan; a card number it brings is looked up.
    void scan();
    // Empties the fields and forgets the member, for the next operation; the expiry picker keeps
    // its date and state.
    void clear();

    // View mode: loads the stored operation, makes the card and amount fields read-only, disables
    // the scan box and labels OK "打印/作废". False when the operation could not be read (a
    // database failure is shown, a missing number is not).
    bool loadView(const QString &bianhao);
    bool isViewMode() const { return m_viewMode; }
    const std::optional<StoredOperation> &stored() const { return m_stored; }
    // OK of the dialog: in view mode pops 打印/作废 up above the OK button and returns true; the
    // dialog's OK does nothing more then.
    bool handleViewOk();
    QMenu *viewMenu() const { return m_menu; }
    QAction *printAction() const { return m_actPrint; }
    QAction *voidAction() const { return m_actVoid; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const MemberCard &member);
    void voidStored();

    Session &m_session;
    QDialog *m_dialog;
    QLineEdit *m_card;
    QPushButton *m_ok;
    QLineEdit *m_amount = nullptr;
    QAbstractButton *m_scan = nullptr;
    std::optional<MemberCard> m_member;
    std::optional<StoredOperation> m_stored;
    bool m_viewMode = false;
    QMenu *m_menu = nullptr;
    QAction *m_actPrint = nullptr;
    QAction *m_actVoid = nullptr;
};

// After a posting's receipt: why the notice that went out with the posting did not, if it did not;
// a notice that went into the send queue is followed by the service page (see below).
void showNoticeOutcome(const Notice &notice, const QString &error, QWidget *parent);

// What follows a notice that went into the send queue: the service's SMS page, which the message
// windows set at start-up (the member and cash-desk windows do not know them). Until then a queued
// notice ends without it.
using QueuedNoticeFollowUp = std::function<void(QWidget *parent)>;
void setQueuedNoticeFollowUp(QueuedNoticeFollowUp followUp);

// The option 验证会员 before a posting: the verification code sent to the member's phone. Without
// messages to send (switched off, no stock) the operator is told so and the posting goes on
// unverified. False when the operator cancelled the code, or a database error was shown: nothing
// is posted then.
bool verifyMember(Session &session, const QString &phone, QWidget *parent);

} // namespace tavelro::members
