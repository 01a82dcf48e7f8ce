/*
 * Builds a list window's controls from its Feature flags, lays them out in rows and routes every
 * command to the virtual hooks a list overrides. OnInitialUpdate must run once the window is in
 * its frame: it checks the right, then fills the grid and the tree. The search dialog, the tree
 * and 显示全部 all write the one m_condition, which searchPart() reads back into each query. The grid
 * fill and the Excel export each open their own cursor on the same select, search and narrowing
 * parts, read in pages in rowOrder(). Database work runs inside ui::guarded, so a failing step
 * ends only that command.
 */
#include "listwindow.h"
#include "chaxundlg.h"
#include "iconbutton.h"
#include "waitdlg.h"
#include "xlsxexport.h"

#include "foundation/ui/guard.h"
#include "foundation/db/dberror.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/paths.h"

#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

#include <utility>
#include <vector>

namespace tavelro::ui {

namespace {

    // The palette is set on the label alone, so the blue applies only to this caption and not to
    // its siblings.
    QLabel *blueLabel(const QString &text, QWidget *parent)
    {
        auto *label = new QLabel(text, parent);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ListWindow::TextBlue);
        label->setPalette(palette);
        return label;
    }

    // The title and the "×" share this 14-point face, so the close button matches the title's
    // height.
    QFont titleFont()
    {
        QFont font(QStringLiteral("黑体"));
        font.setPointSize(14);
        return font;
    }

} // namespace

// Only the controls of the requested features are created; the optional pointers stay null, and
// both the layout and setButtonRow skip nulls. Add, edit, delete, help, the hint, the grid and the
// "×" always exist.
ListWindow::ListWindow(Session &session, const QString &title, Features features, QWidget *parent)
    : QWidget(parent)
    , m_conn(session.conn())
    , m_session(session)
    , m_strTitle(title)
    , m_features(features)
{
    setWindowTitle(title);
    // Without auto-fill the palette's Window colour would not be painted, and the form would show
    // its parent's background instead of the sky blue.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Background);
    setPalette(palette);

    m_stcTitle = blueLabel(title, this);
    m_stcTitle->setFont(titleFont());

    if (m_features & Search) {
        // The label is drawn as a rounded blue face that lightens under the mouse.
        m_btnSearch = new QPushButton(QStringLiteral("快速查询"), this);
        m_btnSearch->setCursor(Qt::PointingHandCursor);
        m_btnSearch->setStyleSheet(QStringLiteral(
            "QPushButton { background: #2a6fd6; color: white; border: none; border-radius: 8px;"
            " padding: 4px 12px; }"
            "QPushButton:hover { background: #5b9cf0; }"));
        connect(m_btnSearch, &QPushButton::clicked, this, &ListWindow::OnSearch);
    }
    m_btnAdd = new QPushButton(this);
    m_btnEdit = new QPushButton(this);
    m_btnDelete = new QPushButton(this);
    connect(m_btnAdd, &QPushButton::clicked, this, &ListWindow::OnAdd);
    connect(m_btnEdit, &QPushButton::clicked, this, &ListWindow::OnEdit);
    connect(m_btnDelete, &QPushButton::clicked, this, &ListWindow::OnDelete);
    if (m_features & ShowAll) {
        m_btnShowAll = new QPushButton(QStringLiteral("显示全部"), this);
        connect(m_btnShowAll, &QPushButton::clicked, this, &ListWindow::OnShowAll);
    }
    if (m_features & Export) {
        m_btnExport = new QPushButton(QStringLiteral("导出EXCEL"), this);
        connect(m_btnExport, &QPushButton::clicked, this, &ListWindow::OnExportExcel);
    }
    m_btnHelp = new QPushButton(QStringLiteral("帮助"), this);
    connect(m_btnHelp, &QPushButton::clicked, this, &ListWindow::OnHelp);
    m_stcHint = blueLabel(QStringLiteral("双击选中..."), this);

    m_grid = new Grid(this);
    // The double click's row and column are dropped, since OnEdit takes no arguments and acts on
    // the current row.
    connect(m_grid, &Grid::cellDoubleClicked, this, &ListWindow::OnEdit);

    m_btnClose = new CIconButton(QStringLiteral("×"), this);
    m_btnClose->setFont(titleFont());
    // Slots 0 and 2 are the background under the mouse and otherwise, so the "×" blends into the
    // form; the text slots still follow the palette.
    m_btnClose->SetColor(0, Background);
    m_btnClose->SetColor(2, Background);
    m_btnClose->setToolTip(QStringLiteral("关闭"));
    connect(m_btnClose, &QPushButton::clicked, this, &ListWindow::OnClose);

    if (m_features & Tree) {
        m_tree = new QTreeWidget(this);
        m_tree->setHeaderHidden(true);
        connect(m_tree, &QTreeWidget::itemClicked, this, &ListWindow::OnTreeSelChanged);
        m_btnToggleTree = new QPushButton(QStringLiteral("<-隐藏"), this);
        connect(m_btnToggleTree, &QPushButton::clicked, this, &ListWindow::OnToggleTree);
    }

    // Laid out by rows, so that a window restored small keeps every caption whole and every button
    // in reach, the grid taking what height is left.
    auto *top = new QHBoxLayout;
    top->addWidget(m_stcTitle);
    top->addStretch();
    top->addWidget(m_btnClose);
    // Kept as members so a list can add lines later through addCaptionLine and searchRow().
    m_captionLines = new QVBoxLayout;
    m_searchRow = new QHBoxLayout;
    if (m_btnSearch)
        m_searchRow->addWidget(m_btnSearch);
    if (m_btnToggleTree)
        m_searchRow->addWidget(m_btnToggleTree);
    m_searchRow->addStretch();
    m_grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *middle = new QHBoxLayout;
    if (m_tree) {
        // An eighth of the width, as the tree has always taken, but never too narrow for a name.
        m_tree->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        m_tree->setMinimumWidth(100);
        middle->addWidget(m_tree, 1);
    }
    middle->addWidget(m_grid, 7);
    m_buttonRow = new QHBoxLayout;
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(10, 8, 10, 8);
    page->addLayout(top);
    page->addLayout(m_captionLines);
    page->addLayout(m_searchRow);
    // The only stretching item in the page, so any spare height goes to the tree and grid row
    // while the caption and button rows keep their natural height.
    page->addLayout(middle, 1);
    page->addWidget(m_stcHint);
    page->addLayout(m_buttonRow);
    // The default row is add, edit and delete, then whichever optional buttons exist. For example,
    // Search|Export gives add, edit, delete, 导出EXCEL, 帮助.
    QList<QPushButton *> buttons { m_btnAdd, m_btnEdit, m_btnDelete };
    for (QPushButton *button : { m_btnShowAll, m_btnExport, m_btnHelp }) {
        if (button)
            buttons.append(button);
    }
    setButtonRow(buttons);
}

// Each call puts its line beneath the earlier ones; the trailing stretch keeps the captions packed
// at the left.
void ListWindow::addCaptionLine(const QList<QWidget *> &captions)
{
    auto *line = new QHBoxLayout;
    for (QWidget *caption : captions)
        line->addWidget(caption);
    line->addStretch();
    m_captionLines->addLayout(line);
}

// Deleting the layout items leaves the buttons themselves, which remain children of the window.
// Base buttons left out are hidden so that they do not linger at their old positions.
void ListWindow::setButtonRow(const QList<QPushButton *> &buttons)
{
    while (QLayoutItem *item = m_buttonRow->takeAt(0))
        delete item;
    for (QPushButton *button : { m_btnAdd, m_btnEdit, m_btnDelete, m_btnShowAll, m_btnExport,
                                 m_btnHelp }) {
        if (button && !buttons.contains(button))
            button->hide();
    }
    for (QPushButton *button : buttons)
        m_buttonRow->addWidget(button);
    m_buttonRow->addStretch();
}

ListWindow::~ListWindow() = default;

void ListWindow::setButtonTexts(const QString &add, const QString &edit, const QString &del)
{
    m_btnAdd->setText(add);
    m_btnEdit->setText(edit);
    m_btnDelete->setText(del);
}

// Each notice reruns the whole query with the current search still applied.
void ListWindow::watch(const QStringList &topics)
{
    m_session.watch(this, topics, [this] { RefreshGrid(); });
}

void ListWindow::watchTree(const QStringList &topics)
{
    // Lists without Tree have no tree to fill. FillTree runs under ui::guarded because
    // treeCategories() throws DbError.
    m_session.watch(this, topics, [this] {
        if (m_tree)
            ui::guarded(this, [this] { FillTree(); });
    });
}

// The right is checked first, so a refused list never queries and its frame closes. The tree is
// filled after the grid, each under its own error handling.
bool ListWindow::OnInitialUpdate()
{
    if (!checkRight()) {
        closeFrame();
        return false;
    }
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->setWindowTitle(m_strTitle);
    // The controls take their places now, not at the next pass of the events.
    layout()->activate();
    RefreshGrid();
    if (m_tree)
        ui::guarded(this, [this] { FillTree(); });
    return true;
}

// When the window sits in a workspace frame, the frame is closed; closing only the widget would
// leave the frame behind. A window shown on its own closes itself.
void ListWindow::closeFrame()
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

void ListWindow::OnClose()
{
    closeFrame();
}

void ListWindow::FillTree()
{
    // The categories are read before anything is cleared, so a throwing query leaves the old tree
    // and its conditions in place.
    const QList<TreeCategory> categories = treeCategories();
    m_tree->clear();
    m_treeConditions.clear();
    // Children of the root line up with m_treeConditions by index; the third category is child 2
    // and uses m_treeConditions[2].
    auto *root = new QTreeWidgetItem(m_tree, { AllCategories });
    for (const TreeCategory &category : categories) {
        new QTreeWidgetItem(root, { category.text });
        m_treeConditions.append(category.condition);
    }
    root->setExpanded(true);
}

void ListWindow::OnTreeSelChanged(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The root has no parent and calls the virtual OnShowAll. A category's condition replaces any
    // search, and value() gives an empty Sql for an index without one.
    QTreeWidgetItem *root = item->parent();
    if (!root) {
        OnShowAll();
        return;
    }
    m_condition = m_treeConditions.value(root->indexOfChild(item));
    RefreshGrid();
}

void ListWindow::OnToggleTree()
{
    // Starts true because the tree is built visible. The activation that follows lets the grid
    // take or give back the width at once.
    m_bShowTree = !m_bShowTree;
    m_tree->setVisible(m_bShowTree);
    m_btnToggleTree->setText(m_bShowTree ? QStringLiteral("<-隐藏") : QStringLiteral("展开->"));
    layout()->activate();
}

void ListWindow::setCondition(const db::Sql &condition)
{
    m_condition = condition;
}

db::Sql ListWindow::query() const
{
    // Has the same parts as openRows plus the ORDER BY. openRows hands the order to the cursor
    // separately, which reads pages by the key.
    return selectPart() + searchPart() + narrowPart() + db::Cursor::orderBy(rowOrder());
}

db::Cursor ListWindow::openRows()
{
    return m_conn.openCursor(selectPart() + searchPart() + narrowPart(), rowOrder());
}

void ListWindow::RefreshGrid()
{
    // One paint for the whole fill, however long the list.
    m_grid->setUpdatesEnabled(false);
    // Cleared outside the guarded block, so a failing query leaves an empty grid rather than stale
    // rows. gridFilled runs only when FillGrid did not throw.
    m_grid->clear();
    ui::guarded(this, [this] {
        FillGrid();
        gridFilled();
    });
    m_grid->setUpdatesEnabled(true);
}

// With columns [id, 名称, 电话], the grid gets 序号 (800 twips), id (width 0, the IdColumn), 名称 and 电话.
// cols[2]'s alignment goes to grid column 3, shifted by the row number.
void ListWindow::FillGrid()
{
    const QList<ListColumn> cols = columns();
    QStringList headers { QStringLiteral("序号") };
    QList<int> widths { Grid::fromTwips(800) };
    QList<Grid::CellSource> sources { Grid::rowNumber() };
    for (int i = 0; i < cols.size(); ++i) {
        headers << cols[i].header;
        widths << (i == 0 ? 0 : Grid::fromTwips(cols[i].twips));
        sources << cols[i].source;
    }
    // Opened before the headers are set, so a throwing query leaves the cleared grid without
    // columns.
    db::Cursor cursor = openRows();
    m_grid->setColumns(headers, widths);
    m_grid->setIdColumn(1);
    m_grid->setColumnAlignment(0, Qt::AlignCenter);
    for (int i = 0; i < cols.size(); ++i) {
        if (cols[i].alignment)
            m_grid->setColumnAlignment(i + 1, cols[i].alignment);
    }
    if (cursor.atEnd()) {
        // The header over one empty row, as an empty list has always looked.
        m_grid->setRowCount(1);
        return;
    }
    // A long list shows its first page at once and reads on as the operator scrolls.
    m_grid->load(std::move(cursor), sources,
                 [this](int row, const db::Recordset &record) { decorateRow(row, record); });
}

std::optional<qint64> ListWindow::currentKey()
{
    if (m_grid->rowCount() == 0)
        return std::nullopt;
    // With no current row, the first row becomes current, so commands act on it.
    if (m_grid->currentRow() < 0)
        m_grid->setCurrentRow(0);
    bool isKey = false;
    const qint64 key = m_grid->id(m_grid->currentRow()).toLongLong(&isKey);
    // A row whose id is not a number, such as an empty totals row, gives no key.
    if (!isKey)
        return std::nullopt;
    return key;
}

void ListWindow::OnAdd()
{
    ui::guarded(this, [this] { addRecord(); });
}

void ListWindow::OnEdit()
{
    const std::optional<qint64> key = currentKey();
    if (!key)
        return;
    // Stays false when the dialog throws, so a failed edit does not refresh. Adds refresh through
    // the watched notices instead.
    bool edited = false;
    ui::guarded(this, [&] { edited = editRecord(*key); });
    if (edited)
        RefreshGrid();
}

void ListWindow::OnDelete()
{
    // The order is: right, key, refusal check, question, delete. A refusal from either step is
    // shown and the grid is not refreshed; a guarded failure returns silently.
    if (!checkDeleteRight())
        return;
    const std::optional<qint64> key = currentKey();
    if (!key)
        return;
    QString refusal;
    if (!ui::guarded(this, [&] { refusal = deleteRefusal(*key); }))
        return;
    if (refusal.isEmpty()) {
        // With nameColumn() at its default of 2 (the first column after the key), the question
        // reads, for example, "确定要删除门店:" followed by the name and "?".
        const QString name = m_grid->text(m_grid->currentRow(), nameColumn());
        if (!platform::msg::ask(deleteQuestion() + name + QStringLiteral("?"), this))
            return;
        if (!ui::guarded(this, [&] { refusal = deleteRecord(*key); }))
            return;
    }
    if (!refusal.isEmpty()) {
        platform::msg::info(refusal, this);
        return;
    }
    RefreshGrid();
}

void ListWindow::OnSearch()
{
    const QString kind = searchKind();
    CChaxunDlg dlg(m_session, this);
    // The dialog is set up before it runs. Cancel leaves the current search as it was.
    dlg.m_strTitle = kind;
    dlg.m_arrConditions = chaxunConditions(kind);
    dlg.m_nConditions = int(dlg.m_arrConditions.size());
    if (platform::runDialog(&dlg) != QDialog::Accepted)
        return;
    // A new search replaces the previous one.
    m_condition = dlg.m_strWhere;
    // Runs before the refill, so the search's captions change together with the rows.
    searchAccepted(dlg);
    RefreshGrid();
}

void ListWindow::OnShowAll()
{
    m_condition = {};
    RefreshGrid();
}

QList<ExportColumn> ListWindow::exportColumns() const
{
    QList<ExportColumn> result;
    const QList<ListColumn> cols = columns();
    // Starts at 1 to skip the key: [id, 名称, 电话] exports 名称 and 电话.
    for (int i = 1; i < cols.size(); ++i)
        result.append({ cols[i].header, cols[i].source });
    return result;
}

QString ListWindow::exportPath() const
{
    return exportFilePath(m_strTitle);
}

void ListWindow::OnExportExcel()
{
    exportExcel();
}

QString ListWindow::exportExcel()
{
    // Asked at each click, before any file is created.
    if (!checkRecordRight())
        return {};
    const QList<ExportColumn> cols = exportColumns();
    QStringList headers;
    for (const ExportColumn &col : cols)
        headers << col.header;
    const QString path = exportPath();
    bool written = false;
    {
        // The inner scope closes the wait box before any message below is shown.
        WaitBox box = openWaitBox(this, QStringLiteral("正在导出,请稍候..."));
        try {
            // The query runs again, so the workbook holds the rows as they are now, searched and
            // ordered as the grid shows them; they go into the file a page at a time.
            db::Cursor cursor = openRows();
            // On the service back end every statement waits for the server: a few pages come
            // at once. The embedded file's statements cost little, and a page of its records
            // stays in the processor's cache while it is written.
            const int pageRows = m_conn.backend() == db::Backend::Postgres ? 4 * Grid::PageRows
                                                                           : Grid::PageRows;
            db::Recordset page;
            std::vector<int> at(std::size_t(cols.size()), -1); // each source's column in the page
            // Called once per workbook row; returning false ends the file.
            written = writeXlsx(path, headers, [&](XlsxRow &row) {
                // The first call, and each call after a page's last row, fetch the next page. The
                // columns of each source are located again for every page.
                if (page.atEnd()) {
                    // The page written lends its memory to the next.
                    cursor.recycle(std::exchange(page, {}));
                    page = cursor.fetch(pageRows);
                    if (page.atEnd())
                        return false;
                    for (qsizetype i = 0; i < cols.size(); ++i)
                        at[std::size_t(i)] = cols[i].source.column(page);
                }
                for (qsizetype i = 0; i < cols.size(); ++i) {
                    const Grid::CellSource &source = cols[i].source;
                    // A column without a source still gets an empty cell, so later values stay
                    // under their headers.
                    if (source)
                        source.read(page, at[std::size_t(i)],
                                    [&](const auto &value) { row.add(value); });
                    else
                        row.add(QVariant());
                }
                page.next();
                return true;
            });
        } catch (const db::DbError &e) {
            // The wait box goes before the error is shown; only DbError is caught here.
            box.reset();
            ui::showDbError(e);
            return {};
        }
    }
    if (!written) {
        platform::messageBox({ platform::ProgramTitle, QStringLiteral("无法创建Excel应用！"),
                               platform::Buttons::Ok, platform::Icon::None, this });
        return {};
    }
    // Without a program for workbooks the file would sit in a folder the operator never sees.
    if (!platform::openUrl(QUrl::fromLocalFile(path)))
        platform::msg::done(QStringLiteral("本机没有可以打开Excel文件的程序,导出的文件在:\n")
                                + QDir::toNativeSeparators(path),
                            this);
    return path;
}

void ListWindow::OnHelp()
{
    // Each list supplies its topic, while the board defaults to 4.
    platform::openHelpPage(helpBoard(), helpTopic());
}

} // namespace tavelro::ui
