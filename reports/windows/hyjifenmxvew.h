#pragma once
// "积分处理明细": the points redemptions of one member card over the period the operator chooses
// as the window opens (Cancel: all times), oldest first. 删除明细 deletes the chosen redemption
// under the right 积分兑换 and gives its redeemed points back to the member; the list follows
// every change of the members' points, here or elsewhere in the program.

#include "goods/engine/stockqueries.h"

#include "foundation/ui/listwindow.h"

namespace tavelro::ui {
class Workspace;
}

class CHyjifenMxVew : public tavelro::ui::ListWindow
{
    Q_OBJECT
public:
    static inline const QString Title = QStringLiteral("积分处理明细");

    // The card is fixed for the window's life.
    CHyjifenMxVew(tavelro::Session &session, const QString &kahao, QWidget *parent = nullptr);

    // The period, the captions, then the list.
    bool OnInitialUpdate();
    // Asks the period with the time-range dialog and sets it and its caption.
    void askPeriod();
    // 删除明细: the right, the question, the delete, then the list again (also after No).
    void OnDelete();

    QString m_strKahao;
    tavelro::goods::Period m_period;

    QLabel *m_stcMember = nullptr;
    QLabel *m_stcPeriod = nullptr;

protected:
    QList<tavelro::ui::ListColumn> columns() const override;
    tavelro::db::Sql selectPart() const override;
    QString keyColumn() const override;
    void addRecord() override { }
    bool editRecord(qint64) override { return false; }
    QString deleteQuestion() const override { return {}; }
    QString deleteRecord(qint64) override { return {}; }
    int helpBoard() const override { return 7; }
    int helpTopic() const override { return 20; }

private:
};

namespace tavelro::reports {

// Opens the card's redemptions in a new child window of the workspace; any operator may.
void openHyjifenMxView(ui::Workspace &workspace, const QString &kahao);

} // namespace tavelro::reports
