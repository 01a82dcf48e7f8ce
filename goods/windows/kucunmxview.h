#pragma once
// "库存变动明细": the stock movements of one goods, in every store or in one, over the period the
// operator chooses as the window opens (Cancel: all times), oldest first. 查看明细 or a double
// click opens the movement's document in view mode through the opener registered for its kind,
// and the list is filled again afterwards, so a document voided there is gone from it; so it is
// after every order posted or voided elsewhere in this program.

#include "goods/engine/stockqueries.h"

#include "foundation/ui/listwindow.h"

class CKucunMxView : public tavelro::ui::ListWindow
{
    Q_OBJECT
public:
    static inline const QString Title = QStringLiteral("库存变动明细");

    // The goods and the store (0: every store) are fixed for the window's life.
    CKucunMxView(tavelro::Session &session, qint64 spid, qint64 did, QWidget *parent = nullptr);

    // The store's name, the period, the list, then the goods' name.
    bool OnInitialUpdate();
    // Asks the period with the time-range dialog and sets the condition and its label.
    void askPeriod();
    // The list again, under the please-wait box.
    void fill();

    qint64 m_spid = 0;
    qint64 m_did = 0;
    tavelro::goods::Period m_period;

    QLabel *m_stcGoods = nullptr;
    QLabel *m_stcStore = nullptr;
    QLabel *m_stcPeriod = nullptr;

protected:
    QList<tavelro::ui::ListColumn> columns() const override;
    tavelro::db::Sql selectPart() const override;
    QString keyColumn() const override;
    void addRecord() override { }
    // 查看明细 (the list's edit button) and the double click.
    bool editRecord(qint64 key) override;
    QString deleteQuestion() const override { return {}; }
    QString deleteRecord(qint64) override { return {}; }
    int helpBoard() const override { return 7; }
    int helpTopic() const override { return 219; }

private:
};

namespace tavelro::ui {
class Workspace;
}

namespace tavelro::goods {

// Opens the movements of the goods in the store (0: every store) in a new child window of the
// workspace, after the right 库存状况 of an ordinary operator; refused, nothing opens.
void openKucunMxView(ui::Workspace &workspace, qint64 spid, qint64 did, QWidget *parent);

} // namespace tavelro::goods
