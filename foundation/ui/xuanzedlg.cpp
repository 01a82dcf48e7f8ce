#include "xuanzedlg.h"

#include "foundation/ui/guard.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using tavelro::db::Sql;
using tavelro::ui::Grid;

namespace {

const QString Goods = QStringLiteral("选择商品");
const QString Members = QStringLiteral("选择会员");
const QString Contacts = QStringLiteral("选择通讯录");
const QString Templates = QStringLiteral("选择模板");
const QString Stores = QStringLiteral("选择门店");

// The row's id is always in column 1, the tick in column 2.
constexpr int IdColumn = 1;
constexpr int TickColumn = 2;

QHash<QString, CXuanzeDlg::AddHandler> &addHandlers()
{
    static QHash<QString, CXuanzeDlg::AddHandler> handlers;
    return handlers;
}


// "(c1 like %s% or c2 like %s% ...)".
Sql containsAny(std::initializer_list<Sql> columns, const QString &text)
{
    Sql sql("(");
    for (const Sql &column : columns) {
        if (&column != columns.begin())
            sql += Sql(" or ");
        sql += Sql::contains(column, text);
    }
    return sql + Sql(")");
}

const Sql &memberColumns()
{
    static const Sql sql("select a.hyid,b.ming as lei,a.bianhao,a.ming,a.dianhua,a.dizhi "
                         "from hy_hy a,hy_hylei b where a.lid=b.lid");
    return sql;
}

} // namespace

CXuanzeDlg::CXuanzeDlg(Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
    , m_conn(session.conn())
{
    setFont(QFont(QStringLiteral("宋体"), 9));
    m_cboField = new QComboBox(this);
    m_cboField->setEditable(true);
    m_cboField->setInsertPolicy(QComboBox::NoInsert);
    m_edtSearch = new QLineEdit(this);
    m_cboCategory = new QComboBox(this);
    m_cboCategory->setEditable(true);
    m_cboCategory->setInsertPolicy(QComboBox::NoInsert);
    m_btnQuery = new QPushButton(QStringLiteral("查询"), this);
    m_grid = new Grid(this);
    m_chkAll = new QCheckBox(QStringLiteral("全部选中"), this);
    m_stcHint = new QLabel(QStringLiteral("***双击选中"), this);
    m_btnOk = new QPushButton(QStringLiteral("确定"), this);
    m_btnAdd = new QPushButton(QStringLiteral("新增"), this);
    m_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    // Enter in the search text confirms the choice, as it always has; 查询 needs its button.
    m_btnOk->setDefault(true);
    for (QPushButton *b : { m_btnQuery, m_btnAdd, m_btnCancel })
        b->setAutoDefault(false);

    auto *search = new QHBoxLayout;
    search->addWidget(m_cboField, 2);
    // The category list takes the place of the search text for a category field.
    search->addWidget(m_edtSearch, 3);
    search->addWidget(m_cboCategory, 3);
    search->addWidget(m_btnQuery);
    auto *below = new QHBoxLayout;
    below->addWidget(m_chkAll);
    below->addStretch();
    below->addWidget(m_stcHint);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addStretch();
    buttons->addWidget(m_btnAdd);
    buttons->addStretch();
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(m_grid, 1);
    layout->addLayout(below);
    layout->addLayout(buttons);
    resize(480, 360);

    connect(m_cboField, &QComboBox::currentIndexChanged, this, &CXuanzeDlg::OnSelchangeField);
    connect(m_btnQuery, &QPushButton::clicked, this, &CXuanzeDlg::OnQuery);
    connect(m_grid, &Grid::cellClicked, this, &CXuanzeDlg::OnClickGrid);
    // A row reached with the arrow keys is picked as surely as a clicked one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_bRowClicked = true;
            });
    connect(m_grid, &Grid::cellDoubleClicked, this, &CXuanzeDlg::OnDblClickGrid);
    connect(m_chkAll, &QCheckBox::clicked, this, &CXuanzeDlg::OnCheckAll);
    connect(m_btnOk, &QPushButton::clicked, this, &CXuanzeDlg::OnOK);
    connect(m_btnAdd, &QPushButton::clicked, this, &CXuanzeDlg::OnAdd);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

CXuanzeDlg::~CXuanzeDlg() = default;

void CXuanzeDlg::setAddHandler(const QString &mode, AddHandler handler)
{
    if (handler)
        addHandlers().insert(mode, std::move(handler));
    else
        addHandlers().remove(mode);
}

bool CXuanzeDlg::hasAddHandler(const QString &mode)
{
    return addHandlers().contains(mode);
}

bool CXuanzeDlg::isGoods() const
{
    return m_strMode == Goods;
}

bool CXuanzeDlg::isMembers() const
{
    return m_strMode == Members;
}

bool CXuanzeDlg::isContacts() const
{
    return m_strMode == Contacts;
}

bool CXuanzeDlg::hasTickColumn() const
{
    return isGoods() || isMembers() || isContacts();
}

bool CXuanzeDlg::isTickMode() const
{
    if (isGoods())
        return m_strSubMode.isEmpty() || m_strSubMode == QStringLiteral("jici")
            || m_strSubMode == QStringLiteral("sp");
    if (isMembers())
        return m_strSubMode.isEmpty();
    return isContacts();
}

QStringList *CXuanzeDlg::idArray()
{
    if (isGoods())
        return &m_arrGoods;
    if (isMembers())
        return &m_arrMembers;
    if (isContacts())
        return &m_arrContacts;
    return nullptr;
}

bool CXuanzeDlg::OnInitDialog()
{
    setWindowTitle(m_strMode);
    m_chkAll->hide();
    m_cboCategory->hide();
    {
        const QSignalBlocker quiet(m_cboField);
        m_cboField->clear();
        m_cboField->addItems(m_arrFields.mid(0, qMax(0, m_nFields)));
        m_cboField->setCurrentIndex(m_cboField->count() > 0 ? 0 : -1);
    }
    m_edtSearch->setText(m_strSearch);
    m_btnAdd->setEnabled(hasAddHandler(m_strMode));

    m_strSql = firstStatement();
    RefreshGrid();
    m_bRowClicked = false;

    if (isGoods()) {
        const bool ticks = isTickMode() || m_strSubMode == QStringLiteral("jintui");
        m_chkAll->setVisible(ticks);
        m_stcHint->setVisible(!ticks);
    } else if (isMembers()) {
        m_chkAll->setVisible(m_strSubMode.isEmpty());
    } else if (isContacts()) {
        m_chkAll->show();
    }
    return true;
}

Sql CXuanzeDlg::firstStatement() const
{
    const qint64 a = m_session.userid();
    const QString &s = m_strSearch;
    if (isGoods()) {
        if (m_strSubMode == QStringLiteral("jici"))
            return Sql("select a.spid,a.ming,a.bianma,a.danwei,a.jia from hy_shangpin a,hy_hyjici "
                       "b "
                       "where a.spid=b.spid and b.lid=? and ",
                       { m_strLid.toLongLong() })
                + containsAny({ Sql("a.ming"), Sql("a.bianma"), Sql("a.pinyin") }, s)
                + Sql(" and a.userid=? order by a.spid", { a });
        return Sql("select * from hy_shangpin where userid=? and ", { a })
            + containsAny({ Sql("ming"), Sql("bianma"), Sql("pinyin") }, s) + goodsCondition()
            + Sql(" order by spid");
    }
    if (isMembers())
        return memberColumns() + Sql(" and a.userid=? and ", { a })
            + containsAny({ Sql("a.bianhao"), Sql("a.ming"), Sql("a.pinyin"), Sql("a.dianhua") }, s)
            + Sql(" order by a.hyid limit 100");
    if (isContacts())
        return Sql("select * from hy_dxhaoma where userid=? order by hmid", { a });
    if (m_strMode == Templates)
        return Sql("select * from hy_dxmoban where xt=0 and userid=? order by mbid", { a });
    if (m_strMode == Stores)
        return Sql("select * from hy_dian where userid=? order by did", { a });
    return {};
}

Sql CXuanzeDlg::goodsCondition() const
{
    if (m_strSubMode == QStringLiteral("jintui"))
        return Sql(" and jiru=1");
    if (m_strSubMode == QStringLiteral("jishi"))
        return Sql(" and (danwei=? or danwei=?)", { QStringLiteral("小时"), QStringLiteral("天") });
    return {};
}

Sql CXuanzeDlg::SearchGoods() const
{
    const qint64 a = m_session.userid();
    const bool jintui = m_strSubMode == QStringLiteral("jintui");
    const QString name = jintui ? QStringLiteral("商品名称") : QStringLiteral("商品服务名称");
    const QString code = jintui ? QStringLiteral("商品编号") : QStringLiteral("商品服务编号");
    Sql sql;
    if (m_strField == name)
        sql = Sql("select * from hy_shangpin where ")
            + containsAny({ Sql("ming"), Sql("pinyin") }, m_strSearch);
    else if (m_strField == code)
        sql = Sql("select * from hy_shangpin where ") + Sql::contains(Sql("bianma"), m_strSearch);
    // A goods row is listed once however many category rows carry the name.
    else if (m_strField == QStringLiteral("类别"))
        sql = Sql("select * from hy_shangpin where exists (select * from hy_splei where lei=? "
                  "and leiid=hy_shangpin.leiid and userid=?)",
                  { m_strCategory, a });
    else
        return {};
    return sql + Sql(" and userid=?", { a }) + goodsCondition() + Sql(" order by spid");
}

Sql CXuanzeDlg::SearchMembers() const
{
    static const QHash<QString, const char *> columns = {
        { QStringLiteral("会员卡号"), "a.bianhao" },
        { QStringLiteral("持卡人姓名"), "a.ming" },
        { QStringLiteral("联系电话"), "a.dianhua" },
        { QStringLiteral("联系地址"), "a.dizhi" },
    };
    Sql condition;
    if (m_strField == QStringLiteral("会员类别"))
        condition = Sql(" and b.ming=?", { m_strCategory });
    else if (const char *column = columns.value(m_strField))
        condition = Sql(" and ")
            + Sql::contains(Sql::identifier(QString::fromLatin1(column)), m_strSearch);
    else
        return {};
    return memberColumns() + condition + Sql(" and a.userid=? order by a.hyid", { m_session.userid() });
}

Sql CXuanzeDlg::SearchContacts() const
{
    const char *column = m_strField == QStringLiteral("姓名") ? "ming"
        : m_strField == QStringLiteral("号码")                ? "hao"
                                                              : nullptr;
    if (!column)
        return {};
    return Sql("select * from hy_dxhaoma where ")
        + Sql::contains(Sql::identifier(QString::fromLatin1(column)), m_strSearch)
        + Sql(" and userid=? order by hmid", { m_session.userid() });
}

Sql CXuanzeDlg::SearchTemplates() const
{
    if (m_strField != QStringLiteral("模板名"))
        return {};
    return Sql("select * from hy_dxmoban where ") + Sql::contains(Sql("ming"), m_strSearch)
        + Sql(" and xt=0 and userid=? order by mbid", { m_session.userid() });
}

Sql CXuanzeDlg::SearchStores() const
{
    static const QHash<QString, const char *> columns = {
        { QStringLiteral("名称"), "ming" },
        { QStringLiteral("地址"), "dizhi" },
        { QStringLiteral("电话"), "dianhua" },
    };
    const char *column = columns.value(m_strField);
    if (!column)
        return {};
    return Sql("select * from hy_dian where ")
        + Sql::contains(Sql::identifier(QString::fromLatin1(column)), m_strSearch)
        + Sql(" and userid=? order by did", { m_session.userid() });
}

Sql CXuanzeDlg::addedStatement() const
{
    const qint64 a = m_session.userid();
    if (isGoods())
        return Sql("select * from hy_shangpin where userid=? order by spid desc limit 1", { a });
    if (isMembers())
        return memberColumns() + Sql(" and a.userid=? order by a.hyid desc limit 1", { a });
    if (isContacts())
        return Sql("select * from hy_dxhaoma where userid=? order by hmid desc", { a });
    if (m_strMode == Templates)
        return Sql("select * from hy_dxmoban where xt=0 and userid=? order by mbid desc", { a });
    if (m_strMode == Stores)
        return Sql("select * from hy_dian where userid=? order by did", { a });
    return {};
}

void CXuanzeDlg::UpdateData()
{
    m_strField = m_cboField->currentText();
    m_strSearch = m_edtSearch->text();
    m_strCategory = m_cboCategory->currentText();
    m_bCheckAll = m_chkAll->isChecked();
}

void CXuanzeDlg::OnSelchangeField()
{
    m_cboCategory->clear();
    const QString field = m_cboField->currentText();
    Sql categories;
    const char *column = nullptr;
    if (isGoods() && field == QStringLiteral("类别")) {
        categories = Sql("select lei from hy_splei where userid=? order by leiid", { m_session.userid() });
        column = "lei";
    } else if (isMembers() && field == QStringLiteral("会员类别")) {
        categories = Sql("select ming from hy_hylei where userid=? order by lid", { m_session.userid() });
        column = "ming";
    } else if (!isGoods() && !isMembers()) {
        return;
    }
    m_edtSearch->setVisible(column == nullptr);
    m_cboCategory->setVisible(column != nullptr);
    if (!column)
        return;
    ui::guarded(this, [&] {
        for (db::Recordset rs = m_conn.GetRecordset(categories); !rs.atEnd(); rs.next())
            m_cboCategory->addItem(rs.text(QString::fromLatin1(column)));
        m_cboCategory->setCurrentIndex(m_cboCategory->count() > 0 ? 0 : -1);
    });
}

void CXuanzeDlg::OnQuery()
{
    UpdateData();
    Sql sql;
    if (isGoods())
        sql = SearchGoods();
    else if (isMembers())
        sql = SearchMembers();
    else if (isContacts())
        sql = SearchContacts();
    else if (m_strMode == Templates)
        sql = SearchTemplates();
    else if (m_strMode == Stores)
        sql = SearchStores();
    // A field the mode does not know runs the current statement again.
    if (!sql.isEmpty())
        m_strSql = sql;
    RefreshGrid();
}

void CXuanzeDlg::RefreshGrid()
{
    m_grid->setUpdatesEnabled(false);
    m_grid->clear();
    m_nCount = 0;
    try {
        if (!m_strSql.isEmpty()) {
            const db::Recordset rs = m_conn.GetRecordset(m_strSql);
            if (isGoods())
                FillGoods(rs);
            else if (isMembers())
                FillMembers(rs);
            else if (isContacts())
                FillContacts(rs);
            else if (m_strMode == Templates)
                FillTemplates(rs);
            else if (m_strMode == Stores)
                FillStores(rs);
        }
    } catch (const db::DbError &e) {
        m_grid->clear();
        m_nCount = 0;
        m_grid->setUpdatesEnabled(true);
        ui::showDbError(e);
        return;
    }
    m_grid->setUpdatesEnabled(true);
}

void CXuanzeDlg::fillGrid(const db::Recordset &rs, const QStringList &headers,
                          const QList<int> &twips, const QList<Grid::CellSource> &sources,
                          const QList<int> &centred)
{
    QList<int> widths;
    for (int t : twips)
        widths.append(Grid::fromTwips(t));
    m_grid->setColumns(headers, widths);
    m_grid->setColumnAlignment(0, Qt::AlignCenter);
    for (int col : centred)
        m_grid->setColumnAlignment(col, Qt::AlignCenter);
    m_grid->setIdColumn(IdColumn);
    m_grid->setCheckColumn(hasTickColumn() ? TickColumn : -1);
    m_nCount = rs.size();
    m_grid->fill(rs, sources);
}

void CXuanzeDlg::FillGoods(const db::Recordset &rs)
{
    const bool ticks = isTickMode();
    fillGrid(rs,
             { QStringLiteral("序号"), QString(), QStringLiteral("选中"),
               QStringLiteral("商品服务名称"), QStringLiteral("商品服务编号"),
               QStringLiteral("计量单位"), QStringLiteral("单价") },
             { 800, 0, ticks ? 500 : 0, 1200, 1200, 800, 800 },
             { Grid::rowNumber(),
               Grid::idField(QStringLiteral("spid")),
               {},
               Grid::field(QStringLiteral("ming")),
               Grid::field(QStringLiteral("bianma")),
               Grid::field(QStringLiteral("danwei")),
               Grid::decimalField(QStringLiteral("jia")) },
             { 2, 6 });
}

void CXuanzeDlg::FillMembers(const db::Recordset &rs)
{
    fillGrid(rs,
             { QStringLiteral("序号"), QString(), QStringLiteral("选中"),
               QStringLiteral("会员卡号"), QStringLiteral("持卡人"), QStringLiteral("类别"),
               QStringLiteral("电话"), QStringLiteral("地址") },
             { 800, 0, m_strSubMode.isEmpty() ? 500 : 0, 1200, 1200, 1200, 1200, 1400 },
             { Grid::rowNumber(),
               Grid::idField(QStringLiteral("hyid")),
               {},
               Grid::field(QStringLiteral("bianhao")),
               Grid::field(QStringLiteral("ming")),
               Grid::field(QStringLiteral("lei")),
               Grid::field(QStringLiteral("dianhua")),
               Grid::field(QStringLiteral("dizhi")) },
             { 5 });
}

void CXuanzeDlg::FillContacts(const db::Recordset &rs)
{
    fillGrid(rs,
             { QStringLiteral("序号"), QString(), QStringLiteral("选中"), QStringLiteral("姓名"),
               QStringLiteral("号码") },
             { 800, 0, 500, 1000, 1200 },
             { Grid::rowNumber(),
               Grid::idField(QStringLiteral("hmid")),
               {},
               Grid::field(QStringLiteral("ming")),
               Grid::field(QStringLiteral("hao")) },
             { 2, 3, 4 });
}

void CXuanzeDlg::FillTemplates(const db::Recordset &rs)
{
    fillGrid(
        rs, { QStringLiteral("序号"), QString(), QStringLiteral("模板名"), QStringLiteral("内容") },
        { 800, 0, 1200, 4000 },
        { Grid::rowNumber(), Grid::idField(QStringLiteral("mbid")),
          Grid::field(QStringLiteral("ming")), Grid::field(QStringLiteral("neirong")) },
        { 2 });
}

void CXuanzeDlg::FillStores(const db::Recordset &rs)
{
    fillGrid(rs,
             { QStringLiteral("序号"), QString(), QStringLiteral("店名"), QStringLiteral("电话"),
               QStringLiteral("地址") },
             { 800, 0, 1800, 1200, 2000 },
             { Grid::rowNumber(), Grid::idField(QStringLiteral("did")),
               Grid::field(QStringLiteral("ming")), Grid::field(QStringLiteral("dianhua")),
               Grid::field(QStringLiteral("dizhi")) },
             {});
}

void CXuanzeDlg::OnClickGrid(int, int)
{
    // The grid has ticked or cleared the row already in the modes with a tick column.
    m_bRowClicked = true;
}

void CXuanzeDlg::OnCheckAll()
{
    UpdateData();
    if (hasTickColumn())
        m_grid->setAllChecked(m_bCheckAll);
}

void CXuanzeDlg::OnDblClickGrid(int row, int)
{
    const QString id = m_grid->text(row, IdColumn);
    if (row < 0 || id.isEmpty())
        return;
    m_strId = id;
    if (QStringList *ids = idArray()) {
        *ids = QStringList { id };
        m_nChosen = 1;
    }
    accept();
}

void CXuanzeDlg::OnOK()
{
    // Nothing to choose from: the choice stays open, in every mode.
    if (m_grid->rowCount() == 0)
        return;
    m_nChosen = 0;
    QStringList *ids = idArray();
    if (ids)
        ids->clear();
    if (!isTickMode()) {
        // Without a row picked since the last refill the first row is the choice.
        const int row = m_bRowClicked && m_grid->currentRow() >= 0 ? m_grid->currentRow() : 0;
        m_strId = m_grid->text(row, IdColumn);
        // The callers of the one-row goods modes read the id list, as after a double-click.
        if (ids && !m_strId.isEmpty()) {
            ids->append(m_strId);
            m_nChosen = 1;
        }
        accept();
        return;
    }
    for (int row : m_grid->checkedRows()) {
        m_strId = m_grid->text(row, IdColumn);
        ids->append(m_strId);
        ++m_nChosen;
    }
    if (m_nChosen > 0)
        accept();
}

void CXuanzeDlg::OnAdd()
{
    const AddHandler handler = addHandlers().value(m_strMode);
    if (!handler || !handler(this))
        return;
    m_strSql = addedStatement();
    RefreshGrid();
}
