#pragma once
// "发送短信": one hand-written or template message to a typed number or to contacts picked from
// the address book (m_strMode empty), to one member (m_strMode "haoma", m_hyid; m_strHaoma the
// phone its card shows), or to the members of a member list (m_strMode "hy", m_strSql the list's
// statement). Each recipient gets the text with "{客户}" filled with its name. 发送 checks and
// queues all rows at once, beside the window under the progress box, shows the service page and
// closes with OK; a refusal or a failure keeps the dialog open and queues nothing. Cancel
// otherwise.

#include "foundation/db/sql.h"
#include "foundation/ui/dialog.h"

#include <QList>
#include <QString>

class CIconButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavelro {
class Session;
}

class CDxfasongDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    static inline const QString ModeMember = QStringLiteral("haoma");
    static inline const QString ModeMembers = QStringLiteral("hy");

    explicit CDxfasongDlg(tavelro::Session &session, QWidget *parent = nullptr);
    ~CDxfasongDlg() override;

    // The right 发送短信, the account's content control, and in mode "hy" the members listed.
    bool OnInitDialog() override;
    // 发送.
    void OnOK();
    // 查找: contacts ticked in the address book.
    void OnFind();
    // 载入模板: one of the account's templates replaces the content.
    void OnLoadMoban();
    void OnViewMingan();
    // The counted length of the content as the operator changes it.
    void OnChangeContent();

    // Set by the caller.
    QString m_strMode;
    QString m_strHaoma;
    qint64 m_hyid = 0;
    tavelro::db::Sql m_strSql;

    // The contacts (hmid) or members (hyid) to send to; empty: the typed number.
    QList<qint64> m_arrIds;
    bool m_bContentControl = false;

    QLineEdit *m_edtHaoma = nullptr;
    QPushButton *m_btnFind = nullptr;
    QPlainTextEdit *m_edtNeirong = nullptr;
    QLabel *m_stcCount = nullptr;
    QLabel *m_stcLaw = nullptr;
    QLabel *m_stcHint = nullptr;
    QPushButton *m_btnLoadMoban = nullptr;
    QPushButton *m_btnViewMingan = nullptr;
    CIconButton *m_btnOk = nullptr;

protected:
    // A click into the number field starts a new choice: the field and the recipients empty.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    tavelro::Session &m_session;
};
