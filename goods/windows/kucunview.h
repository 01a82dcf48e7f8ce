#pragma once
// "库存信息": the stock of every goods kept in stock, as the total over all stores or as the stock
// of one store (the workstation's store when the window opens), beside the tree of goods
// categories, with the search 库存查询 and a totals row "  合计:" under the list. 查看明细 or a
// double click opens the movements of the row's goods in the store shown. The window only reads;
// it fills again after every order posted or voided in this program, from whatever window.

#include "foundation/ui/listwindow.h"

namespace tavelro::ui {
class Workspace;
}

class CKucunView : public tavelro::ui::ListWindow
{
    Q_OBJECT
public:
    static inline const QString Title = QStringLiteral("库存信息");
    static inline const QString TotalsLabel = QStringLiteral("  合计:");

    // The workspace is where the movements open.
    CKucunView(tavelro::Session &session, tavelro::ui::Workspace &workspace,
               QWidget *parent = nullptr);

    // The workstation's store, then the tree and the list.
    bool OnInitialUpdate();
    // 选择门店: the store changes only once its row is found.
    void OnSelectStore();
    // All categories and all stores; so does the tree's root.
    void OnShowAll() override;

    qint64 m_did = 0; // the store shown; 0: all stores

    QLabel *m_stcStore = nullptr;
    QPushButton *m_btnSelectStore = nullptr;

protected:
    QList<tavelro::ui::ListColumn> columns() const override;
    tavelro::db::Sql selectPart() const override;
    QString keyColumn() const override;
    void gridFilled() override;
    void addRecord() override { }
    // 查看明细 (the list's edit button) and the double click.
    bool editRecord(qint64 key) override;
    QString deleteQuestion() const override { return {}; }
    QString deleteRecord(qint64) override { return {}; }
    QList<tavelro::ui::TreeCategory> treeCategories() const override;
    QString searchKind() const override { return QStringLiteral("库存查询"); }
    int helpBoard() const override { return 7; }
    int helpTopic() const override { return 218; }

private:

    tavelro::ui::Workspace &m_workspace;
};
