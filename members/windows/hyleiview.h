#pragma once
// The card types list: the account's types with their five switches as ticks and crosses, added
// and edited through the card type dialog. Any operator may look at it; the dialog and deleting a
// type take the right 会员类别, and a delete is refused while cards use the type.

#include "foundation/ui/listwindow.h"

class CHyleiView : public tavelro::ui::ListWindow
{
    Q_OBJECT
public:
    explicit CHyleiView(tavelro::Session &session, QWidget *parent = nullptr);

    // The colours of a switch that is on and of one that is off.
    static inline const QColor OnColor = QColor(4, 170, 17);
    static inline const QColor OffColor = QColor(255, 0, 0);
    static inline const QString Cross = QStringLiteral("×");

protected:
    bool checkRecordRight() override;
    QList<tavelro::ui::ListColumn> columns() const override;
    tavelro::db::Sql selectPart() const override;
    QString keyColumn() const override;
    void decorateRow(int row, const tavelro::db::Recordset &rs) override;
    void addRecord() override;
    bool editRecord(qint64 key) override;
    QString deleteQuestion() const override;
    QString deleteRecord(qint64 key) override;
    int helpTopic() const override { return 8; }
};
