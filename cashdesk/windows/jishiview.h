#pragma once
// "计时消费": the account's timings over the period the operator chooses as the window opens
// (Cancel: all times). An open timing shows "否" in green while its end lies ahead and "超时" in
// red once it has passed, as of the moment the list is filled; a settled one shows "是". 新增消费
// starts timings, 结算/查看 (or a double click) settles an open timing, asking first when it is
// overdue, or shows a settled one, and 作废 voids the timing as the database holds it. The list
// follows every timing started, settled or voided anywhere in the program.

#include "foundation/ui/listwindow.h"

#include <QDateTime>

class CJishiView : public tavelro::ui::ListWindow
{
    Q_OBJECT
public:
    static inline const QString Title = QStringLiteral("计时消费");
    static inline const QColor Running = QColor(14, 121, 2);
    static inline const QColor Overdue = QColor(255, 0, 0);
    static inline const QString kOverdueQuestion = QStringLiteral("该计时单已超时是否继续操作?");
    static inline const QString kVoidRefused = QStringLiteral("选中单据不允许作废!");

    explicit CJishiView(tavelro::Session &session, QWidget *parent = nullptr);

    // The period, then the list.
    bool OnInitialUpdate();
    // Asks the period with the time-range dialog; it stands as the list's search until the next
    // search or "显示全部".
    void askPeriod();
    // 作废: the option 允许作废 of group jsxiaofei and the question first.
    void OnVoid();
    void OnShowAll() override;

    QLabel *m_stcPeriod = nullptr;

protected:
    QList<tavelro::ui::ListColumn> columns() const override;
    tavelro::db::Sql selectPart() const override;
    QString keyColumn() const override;
    tavelro::db::Order rowOrder() const override;
    void searchAccepted(const CChaxunDlg &dlg) override;
    void decorateRow(int row, const tavelro::db::Recordset &rs) override;
    void addRecord() override;
    bool editRecord(qint64 key) override;
    QString deleteQuestion() const override { return {}; }
    QString deleteRecord(qint64) override { return {}; }
    QString searchKind() const override { return QStringLiteral("计时消费查询"); }
    QList<tavelro::ui::ExportColumn> exportColumns() const override;
    int helpBoard() const override { return 5; }
    int helpTopic() const override { return 220; }

private:
    QString currentNumber();
};

namespace tavelro::ui {
class Workspace;
}

namespace tavelro::cashdesk {

// The command 计时消费: a new list in the workspace.
void openJishiView(ui::Workspace &workspace);

} // namespace tavelro::cashdesk
