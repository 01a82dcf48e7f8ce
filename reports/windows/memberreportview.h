#pragma once
// The member reports: every member of the account beside the tree of their card types, with one
// figure of the card (its balance, its cumulative consumption or its points) and that figure's
// total over every member listed, summed by the database. A category or a search narrows the
// list and its total. 显示明细 or a double click opens the member's operation journal (the
// consumption report: its sales alone) or, in the points report, its points redemptions.
//
// The three reports are one window with their figure as its parameter; CHycaiwuView,
// CHyxiaofeiView and CHyjifenView name them.

#include "reports/engine/memberreports.h"

#include "foundation/ui/listwindow.h"

namespace tavelro::ui {
class Workspace;
}

class CMemberReportView : public tavelro::ui::ListWindow
{
    Q_OBJECT
public:
    CMemberReportView(tavelro::ui::Workspace &workspace, tavelro::reports::MemberFigure figure,
                      QWidget *parent = nullptr);

    const tavelro::reports::MemberFigure m_figure;

protected:
    // The finance report also takes the right 会员充值 of an ordinary operator.
    bool checkRight() override;
    QList<tavelro::ui::ListColumn> columns() const override;
    tavelro::db::Sql selectPart() const override;
    QString keyColumn() const override;
    QList<tavelro::ui::TreeCategory> treeCategories() const override;
    void gridFilled() override;
    void addRecord() override { }
    // 显示明细 (also the double click): the journal or the redemptions of the chosen member.
    bool editRecord(qint64 key) override;
    QString deleteQuestion() const override { return {}; }
    QString deleteRecord(qint64) override { return {}; }
    QString searchKind() const override;
    QList<tavelro::ui::ExportColumn> exportColumns() const override;
    int helpBoard() const override { return 7; }
    int helpTopic() const override;

private:

    tavelro::ui::Workspace &m_workspace;
    // The tree's card types as it shows them, whose totals come without reading the members.
    mutable QStringList m_categories;
};

// "会员财务状况": the cards' balances (or uses left).
class CHycaiwuView : public CMemberReportView
{
    Q_OBJECT
public:
    explicit CHycaiwuView(tavelro::ui::Workspace &workspace, QWidget *parent = nullptr)
        : CMemberReportView(workspace, tavelro::reports::MemberFigure::Balance, parent)
    {
    }
};

// "会员消费状况": the cards' cumulative consumption.
class CHyxiaofeiView : public CMemberReportView
{
    Q_OBJECT
public:
    explicit CHyxiaofeiView(tavelro::ui::Workspace &workspace, QWidget *parent = nullptr)
        : CMemberReportView(workspace, tavelro::reports::MemberFigure::Consumption, parent)
    {
    }
};

// "会员积分状况": the cards' points.
class CHyjifenView : public CMemberReportView
{
    Q_OBJECT
public:
    explicit CHyjifenView(tavelro::ui::Workspace &workspace, QWidget *parent = nullptr)
        : CMemberReportView(workspace, tavelro::reports::MemberFigure::Points, parent)
    {
    }
};
