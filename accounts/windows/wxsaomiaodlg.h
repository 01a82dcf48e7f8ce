#pragma once
// Waits for a card number that a member sends with a WeChat scan. The service writes the number
// into wx_smbianhao; the dialog clears the account's earlier numbers when it opens, polls for a
// new one and ends with OK as soon as one arrives, the number in m_strBianhao. It waits without
// a time limit until then or until the operator cancels.
//
//     CWxSaomiaoDlg dlg(session, this);
//     dlg.m_strLei = QStringLiteral("tavelro");
//     if (platform::runDialog(&dlg) == QDialog::Accepted)
//         useCard(dlg.m_strBianhao);

#include "foundation/ui/dialog.h"

#include <QTimer>

class QLabel;
class QPushButton;

namespace tavelro {
class Session;
}

class CWxSaomiaoDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    // The kind of number a member card's scan carries, the only one the service writes.
    static inline const QString CardKind = QStringLiteral("tavelro");
    static constexpr int PollInterval = 1500; // milliseconds

    explicit CWxSaomiaoDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // Clears the earlier numbers and starts polling. False (ends as cancelled) when the earlier
    // numbers could not be cleared, since one of them would be taken for the member's card.
    bool OnInitDialog() override;
    // One poll: ends the dialog with OK when a number has arrived.
    void OnTimer();
    // "取消", Esc and the close box.
    void OnCancel();
    void reject() override;
    // Every way the dialog ends stops the poll.
    void done(int result) override;

    bool isPolling() const { return m_timer.isActive(); }

    tavelro::Session &m_session;
    QString m_strLei; // set by the caller
    QString m_strBianhao; // the card number, after OK

    QLabel *m_stcTishi = nullptr;
    QPushButton *m_btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool awaitsCard() const { return m_strLei == CardKind; }

    QTimer m_timer;
    bool m_ended = false;
};
