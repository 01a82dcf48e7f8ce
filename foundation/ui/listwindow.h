#pragma once
// The base of the list windows: a sky-blue form in its own maximised child window with a title, a
// grid over one query, the buttons to add, edit and delete through the record's dialog, a quick
// search, "显示全部", an export to Excel, help and a "×" that closes the window; a list of records
// in categories has the tree of its categories beside the grid. A list says what
// it shows and does by overriding the hooks below; the base does the rest the same way for all.
//
// The grid's column 0 numbers the rows ("序号"), column 1 holds the record's key (hidden, and the
// grid's IdRole), and the list's own columns follow. The query is the list's select part, then the
// current search fragment, then what narrows it further, ordered by the list's key; a search
// replaces the previous one until "显示全部". The grid and the export read it a page at a time by
// that key (see db::Cursor), so a list of a million rows holds nothing open in the database
// while it waits.
//
//     ui::openList<CFooView>(workspace);   // a new child window, then the right and the rows

#include "foundation/db/adoconn.h"
#include "foundation/session/session.h"
#include "foundation/db/sql.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/workspace.h"

#include <QFlags>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class CChaxunDlg;
class CIconButton;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavelro::ui {

// One column of a list after the row number: the first one is the record's key.
struct ListColumn
{
    QString header;
    int twips = 0; // width in the grid; the key's is always 0
    Grid::CellSource source;
    Qt::Alignment alignment = {}; // none: the grid's own
};

// A category of the tree beside the grid: its text, and the condition that narrows the list to it.
struct TreeCategory
{
    QString text;
    db::Sql condition;
};

// One column of the Excel export: its values go to the workbook as they are typed, so keys and
// amounts are numbers there and dates are dates.
struct ExportColumn
{
    QString header;
    Grid::CellSource source;
};

class ListWindow : public QWidget
{
    Q_OBJECT
public:
    // The controls a list has besides those every list has.
    enum Feature {
        Search = 0x1, // the 快速查询 label
        ShowAll = 0x2, // "显示全部"
        Export = 0x4, // "导出EXCEL"
        Tree = 0x8, // the category tree under "全部类别", hidden and shown by "<-隐藏"
    };
    Q_DECLARE_FLAGS(Features, Feature)

    static inline const QColor Background = QColor(135, 206, 235);
    static inline const QColor TextBlue = QColor(0, 0, 255);
    static inline const QString AllCategories = QStringLiteral("全部类别");

    // The title names the window and its child frame.
    ListWindow(Session &session, const QString &title, Features features,
               QWidget *parent = nullptr);
    ~ListWindow() override;

    // Opening: the right (refused: the child window closes and false comes back), the frame's
    // title, then the grid and the tree. A database error is shown and the window stays.
    bool OnInitialUpdate();

    // Runs the query again and refills the grid.
    void RefreshGrid();

    // The key of the row a command acts on: the header or no row means the first row; none
    // when the list is empty or the row holds no record (a totals row).
    std::optional<qint64> currentKey();

    void OnAdd();
    void OnEdit(); // also the grid's double click
    void OnDelete();
    void OnSearch(); // the 快速查询 label
    virtual void OnShowAll();
    void OnExportExcel();
    void OnHelp();
    void OnClose(); // "×": closes the child window

    // The tree again from the list's categories; the list keeps its filter, so the tree then
    // shows no choice. Throws DbError.
    void FillTree();
    // A category replaces the search and narrows the list; the root does what 显示全部 does.
    void OnTreeSelChanged(QTreeWidgetItem *item);
    // Hides the tree, the grid taking its place, or shows it again.
    void OnToggleTree();

    // The search now applied (empty after "显示全部").
    const db::Sql &condition() const { return m_condition; }
    void setCondition(const db::Sql &condition);

    // The statement the grid was last filled from (select part, search, narrowing), in the
    // order of rowOrder().
    db::Sql query() const;
    // The list's rows as it reads them, a page at a time by its key. Throws DbError.
    db::Cursor openRows();

    // Writes the export's workbook and opens it, or tells where it is when nothing opens it; the
    // file's path, or empty when nothing was written (the operator was told why).
    QString exportExcel();

    QString title() const { return m_strTitle; }
    Session &session() const { return m_session; }

    // The session's connection of the window's thread.
    db::Connection &m_conn;

    QLabel *m_stcTitle = nullptr;
    QPushButton *m_btnSearch = nullptr; // the 快速查询 label, only with Search
    QPushButton *m_btnAdd = nullptr;
    QPushButton *m_btnEdit = nullptr;
    QPushButton *m_btnDelete = nullptr;
    QPushButton *m_btnShowAll = nullptr; // only with ShowAll
    QPushButton *m_btnExport = nullptr; // only with Export
    QPushButton *m_btnHelp = nullptr;
    QLabel *m_stcHint = nullptr;
    Grid *m_grid = nullptr;
    CIconButton *m_btnClose = nullptr;
    QTreeWidget *m_tree = nullptr; // only with Tree
    QPushButton *m_btnToggleTree = nullptr; // only with Tree
    bool m_bShowTree = true;

protected:
    // Refreshes the grid after every commit that changed records of these kinds, wherever it
    // was made.
    void watch(const QStringList &topics);
    // Fills the tree again after every commit that changed its categories, wherever it was made.
    void watchTree(const QStringList &topics);

    // The captions of the add, edit and delete buttons ("添加门店", ...).
    void setButtonTexts(const QString &add, const QString &edit, const QString &del);

    // The operator's right to the list; false refuses it (the hook shows the message).
    virtual bool checkRight() { return true; }
    // The operator's right to delete and to export, asked at each click, since an operator's
    // rights can change while the list stays open; false refuses (the hook shows the message).
    virtual bool checkRecordRight() { return true; }
    // The right to delete alone, for a list whose export is free; by default the record right.
    virtual bool checkDeleteRight() { return checkRecordRight(); }
    // The columns after the row number, the key first.
    virtual QList<ListColumn> columns() const = 0;
    // The query up to and including its account filter.
    virtual db::Sql selectPart() const = 0;
    // The search as the list reads it: by default the search itself. A list may read a search of
    // its own making in a form of its own (the timings' period by the keys it spans). Throws
    // DbError.
    virtual db::Sql searchPart() const { return m_condition; }
    // What narrows the list after the search (the member list's reminder).
    virtual db::Sql narrowPart() const { return {}; }
    // The unique column the list is ordered by and read in pages by (see db::Cursor).
    virtual QString keyColumn() const = 0;
    // The list's order: by default its key column; a list may order by other columns first,
    // its key last.
    virtual db::Order rowOrder() const { return { { keyColumn() } }; }
    // A row's cells after the fill wrote them (flags shown as text, colours); a long list calls
    // it for each page of rows as it comes in.
    virtual void decorateRow(int /*row*/, const db::Recordset & /*rs*/) { }
    // After each fill, with the first rows in: what a list shows besides its rows (a totals row).
    virtual void gridFilled() { }

    // The record dialog adding records; the list refreshes from the change notices (watch).
    virtual void addRecord() = 0;
    // The record dialog editing the key's record; true when it ended with OK.
    virtual bool editRecord(qint64 key) = 0;
    // The question before a delete ("确定要删除门店:"), and the grid column of the name it names.
    virtual QString deleteQuestion() const = 0;
    virtual int nameColumn() const { return 2; }
    // What refuses the key's record before the question, as the record stands (a system
    // template, an employee whom records name); empty to ask. Throws DbError.
    virtual QString deleteRefusal(qint64 /*key*/) { return {}; }
    // Deletes the key's record; the refusal to show, or empty when it is gone.
    virtual QString deleteRecord(qint64 key) = 0;

    // The tree's categories in their order, with Tree. Throws DbError.
    virtual QList<TreeCategory> treeCategories() const { return {}; }

    // The search dialog's kind (its title); the conditions follow from it.
    virtual QString searchKind() const { return {}; }
    // After the search dialog's OK, before the fill: what a list shows of the search besides its
    // rows (the period caption of a search with a time range).
    virtual void searchAccepted(const CChaxunDlg & /*dlg*/) { }
    // The export's columns; by default the list's columns after the key.
    virtual QList<ExportColumn> exportColumns() const;
    // A new file for the next export; by default named after the list in the export folder.
    virtual QString exportPath() const;

    // The help board and topic of the maker's help pages.
    virtual int helpBoard() const { return 4; }
    virtual int helpTopic() const = 0;

    // The row under the title: the 快速查询 label and the tree's switch, then what a list shows of
    // its search (its period), left to right.
    QHBoxLayout *searchRow() const { return m_searchRow; }
    // A line of captions between the title and the search row (the journal's member and kind).
    void addCaptionLine(const QList<QWidget *> &captions);
    // The buttons under the grid in this order, in place of the base's row; a base button left out
    // is hidden.
    void setButtonRow(const QList<QPushButton *> &buttons);

private:
    void FillGrid();
    void closeFrame();

    Session &m_session;
    QString m_strTitle;
    Features m_features;
    db::Sql m_condition;
    QList<db::Sql> m_treeConditions; // by the category's place under the root
    QBoxLayout *m_captionLines = nullptr;
    QHBoxLayout *m_searchRow = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
};

// Opens a new list of this kind in the workspace as a menu command does: its child window first,
// then the right and the rows. A command's run is just ui::openList<CFooView>.
template<typename List> void openList(Workspace &workspace)
{
    auto *list = new List(workspace.session());
    workspace.openView(list);
    list->OnInitialUpdate();
}

} // namespace tavelro::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(tavelro::ui::ListWindow::Features)
