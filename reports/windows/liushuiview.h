#pragma once
// "操作流水": the account's operation journal, one line per recharge, renewal, consumption or
// timed consumption in the order they were written, with the member, card type, operator, store,
// cash, amount or uses, time and remark, and a totals row "  合计:" under the list. A
// consumption's figures show negative, so the totals are net of them. The period is asked as the
// window opens (Cancel: all times); an opener may hand in a card number and a kind (the member
// reports' details), which narrow the list until the first 查询条件 replaces them. 显示全部
// drops every condition. 查看明细 or a double click opens the line's operation in view mode
// through the opener its kind registered, and the list is filled again afterwards, so an
// operation voided there is gone from it; so it is after every operation posted or voided
// elsewhere in this program.

#include "reports/engine/journal.h"

#include "foundation/ui/listwindow.h"

#include <QDateTime>

class CLiushuiView : public tavelro::ui::ListWindow
{
    Q_OBJECT
public:
    static inline const QString TotalsLabel = QStringLiteral("  合计:");

    // A card number and a kind handed in narrow the list to them; the kind names the window
    // ("消费明细").
    CLiushuiView(tavelro::Session &session, const QString &kahao = {}, const QString &kind = {},
                 QWidget *parent = nullptr);

    // The period, then the list.
    bool OnInitialUpdate();
    // Asks the period with the time-range dialog and sets the condition and its caption.
    void askPeriod();
    // 查询条件: the dialog's conditions replace those of the opening and of the query before;
    // Cancel keeps them. The list is filled again either way.
    void OnQuery();
    // Every operation of every period.
    void OnShowAll() override;
    // The list again, under the please-wait box.
    void fill();

    QString m_strKahao; // the card number handed in, then that of each query
    QString m_strKind; // the kind handed in
    QString m_strQueryKind; // the kind of the last query: it names the amount column
    // The opening's period, card and kind, then each query's conditions.
    tavelro::reports::JournalFilter m_filter;
    // The list as last read: its statement, and its totals, summed as the statement is made or
    // after its first page is painted (showTotals()).
    mutable tavelro::reports::JournalList m_list;

    QLabel *m_stcMember = nullptr;
    QLabel *m_stcKind = nullptr;
    QLabel *m_stcPeriod = nullptr;
    QPushButton *m_btnQuery = nullptr;

protected:
    QList<tavelro::ui::ListColumn> columns() const override;
    // The statement with its conditions and the keys the rows they select lie between, read
    // from the totals where the statement needs them. Throws DbError.
    tavelro::db::Sql selectPart() const override;
    QString keyColumn() const override;
    void gridFilled() override;
    QList<tavelro::ui::ExportColumn> exportColumns() const override;
    void addRecord() override { }
    // 查看明细 (the list's edit button) and the double click.
    bool editRecord(qint64 key) override;
    QString deleteQuestion() const override { return {}; }
    QString deleteRecord(qint64) override { return {}; }
    int helpBoard() const override { return 7; }
    int helpTopic() const override { return 18; }

private:
    // The totals row: its figures once they are read, else its label alone.
    void setTotalsRow();
    // The totals the list left for after its first page, read with the page painted.
    void showTotals();
};

namespace tavelro::ui {
class Workspace;
}

namespace tavelro::reports {

// Opens the journal in a new child window of the workspace, narrowed to the card and the kind
// when they are given, after the right 会员操作流水 of an ordinary operator; refused, nothing
// opens. The details of the member reports come in here.
void openLiushuiView(ui::Workspace &workspace, const QString &kahao, const QString &kind,
                     QWidget *parent);

} // namespace tavelro::reports
