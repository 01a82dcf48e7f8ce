#pragma once
// The address book: the account's contacts, searched by name or number, added and changed through
// the entry dialog, deleted with the right 通讯录, and exported.

#include "foundation/ui/listwindow.h"

class CTongxunluView : public tavelro::ui::ListWindow
{
    Q_OBJECT
public:
    explicit CTongxunluView(tavelro::Session &session, QWidget *parent = nullptr);

protected:
    bool checkDeleteRight() override;
    QList<tavelro::ui::ListColumn> columns() const override;
    tavelro::db::Sql selectPart() const override;
    QString keyColumn() const override;
    void addRecord() override;
    bool editRecord(qint64 key) override;
    QString deleteQuestion() const override;
    QString deleteRecord(qint64 key) override;
    QString searchKind() const override { return QStringLiteral("号码查询"); }
    QList<tavelro::ui::ExportColumn> exportColumns() const override;
    int helpBoard() const override { return 5; }
    int helpTopic() const override { return 17; }
};
