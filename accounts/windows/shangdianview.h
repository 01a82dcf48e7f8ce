#pragma once
// The stores list: the account's stores, added and edited through the store dialog, deleted when
// no journal row refers to them and they are not this workstation's own. It has no search and
// no export.

#include "foundation/ui/listwindow.h"

class CShangdianView : public tavelro::ui::ListWindow
{
    Q_OBJECT
public:
    explicit CShangdianView(tavelro::Session &session, QWidget *parent = nullptr);

protected:
    bool checkRecordRight() override;
    QList<tavelro::ui::ListColumn> columns() const override;
    tavelro::db::Sql selectPart() const override;
    QString keyColumn() const override;
    void addRecord() override;
    bool editRecord(qint64 key) override;
    QString deleteQuestion() const override;
    QString deleteRecord(qint64 key) override;
    int helpTopic() const override { return 7; }
};
