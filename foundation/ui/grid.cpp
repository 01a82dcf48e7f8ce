#include "grid.h"
#include "guard.h"

#include "foundation/db/adoconn.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QStyleOptionHeader>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace tavelro::ui {

namespace {
// The rows from the top measured for the columns' widths, besides those in view.
constexpr int SampleRows = 200;
// The most records a fetch of everything asks a cursor for at once.
constexpr int CursorChunkRows = 20 * Grid::PageRows;
// The most records a scroll's read brings ahead of the view.
constexpr qsizetype ReadAheadRows = 4 * Grid::PageRows;
} // namespace

// The memory of a grid's cells, handed out in pieces that stay until the grid is emptied. It comes
// in chunks that double up to a few megabytes; the large ones are aligned for the kernel's huge
// pages and asked to get them, since a million rows otherwise touch some sixty thousand fresh
// pages one by one, and on a virtual machine each first touch of a page costs as much as reading
// several rows.
class Room
{
public:
    void *take(std::size_t bytes)
    {
        bytes = (bytes + Align - 1) & ~(Align - 1);
        if (bytes > m_left) {
            const std::size_t size
                = std::max(bytes, std::clamp(m_given, FirstChunk, LargestChunk));
            m_chunks.push_back(allocate(size));
            m_next = static_cast<char *>(m_chunks.back().get());
            m_left = size;
            m_given += size;
        }
        void *piece = m_next;
        m_next += bytes;
        m_left -= bytes;
        return piece;
    }

    void clear()
    {
        m_chunks.clear();
        m_next = nullptr;
        m_left = 0;
        m_given = 0;
    }

private:
    static constexpr std::size_t Align = 64;
    static constexpr std::size_t FirstChunk = 256 * 1024;
    static constexpr std::size_t HugePage = 2 * 1024 * 1024;
    static constexpr std::size_t LargestChunk = 4 * HugePage;
    struct Free
    {
        void operator()(void *p) const { std::free(p); }
    };
    using Chunk = std::unique_ptr<void, Free>;

    static Chunk allocate(std::size_t size)
    {
        void *p = nullptr;
        if (size >= HugePage) {
            size = (size + HugePage - 1) & ~(HugePage - 1);
            p = std::aligned_alloc(HugePage, size);
#ifdef MADV_HUGEPAGE
            if (p)
                madvise(p, size, MADV_HUGEPAGE);
#endif
        } else {
            p = std::malloc(size);
        }
        if (!p)
            throw std::bad_alloc();
        return Chunk(p);
    }

    std::vector<Chunk> m_chunks;
    char *m_next = nullptr;
    std::size_t m_left = 0;
    std::size_t m_given = 0; // the size of the chunks so far
};

// The cells' values in little room, so a list of a million rows fits: a tag and eight bytes a
// cell, in blocks of rows that are added as the rows come and never moved; the texts of more than
// four characters go into blocks of characters of their own, and the rare value of another kind
// into a table by cell. Every value comes back as the type it went in as.
class CellStore
{
public:
    void reset(qsizetype width)
    {
        m_width = width;
        m_rows = 0;
        m_blocks.clear();
        m_spare.clear();
        m_texts.clear();
        m_textUsed = TextBlock;
        m_others.clear();
        m_room.clear();
    }

    qsizetype rows() const { return m_rows; }

    // Grows with empty cells or cuts rows off the end.
    void resize(qsizetype rows)
    {
        if (rows < m_rows) {
            for (qsizetype row = rows; row < m_rows; ++row) {
                for (qsizetype col = 0; col < m_width; ++col)
                    put(row, col, Null, 0);
            }
            // The blocks cut off keep their room for rows that come again.
            const std::size_t kept = std::size_t((rows + BlockRows - 1) / BlockRows);
            m_spare.insert(m_spare.end(), m_blocks.begin() + std::ptrdiff_t(kept), m_blocks.end());
            m_blocks.resize(kept);
        }
        while (qsizetype(m_blocks.size()) * BlockRows < rows)
            m_blocks.push_back(newBlock());
        m_rows = rows;
    }

    QVariant get(qsizetype row, qsizetype col) const
    {
        const Block &block = m_blocks[std::size_t(row / BlockRows)];
        const qsizetype at = (row % BlockRows) * m_width + col;
        const quint8 tag = block.tags[at];
        const quint64 bits = tag == Null ? 0 : block.bits[at];
        switch (tag) {
        case Null:
            return {};
        case Int:
            return QVariant(int(qint64(bits)));
        case LongLong:
            return QVariant(qint64(bits));
        case Money:
            return QVariant::fromValue(Decimal::fromRaw(qint64(bits)));
        case Date:
            return QVariant(QDate::fromJulianDay(qint64(bits)));
        case DateTime:
            return QVariant(QDateTime(QDate::fromJulianDay(qint64(bits) >> 27),
                                      QTime::fromMSecsSinceStartOfDay(int(bits & MsMask))));
        case NullText:
            return QVariant(QString());
        case Text:
            return QVariant(text(bits));
        case Other:
            return m_others.value(row * m_width + col);
        default: { // a short text in the bits themselves
            const int length = tag - ShortText;
            QString text(length, Qt::Uninitialized);
            for (int i = 0; i < length; ++i)
                text[i] = QChar(char16_t(bits >> (16 * i)));
            return QVariant(text);
        }
        }
    }

    void set(qsizetype row, qsizetype col, const QVariant &value)
    {
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            put(row, col, Null, 0);
            return;
        case QMetaType::Int:
            set(row, col, value.toInt());
            return;
        case QMetaType::LongLong:
            set(row, col, value.toLongLong());
            return;
        case QMetaType::QDate:
            set(row, col, value.toDate());
            return;
        case QMetaType::QString:
            set(row, col, value.toString());
            return;
        case QMetaType::QDateTime: {
            const QDateTime when = value.toDateTime();
            // Local moments of a valid day, as the database gives them; any other goes apart.
            if (when.isValid() && when.timeSpec() == Qt::LocalTime) {
                put(row, col, DateTime,
                    (quint64(when.date().toJulianDay()) << 27)
                        | quint64(when.time().msecsSinceStartOfDay()));
                return;
            }
            break;
        }
        default:
            if (value.typeId() == qMetaTypeId<Decimal>()) {
                set(row, col, value.value<Decimal>());
                return;
            }
        }
        put(row, col, Other, 0);
        m_others.insert(row * m_width + col, value);
    }

    // The values a load's sources give, without going through a QVariant.
    void set(qsizetype row, qsizetype col, int n) { put(row, col, Int, quint64(qint64(n))); }
    void set(qsizetype row, qsizetype col, qint64 n) { put(row, col, LongLong, quint64(n)); }
    void set(qsizetype row, qsizetype col, Decimal d) { put(row, col, Money, quint64(d.raw())); }
    void set(qsizetype row, qsizetype col, QDate date)
    {
        put(row, col, Date, quint64(date.toJulianDay()));
    }
    void set(qsizetype row, qsizetype col, const QDateTime &when) { set(row, col, QVariant(when)); }
    void set(qsizetype row, qsizetype col, const QString &text)
    {
        if (text.isNull()) {
            put(row, col, NullText, 0);
        } else if (text.size() <= ShortChars) {
            quint64 bits = 0;
            for (qsizetype i = 0; i < text.size(); ++i)
                bits |= quint64(text[i].unicode()) << (16 * i);
            put(row, col, quint8(ShortText + text.size()), bits);
        } else {
            put(row, col, Text, addText(text));
        }
    }

private:
    enum Tag : quint8 {
        Null,
        Int,
        LongLong,
        Money,
        Date,
        DateTime,
        NullText,
        Text,
        Other,
        ShortText
    };
    static constexpr qsizetype BlockRows = 1024;
    static constexpr qsizetype TextBlock = 32 * 1024; // characters
    static constexpr int ShortChars = 4;
    static constexpr quint64 MsMask = (quint64(1) << 27) - 1;

    // A block's cells in the store's room: the tags, all Null at first, then the bits, which
    // only a cell's tag makes count.
    struct Block
    {
        quint64 *bits;
        quint8 *tags;
    };

    Block newBlock()
    {
        Block block;
        if (!m_spare.empty()) {
            block = m_spare.back();
            m_spare.pop_back();
        } else {
            const std::size_t cells = std::size_t(BlockRows * m_width);
            block.bits = static_cast<quint64 *>(m_room.take(cells * (sizeof(quint64) + 1)));
            block.tags = reinterpret_cast<quint8 *>(block.bits + cells);
        }
        std::fill_n(block.tags, BlockRows * m_width, quint8(Null));
        return block;
    }

    void put(qsizetype row, qsizetype col, quint8 tag, quint64 bits)
    {
        Block &block = m_blocks[std::size_t(row / BlockRows)];
        const std::size_t at = std::size_t((row % BlockRows) * m_width + col);
        if (block.tags[at] == Other)
            m_others.remove(row * m_width + col);
        block.tags[at] = tag;
        block.bits[at] = bits;
    }

    // A text's length, then its characters; the block and the place of the length in it.
    quint64 addText(const QString &text)
    {
        const qsizetype need = 2 + text.size();
        if (m_textUsed + need > TextBlock || m_texts.empty()) {
            m_texts.push_back(static_cast<char16_t *>(
                m_room.take(std::size_t(std::max(need, TextBlock)) * sizeof(char16_t))));
            m_textUsed = 0;
        }
        char16_t *block = m_texts.back();
        const qsizetype at = m_textUsed;
        block[at] = char16_t(text.size() & 0xffff);
        block[at + 1] = char16_t(quint32(text.size()) >> 16);
        std::copy(text.utf16(), text.utf16() + text.size(), block + at + 2);
        m_textUsed += need;
        return (quint64(m_texts.size() - 1) << 32) | quint64(at);
    }

    QString text(quint64 ref) const
    {
        const char16_t *block = m_texts[std::size_t(ref >> 32)];
        const std::size_t at = std::size_t(ref & 0xffffffffu);
        const qsizetype length = qsizetype(block[at]) | (qsizetype(block[at + 1]) << 16);
        return QString(reinterpret_cast<const QChar *>(block + at + 2), length);
    }

    qsizetype m_width = 0;
    qsizetype m_rows = 0;
    Room m_room; // of the blocks and the texts
    std::vector<Block> m_blocks;
    std::vector<Block> m_spare; // cut off the end, for the next rows
    std::vector<char16_t *> m_texts;
    qsizetype m_textUsed = TextBlock;
    QHash<qsizetype, QVariant> m_others;
};

// The values in a CellStore; colours are rare, so they are kept apart by cell. A load keeps the
// records not yet read with the sources that turn them into rows.
class GridModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : rows + (hasFooter ? 1 : 0);
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(headers.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return cell(index.row(), index.column());
        case Grid::ValueRole:
            return value(index.row(), index.column());
        case Grid::IdRole:
            return idColumn < 0 ? QVariant() : value(index.row(), idColumn);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignment(index.column()));
        case Qt::BackgroundRole:
            return index.row() == rows && hasFooter && footerBackground.isValid()
                ? QVariant(footerBackground)
                : QVariant();
        case Qt::ForegroundRole: {
            const auto it = colors.constFind(key(index.row(), index.column()));
            return it == colors.cend() ? QVariant() : QVariant(*it);
        }
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= headers.size())
            return {};
        if (role == Qt::DisplayRole)
            return headers.at(section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && editable.value(index.column()))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole)
            return false;
        const QString text = value.toString();
        if (text == cell(index.row(), index.column()))
            return false;
        put(index.row(), index.column(), text);
        emit dataChanged(index, index);
        if (grid)
            emit grid->cellEdited(index.row(), index.column(), text);
        return true;
    }

    bool canFetchMore(const QModelIndex &parent) const override
    {
        return !parent.isValid() && loading && !fetching && (!pending.atEnd() || !cursor.atEnd());
    }

    void fetchMore(const QModelIndex &parent) override
    {
        if (canFetchMore(parent))
            fetch(Grid::PageRows);
    }

    // Turns up to `count` of the loaded records into rows.
    void fetch(qsizetype count)
    {
        // A view may ask for more while it hears of the rows coming in; the records read for
        // this page are not rows yet, so a second page then would land before them.
        if (fetching)
            return;
        const QScopedValueRollback guard(fetching, true);
        const qsizetype width = headers.size();
        // The records of each recordset this fetch read from, for the hook.
        QList<std::pair<db::Recordset, qsizetype>> runs;
        qsizetype read = 0;
        const qsizetype given = qMin(width, sources.size());
        std::vector<int> columns(std::size_t(given), -1);
        while (read < count && nextRecords(count - read)) {
            const qsizetype n = qMin(qsizetype(pending.remaining()), count - read);
            runs.append({ pending, n });
            // The columns are found once for the records of one read.
            for (qsizetype col = 0; col < given; ++col)
                columns[std::size_t(col)] = sources[col].column(pending);
            // The new rows' values go in behind the rows the model has, unseen until counted.
            const qsizetype first = cells.rows();
            cells.resize(first + n);
            for (qsizetype row = first; row < first + n; ++row, pending.next()) {
                for (qsizetype col = 0; col < given; ++col) {
                    sources[col].read(pending, columns[std::size_t(col)],
                                      [&](const auto &value) { cells.set(row, col, value); });
                }
            }
            read += n;
        }
        if (read == 0)
            return;
        const int first = rows;
        beginInsertRows({}, first, first + int(read) - 1);
        rows += int(read);
        endInsertRows();
        if (!hook)
            return;
        // The rows are in before the hook writes to them.
        int row = first;
        for (auto &[rs, n] : runs) {
            for (; n > 0; --n, ++row, rs.next())
                hook(row, rs);
        }
    }

    // Makes sure `pending` stands on a record, asking the cursor for up to `wanted` more when
    // the records in hand are used up; false when the load has none left.
    bool nextRecords(qsizetype wanted)
    {
        if (!pending.atEnd())
            return true;
        if (cursor.atEnd())
            return false;
        try {
            // Each read brings as many records as the grid holds already, up to a few pages: the
            // first pages stay small, a long scroll takes fewer statements, and the records in
            // hand still fit the processor's cache. The page the grid is done with lends its
            // memory to the next read.
            const qsizetype ahead = qMax(wanted, qMin(qsizetype(rows), ReadAheadRows));
            cursor.recycle(std::exchange(pending, {}));
            pending = cursor.fetch(int(qMin(ahead, qsizetype(CursorChunkRows))));
        } catch (const db::DbError &e) {
            // The view asks for rows from its paint and scroll events, where an error cannot
            // unwind: the list keeps what it has and the operator hears why it stops.
            cursor = {};
            pending = {};
            showDbError(e, grid);
            return false;
        }
        return !pending.atEnd();
    }

    void load(db::Recordset rs, db::Cursor rest, QList<Grid::CellSource> columns,
              Grid::RowHook rowHook)
    {
        reset({});
        pending = std::move(rs);
        cursor = std::move(rest);
        sources = std::move(columns);
        hook = std::move(rowHook);
        loading = true;
    }

    void stopLoading()
    {
        loading = false;
        pending = {};
        cursor = {};
        sources.clear();
        hook = {};
    }

    QVariant value(int row, int col) const
    {
        if (col < 0 || col >= headers.size())
            return {};
        if (row == rows && hasFooter)
            return footer.value(col);
        if (row < 0 || row >= rows)
            return {};
        return cells.get(row, col);
    }

    QString cell(int row, int col) const { return Grid::displayText(value(row, col)); }

    void put(int row, int col, const QVariant &value)
    {
        if (row == rows && hasFooter)
            footer[col] = value;
        else
            cells.set(row, col, value);
    }

    void setFooter(const QStringList &texts, const QColor &background)
    {
        footer = QVariantList(headers.size());
        // An empty text leaves its cell without a value, so the footer has no id.
        for (qsizetype col = 0; col < qMin(headers.size(), texts.size()); ++col) {
            if (!texts[col].isEmpty())
                footer[col] = texts[col];
        }
        footerBackground = background;
        if (hasFooter) {
            emit dataChanged(index(rows, 0), index(rows, int(headers.size()) - 1));
            return;
        }
        beginInsertRows({}, rows, rows);
        hasFooter = true;
        endInsertRows();
    }

    void dropFooter()
    {
        if (!hasFooter)
            return;
        beginRemoveRows({}, rows, rows);
        hasFooter = false;
        footer.clear();
        endRemoveRows();
    }

    Qt::Alignment alignment(int col) const
    {
        return alignments.value(col, Qt::AlignLeft | Qt::AlignVCenter);
    }

    static qint64 key(int row, int col) { return (qint64(row) << 32) | quint32(col); }

    // Every row anew from texts; texts past the last column are dropped.
    void reset(const QList<QStringList> &texts)
    {
        beginResetModel();
        stopLoading();
        const qsizetype width = headers.size();
        cells.reset(width);
        cells.resize(texts.size());
        for (qsizetype row = 0; row < texts.size(); ++row) {
            const QStringList &line = texts[row];
            for (qsizetype col = 0; col < qMin(width, line.size()); ++col)
                cells.set(row, col, line[col]);
        }
        rows = int(texts.size());
        colors.clear();
        hasFooter = false;
        footer.clear();
        endResetModel();
    }

    void setHeaders(const QStringList &newHeaders)
    {
        beginResetModel();
        stopLoading();
        headers = newHeaders;
        rows = 0;
        cells.reset(headers.size());
        colors.clear();
        hasFooter = false;
        footer.clear();
        endResetModel();
    }

    void resize(int count)
    {
        // Rows set by hand end a load: what it still holds would land after them.
        stopLoading();
        dropFooter();
        const int now = rowCount();
        if (count > now) {
            beginInsertRows({}, now, count - 1);
            cells.resize(count);
            rows = count;
            endInsertRows();
        } else if (count < now) {
            beginRemoveRows({}, count, now - 1);
            cells.resize(count);
            rows = count;
            colors.removeIf([count](const auto &it) { return (it.key() >> 32) >= count; });
            endRemoveRows();
        }
    }

    Grid *grid = nullptr;
    QStringList headers;
    int rows = 0;
    CellStore cells; // rows × headers.size(), and during a fetch the rows not counted yet
    QHash<qint64, QColor> colors;
    // The row after all others, which the rows a load brings in go before.
    bool hasFooter = false;
    QVariantList footer;
    QColor footerBackground;
    QHash<int, Qt::Alignment> alignments;
    QHash<int, bool> editable;
    int idColumn = -1;

    bool loading = false;
    bool fetching = false;
    db::Recordset pending; // on the next record to read
    db::Cursor cursor; // the records after those of pending
    QList<Grid::CellSource> sources;
    Grid::RowHook hook;
};

Grid::Grid(QWidget *parent)
    : QTableView(parent)
    , m_model(new GridModel(this))
{
    m_model->grid = this;
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    // The windows number their rows themselves in a column of their own.
    verticalHeader()->hide();
    // Fixed heights let the view place any of 100,000 rows without measuring them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // Sideways by pixels, the scroll bar's range is the width of the columns beyond the view and
    // its value where the view stands, so a grid widened, or whose columns narrow as it is
    // refilled, takes both back to its last column. By columns, a bar left at its end kept the
    // view's old place: empty grid past the last column, and a totals row beside its columns.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);

    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        if (m_checkColumn >= 0)
            setChecked(index.row(), !isChecked(index.row()));
        emit cellClicked(index.row(), index.column());
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit cellDoubleClicked(index.row(), index.column());
    });
}

Grid::~Grid() = default;

void Grid::setColumns(const QStringList &headers, const QList<int> &widths)
{
    m_model->setHeaders(headers);
    m_setWidths.clear();
    for (int col = 0; col < headers.size(); ++col) {
        const int width = qMax(0, widths.value(col, 0));
        m_setWidths.append(width);
        setColumnHidden(col, width == 0);
        if (width > 0)
            setColumnWidth(col, width);
    }
    fitColumns();
}

int Grid::contentWidth(int col, int firstRow, int lastRow) const
{
    const QFontMetrics fm(font());
    // The delegate's padding on each side of a cell's text, and the grid line.
    const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1)
        + fm.averageCharWidth() + (showGrid() ? 1 : 0);
    // Laying out every text of the sample costs more than the fill itself when the texts are
    // Chinese; adding up the widths of their characters, each measured once, finds the widest
    // text, and only that one is laid out.
    int estimate = 0;
    QString widest;
    for (int row = qMax(0, firstRow); row <= lastRow && row < m_model->rows; ++row) {
        const QString text = m_model->cell(row, col);
        int width = 0;
        for (const QChar ch : text) {
            auto it = m_charWidths.constFind(ch.unicode());
            if (it == m_charWidths.cend())
                it = m_charWidths.insert(ch.unicode(), fm.horizontalAdvance(ch));
            width += *it;
        }
        if (width > estimate) {
            estimate = width;
            widest = text;
        }
    }
    if (widest.isEmpty())
        return 0;
    return qMax(estimate, fm.horizontalAdvance(widest)) + padding;
}

void Grid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_charWidths.clear();
        fitColumnsLater();
    }
}

int Grid::headerWidth(int col) const
{
    QHeaderView *header = horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = col;
    option.text = m_model->headers.value(col);
    option.fontMetrics = header->fontMetrics();
    return header->style()
        ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header)
        .width();
}

void Grid::fitColumns()
{
    m_fitPending = false;
    QHeaderView *header = horizontalHeader();
    const int columns = m_model->columnCount();
    // The rows the operator sees besides the first ones.
    const int top = qMax(0, rowAt(0));
    const int bottom = rowAt(viewport()->height() - 1);
    const int lastInView = bottom >= 0
        ? bottom
        : top + viewport()->height() / qMax(1, verticalHeader()->defaultSectionSize());

    QList<int> widths(columns, 0);
    int total = 0;
    for (int col = 0; col < columns; ++col) {
        if (isColumnHidden(col))
            continue;
        int width = qMax(m_setWidths.value(col), headerWidth(col));
        width = qMax(width, contentWidth(col, 0, SampleRows - 1));
        if (lastInView >= SampleRows)
            width = qMax(width, contentWidth(col, qMax(top, SampleRows), lastInView));
        widths[col] = width;
        total += width;
    }
    if (total == 0)
        return;
    // What is left of the width goes to every column by its share, the last one taking the
    // rounding, so the columns end at the grid's right edge.
    const int room = viewport()->width();
    if (total < room) {
        int given = 0;
        int last = -1;
        for (int col = 0; col < columns; ++col) {
            if (widths[col] == 0)
                continue;
            const int extra = int(qint64(room - total) * widths[col] / total);
            widths[col] += extra;
            given += extra;
            last = col;
        }
        widths[last] += room - total - given;
    }
    for (int col = 0; col < columns; ++col) {
        if (widths[col] > 0 && header->sectionSize(col) != widths[col])
            header->resizeSection(col, widths[col]);
    }
}

void Grid::fitColumnsLater()
{
    if (m_fitPending)
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_fitPending)
            fitColumns();
    });
}

// A scroll area hears of its viewport's resizes here, so a scroll bar that comes or goes counts.
void Grid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        fitColumns();
}

int Grid::columnCount() const
{
    return m_model->columnCount();
}

int Grid::rowCount() const
{
    return m_model->rowCount();
}

void Grid::setRowCount(int rows)
{
    m_model->resize(qMax(0, rows));
    fitColumnsLater();
}

void Grid::clear()
{
    m_model->reset({});
    // The view keeps its place through a reset while its paint is held (a fill shown at once at
    // its end), and a new list would open as far down as the last stood.
    scrollToTop();
    fitColumnsLater();
}

QString Grid::text(int row, int col) const
{
    return m_model->cell(row, col);
}

QVariant Grid::value(int row, int col) const
{
    return m_model->value(row, col);
}

QVariant Grid::id(int row) const
{
    return m_model->idColumn < 0 ? QVariant() : m_model->value(row, m_model->idColumn);
}

void Grid::setIdColumn(int col)
{
    m_model->idColumn = col;
}

void Grid::setText(int row, int col, const QString &text)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    m_model->put(row, col, text);
    const QModelIndex index = m_model->index(row, col);
    emit m_model->dataChanged(index, index, { Qt::DisplayRole });
    fitColumnsLater();
}

void Grid::setTextColor(int row, int col, const QColor &color)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    m_model->colors.insert(GridModel::key(row, col), color);
    const QModelIndex index = m_model->index(row, col);
    emit m_model->dataChanged(index, index, { Qt::ForegroundRole });
}

void Grid::setColumnAlignment(int col, Qt::Alignment alignment)
{
    m_model->alignments.insert(col, alignment);
    viewport()->update();
}

void Grid::setColumnEditable(int col, bool editable)
{
    m_model->editable.insert(col, editable);
}

int Grid::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void Grid::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount()) {
        setCurrentIndex({});
        return;
    }
    const int col = qMax(0, currentIndex().column());
    setCurrentIndex(m_model->index(row, col));
}

void Grid::setFooter(const QStringList &texts, const QColor &background)
{
    m_model->setFooter(texts, background);
}

int Grid::footerRow() const
{
    return m_model->hasFooter ? m_model->rows : -1;
}

void Grid::setRows(QList<QStringList> rows)
{
    m_model->reset(rows);
    fitColumns();
}

int Grid::CellSource::column(const db::Recordset &rs) const
{
    switch (m_kind) {
    case Kind::None:
    case Kind::Function:
    case Kind::RowNumber:
        return -1;
    default:
        return rs.column(m_column);
    }
}

QVariant Grid::CellSource::operator()(const db::Recordset &rs) const
{
    QVariant result;
    read(rs, column(rs), [&](const auto &value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Decimal>)
            result = QVariant::fromValue(value);
        else
            result = QVariant(value);
    });
    return result;
}

Grid::CellSource Grid::field(const QString &column)
{
    return { CellSource::Kind::Text, column };
}

Grid::CellSource Grid::idField(const QString &column)
{
    return { CellSource::Kind::Id, column };
}

Grid::CellSource Grid::decimalField(const QString &column)
{
    return { CellSource::Kind::Decimal, column };
}

Grid::CellSource Grid::dateField(const QString &column)
{
    return { CellSource::Kind::Date, column };
}

Grid::CellSource Grid::dateTimeField(const QString &column)
{
    return { CellSource::Kind::DateTime, column };
}

Grid::CellSource Grid::rowNumber()
{
    return { CellSource::Kind::RowNumber, QString() };
}

QString Grid::displayText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::UnknownType:
        return {};
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        if (value.typeId() == qMetaTypeId<Decimal>())
            return value.value<Decimal>().toPlainText();
        return value.toString();
    }
}

void Grid::fill(db::Recordset rs, const QList<CellSource> &columns)
{
    m_model->load(std::move(rs), {}, columns, {});
    fetchAll();
    fitColumns();
}

void Grid::load(db::Recordset rs, const QList<CellSource> &columns, RowHook hook)
{
    m_model->load(std::move(rs), {}, columns, std::move(hook));
    m_model->fetch(PageRows);
    fitColumns();
}

void Grid::load(db::Cursor cursor, const QList<CellSource> &columns, RowHook hook)
{
    m_model->load({}, std::move(cursor), columns, std::move(hook));
    m_model->fetch(PageRows);
    fitColumns();
}

void Grid::load(db::Connection &conn, const db::Sql &select, const QString &key,
                const QList<CellSource> &columns, RowHook hook)
{
    load(conn.openCursor(select, key), columns, std::move(hook));
}

bool Grid::canFetchMore() const
{
    return m_model->canFetchMore({});
}

void Grid::fetchAll()
{
    if (canFetchMore())
        m_model->fetch(std::numeric_limits<qsizetype>::max());
}

void Grid::setCheckColumn(int col)
{
    m_checkColumn = col;
}

bool Grid::isChecked(int row) const
{
    return m_checkColumn >= 0 && text(row, m_checkColumn) == Tick;
}

void Grid::setChecked(int row, bool checked)
{
    if (m_checkColumn >= 0)
        setText(row, m_checkColumn, checked ? Tick : QString());
}

void Grid::setAllChecked(bool checked)
{
    if (m_checkColumn < 0 || m_checkColumn >= columnCount())
        return;
    // All means every record, not only those the operator has scrolled to.
    fetchAll();
    if (rowCount() == 0)
        return;
    const QVariant tick = checked ? Tick : QString();
    for (int row = 0; row < rowCount(); ++row)
        m_model->put(row, m_checkColumn, tick);
    emit m_model->dataChanged(m_model->index(0, m_checkColumn),
                              m_model->index(rowCount() - 1, m_checkColumn), { Qt::DisplayRole });
}

QList<int> Grid::checkedRows() const
{
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row)
        if (isChecked(row))
            rows.append(row);
    return rows;
}

} // namespace tavelro::ui
