#pragma once
// The card type dialog: a type's name, its five switches and the values of their rules. Its
// opener sets m_mode, m_lid (to edit) and m_opener, then runs it:
//   Add   from the card types list: adds types one after another until cancelled, each shown
//         at once in every open list;
//   Add   with m_opener CardDialog, from the member card dialog: adds one type and ends with OK,
//         m_strMing then holding its name so that the opener can select it;
//   Edit  the type m_lid; ends with OK once saved.
// A refused save names its field, which gets the focus, and leaves the dialog open with nothing
// written. The counted goods are kept by goods id as the picker hands them over.

#include "members/engine/cardtypes.h"

#include "foundation/ui/dialog.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
}

class CHyleiDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CHyleiDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // The right 会员类别, then in edit mode the type. False when the dialog ended as cancelled
    // instead: right refused, or the type is gone.
    bool OnInitDialog() override;
    // "保存".
    void OnOK();
    // The switches' boxes: each enables the edits of its rule.
    void OnCheckZhekou();
    void OnCheckJifen();
    void OnCheckJici();
    void OnCheckChongzhi();
    // "设置": the goods picker; a choice replaces the whole list, a cancel keeps it.
    void OnPickGoods();
    void OnHelp();

    // Moves the values between the members and the controls: from the controls when saving.
    void UpdateData(bool saveAndValidate = true);
    bool LoadLei();
    bool AddLei();
    bool UpdateLei();

    // Set by the opener.
    enum class Mode { Add, Edit };
    Q_ENUM(Mode)
    enum class Opener { List, CardDialog };
    Q_ENUM(Opener)

    Mode m_mode = Mode::Add;
    qint64 m_lid = 0; // the type edited; after an add, the new type
    Opener m_opener = Opener::List;

    // The values behind the controls.
    QString m_strMing;
    bool m_bZhekou = true;
    QString m_strZhekou = QStringLiteral("100");
    bool m_bJifen = true;
    QString m_strXiaofei = QStringLiteral("0");
    QString m_strJifen = QStringLiteral("0");
    bool m_bJici = false;
    QString m_strShu = QStringLiteral("0");
    QString m_strJine = QStringLiteral("0");
    QList<qint64> m_arrGoods; // the counted goods' ids, in the order chosen
    bool m_bChongzhi = false;
    QString m_strZuidi = QStringLiteral("0");
    bool m_bDaoqi = false;
    QString m_strBeizhu;

    QLineEdit *m_edtMing = nullptr;
    QCheckBox *m_chkZhekou = nullptr;
    QLineEdit *m_edtZhekou = nullptr;
    QCheckBox *m_chkJifen = nullptr;
    QLineEdit *m_edtXiaofei = nullptr;
    QLineEdit *m_edtJifen = nullptr;
    QCheckBox *m_chkJici = nullptr;
    QLineEdit *m_edtShu = nullptr;
    QLineEdit *m_edtJine = nullptr;
    QComboBox *m_cboGoods = nullptr; // the counted goods' names
    QPushButton *m_btnGoods = nullptr;
    QCheckBox *m_chkChongzhi = nullptr;
    QLineEdit *m_edtZuidi = nullptr;
    QCheckBox *m_chkDaoqi = nullptr;
    QLineEdit *m_edtBeizhu = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_btnHelp = nullptr;

private:
    tavelro::members::CardTypeForm form() const;
    void setForm(const tavelro::members::CardTypeForm &form);
    // The goods list shows the names of m_arrGoods, the first one selected.
    void showGoods();
    void enableRules();
    // Where the operator mends a refused field.
    QWidget *fieldWidget(tavelro::members::CardTypeField field) const;
    // Runs one write; a refusal or a database failure is shown and the dialog stays as it is.
    bool save(const std::function<tavelro::members::CardTypeResult()> &write);
    void warnCountedWithStoredValue();

    tavelro::Session &m_session;
    QStringList m_goodsNames; // the names of m_arrGoods, as the goods list shows them
};
