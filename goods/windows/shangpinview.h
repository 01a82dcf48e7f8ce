#pragma once
// The goods list "商品服务信息": the account's goods and services beside the tree of their
// categories. Any operator may look at it and export it; adding and editing go through the goods
// dialog, which asks for the right 商品服务信息, and deleting a goods asks for the same right and
// is refused while a sale, a counted-use rule, a stock movement or a timed consumption names it.
// 商品(服务)类别 maintains the categories.

#include "foundation/ui/listwindow.h"

class CShangpinView : public tavelro::ui::ListWindow
{
    Q_OBJECT
public:
    explicit CShangpinView(tavelro::Session &session, QWidget *parent = nullptr);

    // 商品(服务)类别: the category list in its managing mode, then the tree again.
    void OnLei();

    QPushButton *m_btnLei = nullptr;

protected:
    // Deleting takes the right 商品服务信息; the export is free.
    bool checkDeleteRight() override;
    QList<tavelro::ui::ListColumn> columns() const override;
    tavelro::db::Sql selectPart() const override;
    QString keyColumn() const override;
    QList<tavelro::ui::TreeCategory> treeCategories() const override;
    void addRecord() override;
    bool editRecord(qint64 key) override;
    QString deleteQuestion() const override;
    int nameColumn() const override { return 4; }
    QString deleteRecord(qint64 key) override;
    QString searchKind() const override;
    QList<tavelro::ui::ExportColumn> exportColumns() const override;
    int helpTopic() const override { return 6; }

private:
};
