#pragma once
// The template list: the system's templates and the account's own, added, viewed and changed
// through the template dialog, the own ones deleted with the right 短信模板, and exported to a
// folder of their own. Opening it makes the account's message signature when it has none.

#include "foundation/ui/listwindow.h"

class CDxmobanView : public tavelro::ui::ListWindow
{
    Q_OBJECT
public:
    explicit CDxmobanView(tavelro::Session &session, QWidget *parent = nullptr);

protected:
    bool checkRight() override;
    bool checkDeleteRight() override;
    QList<tavelro::ui::ListColumn> columns() const override;
    tavelro::db::Sql selectPart() const override;
    QString keyColumn() const override;
    void addRecord() override;
    bool editRecord(qint64 key) override;
    QString deleteQuestion() const override;
    QString deleteRefusal(qint64 key) override;
    QString deleteRecord(qint64 key) override;
    QList<tavelro::ui::ExportColumn> exportColumns() const override;
    QString exportPath() const override;
    int helpBoard() const override { return 5; }
    int helpTopic() const override { return 16; }
};
