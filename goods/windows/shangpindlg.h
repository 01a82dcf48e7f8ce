#pragma once
// The goods and services dialog: one goods item with its category, price, unit and, kept in
// stock, the stock of one store typed directly. Its opener sets m_mode, m_spid (to edit)
// and m_opener, then runs it:
//   Add   from the goods list: adds items one after another until closed; with 复制新增 the
//         entries stay for the next item, without it they empty;
//   Add   with m_opener Picker, from the goods picker's 新增: adds one item and ends with OK
//         (the picker then takes the newest goods);
//   Edit  the item m_spid; ends with OK once saved.
// Category, unit list and store are the account's, the combos carrying their keys. The store
// and stock fields are read-only once the item has stock movements. A refused save names its
// field, which gets the focus, and leaves the dialog open with nothing written. Enter, Down and
// Up move through the controls; Escape does not close it.

#include "goods/engine/goodscategories.h"
#include "goods/engine/goodsitems.h"

#include "foundation/ui/formdialog.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
}

class CShangpinDlg : public tavelro::ui::FormDialog
{
    Q_OBJECT
public:
    explicit CShangpinDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // The right 商品服务信息, the lists, then in edit mode the item. False when the dialog ended
    // as cancelled instead: right refused, or the item is gone.
    bool OnInitDialog() override;
    // "保存".
    void OnOK();
    // The pinyin code follows every change of the name.
    void OnChangeName();
    // "设置": the category chooser; on OK the categories are read again and its choice selected.
    void OnSetLei();
    // The categories read again after any change to them, the choice kept while it stands.
    void RefreshCategories();
    // "清空": the account's units become the initial ones.
    void OnClearDanwei();
    // 计入库存: shows or hides the stock section.
    void OnCheckJiru();
    // In edit mode the stock shown follows the store.
    void OnSelchangeStore();

    void UpdateData(bool saveAndValidate = true);

    enum class Mode { Add, Edit };
    Q_ENUM(Mode)
    enum class Opener { List, Picker };
    Q_ENUM(Opener)

    // Set by the opener.
    Mode m_mode = Mode::Add;
    Opener m_opener = Opener::List;
    qint64 m_spid = 0;

    // The values behind the controls.
    QString m_strMing;
    QString m_strPinyin;
    QString m_strBianma;
    qint64 m_nLeiid = 0;
    QString m_strJia = QStringLiteral("0");
    QString m_strDanwei;
    bool m_bJiru = false;
    bool m_bCopyAdd = false;
    qint64 m_nDid = 0;
    QString m_strKucun = QStringLiteral("0");

    QLineEdit *m_edtMing = nullptr;
    QLineEdit *m_edtPinyin = nullptr;
    QLineEdit *m_edtBianma = nullptr;
    QComboBox *m_cboLei = nullptr;
    QPushButton *m_btnLei = nullptr;
    QLineEdit *m_edtJia = nullptr;
    QComboBox *m_cboDanwei = nullptr;
    QPushButton *m_btnClear = nullptr;
    QCheckBox *m_chkJiru = nullptr;
    QCheckBox *m_chkCopyAdd = nullptr;
    QPushButton *m_btnOk = nullptr;
    QWidget *m_stockSection = nullptr;
    QComboBox *m_cboDian = nullptr;
    QLineEdit *m_edtKucun = nullptr;

private:
    tavelro::goods::GoodsForm form() const;
    bool loadLists();
    void fillCategories();
    void fillUnits(const QStringList &units);
    QWidget *fieldWidget(tavelro::goods::GoodsField field) const;
    void clearEntries();
    void showStockSection();

    tavelro::Session &m_session;
    QList<tavelro::goods::GoodsCategory> m_categories;
};
