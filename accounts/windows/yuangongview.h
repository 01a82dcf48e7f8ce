#pragma once
// The employees list "员工信息": the account's employees with their store, level and whether
// their phone is bound, added, edited and deleted through the employee dialog, searched by the
// 员工查询 conditions and exported to Excel. Employees of a store that is gone are not listed.

#include "foundation/ui/listwindow.h"

class CYuangongView : public tavelro::ui::ListWindow
{
    Q_OBJECT
public:
    explicit CYuangongView(tavelro::Session &session, QWidget *parent = nullptr);

protected:
    bool checkRecordRight() override;
    QList<tavelro::ui::ListColumn> columns() const override;
    tavelro::db::Sql selectPart() const override;
    QString keyColumn() const override;
    void addRecord() override;
    bool editRecord(qint64 key) override;
    QString deleteQuestion() const override;
    int nameColumn() const override;
    QString deleteRefusal(qint64 key) override;
    QString deleteRecord(qint64 key) override;
    QString searchKind() const override;
    QList<tavelro::ui::ExportColumn> exportColumns() const override;
    int helpTopic() const override;
};
