#pragma once
// The store dialog. Its opener sets m_opener and m_mode (and m_did to edit) and runs it:
//   Startup + Add     the start-up makes the account's first store, for this workstation;
//   Startup + Select  the start-up binds this workstation to a store, chosen or typed;
//   List    + Add     the stores list adds stores one after another, until cancelled;
//   Picker  + Add     the picker adds one store;
//   List    + Edit    the stores list edits the store m_did.
// The start-up modes cannot be cancelled: only a store for this workstation ends them.

#include "accounts/engine/stores.h"

#include "foundation/ui/dialog.h"

#include <QList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
}

class CShangdianDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    enum class Opener { List, Picker, Startup };
    Q_ENUM(Opener)
    enum class Mode { Add, Select, Edit };
    Q_ENUM(Mode)

    explicit CShangdianDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // Checks the right (outside the start-up) and fills the fields. False when the dialog ended
    // as cancelled instead: right refused, or the store to edit is gone.
    bool OnInitDialog() override;
    // "确定".
    void OnOK();
    // "取消", Esc and the close box; the start-up modes ignore them.
    void OnCancel();

    void reject() override;

    // Moves the texts between the members and the controls: from the controls when saving.
    void UpdateData(bool saveAndValidate = true);
    bool AddDian();
    bool SelectDian();
    bool EditDian();
    void ClearFields();

    tavelro::Session &m_session;
    Opener m_opener = Opener::List;
    Mode m_mode = Mode::Add;
    qint64 m_did = 0; // the store edited; after an add, the new store

    QLabel *m_stcTitle = nullptr;
    QComboBox *m_cboDian = nullptr; // the start-up's choice of name
    QLineEdit *m_edtMing = nullptr; // the name elsewhere
    QLineEdit *m_edtDianhua = nullptr;
    QLineEdit *m_edtDizhi = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;

    QString m_strDizhi;
    QString m_strDianming;
    QString m_strMing;
    QString m_strDianhua;

signals:
    // A store was added while the dialog stays open for the next one (the stores list's add
    // mode); the list shows it at once.
    void storeAdded(qint64 did);

private:
    bool isStartup() const;
    QString name() const;
    tavelro::accounts::StoreFields fields() const;
    void showStartupChoice();
    void fillFromStore(const QString &name);
    // Runs one write; a refusal or a database failure is shown and the dialog stays as it is.
    bool save(const std::function<tavelro::accounts::StoreResult()> &write);

    QList<tavelro::accounts::Store> m_stores;
};
