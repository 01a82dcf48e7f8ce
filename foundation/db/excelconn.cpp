#include "excelconn.h"
#include "xlsrecords.h"
#include "xmlbound.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <freexl.h>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace tavelro::db {

// One sheet's rows as the workbook gives them, blank ones and the header included.
class ExcelRows::Source
{
public:
    virtual ~Source() = default;
    // The next row; false after the last. Throws DbError when the sheet is damaged.
    virtual bool read(ExcelRow &row) = 0;
};

namespace {

    // The widest sheet Excel makes; a reference beyond it is damage, not a column to make room for.
    constexpr int MaxColumns = 16384;

    bool isEmpty(const ExcelCell &cell)
    {
        return cell.kind == ExcelCell::Kind::Empty
            || (cell.kind == ExcelCell::Kind::Text && cell.text.trimmed().isEmpty());
    }

    // A cell with a value goes into its row, in column order (a later one of the same column
    // takes its place); an empty one is dropped, so a sheet formatted far beyond its values costs
    // nothing.
    void putCell(ExcelRow &row, int column, ExcelCell cell)
    {
        if (isEmpty(cell))
            return;
        auto &cells = row.cells;
        if (cells.isEmpty() || cells.constLast().first < column) {
            cells.emplace_back(column, std::move(cell));
            return;
        }
        const auto at = std::lower_bound(cells.begin(), cells.end(), column,
                                         [](const auto &held, int c) { return held.first < c; });
        if (at->first == column)
            at->second = std::move(cell);
        else
            cells.insert(at, { column, std::move(cell) });
    }

    // A cell of the text `text`, of which the rows hold `longest` characters at most.
    ExcelCell textCell(QString text, qsizetype longest)
    {
        using Kind = ExcelCell::Kind;
        if (text.size() > kCellChars)
            return { Kind::TooLong, {}, 0 };
        if (text.trimmed().isEmpty())
            return {};
        if (text.size() > longest)
            return { Kind::Long, {}, 0 };
        return { Kind::Text, std::move(text), 0 };
    }

    // The cell as the rows hold it: a text by textCell().
    ExcelCell heldCell(ExcelCell cell, qsizetype longest)
    {
        return cell.kind == ExcelCell::Kind::Text ? textCell(std::move(cell.text), longest) : cell;
    }

    // What a number format makes of a number.
    enum class NumberKind { Number, Date, Time, DateTime };

    NumberKind builtinKind(int id)
    {
        if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36)
            || (id >= 50 && id <= 58))
            return NumberKind::Date;
        if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47))
            return NumberKind::Time;
        if (id == 22)
            return NumberKind::DateTime;
        return NumberKind::Number;
    }

    // A format of the workbook's own: its letters outside quotes, brackets and escapes tell.
    NumberKind customKind(const QString &code)
    {
        // Only the first section (positive numbers) decides.
        QString letters;
        bool quoted = false;
        bool bracket = false;
        for (qsizetype i = 0; i < code.size(); ++i) {
            const QChar c = code.at(i);
            if (quoted) {
                quoted = c != u'"';
            } else if (bracket) {
                bracket = c != u']';
            } else if (c == u'"') {
                quoted = true;
            } else if (c == u'[') {
                bracket = true;
            } else if (c == u'\\' || c == u'_' || c == u'*') {
                ++i;
            } else if (c == u';') {
                break;
            } else {
                letters += c.toLower();
            }
        }
        const bool date = letters.contains(u'y') || letters.contains(u'd')
            || (letters.contains(u'm') && !letters.contains(u'h') && !letters.contains(u's'));
        const bool time = letters.contains(u'h') || letters.contains(u's');
        if (date && time)
            return NumberKind::DateTime;
        if (date)
            return NumberKind::Date;
        return time ? NumberKind::Time : NumberKind::Number;
    }

    // A serial day number of the workbook as a date and a time of day.
    QString serialText(double serial, NumberKind kind, bool from1904)
    {
        double days = std::floor(serial);
        qint64 seconds = qRound64((serial - days) * 86400.0);
        if (seconds >= 86400) {
            days += 1;
            seconds -= 86400;
        }
        QDate date;
        if (from1904)
            date = QDate(1904, 1, 1).addDays(qint64(days));
        else if (days > 60)
            date = QDate(1899, 12, 30).addDays(qint64(days)); // past Excel's 29 February 1900
        else
            date = QDate(1899, 12, 31).addDays(qint64(days));
        const QTime time = QTime(0, 0).addSecs(int(seconds));
        switch (kind) {
        case NumberKind::Date:
            return date.toString(u"yyyy-MM-dd"_s);
        case NumberKind::Time:
            return time.toString(u"hh:mm:ss"_s);
        case NumberKind::DateTime:
            return date.toString(u"yyyy-MM-dd"_s) + u' ' + time.toString(u"hh:mm:ss"_s);
        case NumberKind::Number:
            break;
        }
        return CAdoConnExcel::numberText(serial);
    }

    // "AB12" → column 27 (from 0); -1 without letters.
    int referenceColumn(QStringView reference)
    {
        int column = 0;
        qsizetype i = 0;
        for (; i < reference.size() && reference.at(i).isLetter(); ++i) {
            column = column * 26 + (reference.at(i).toUpper().unicode() - 'A' + 1);
            if (column > MaxColumns)
                return MaxColumns;
        }
        return i == 0 ? -1 : column - 1;
    }

    // A target of a relationship, relative to the part's folder or absolute from the zip's root.
    QString resolveTarget(const QString &folder, const QString &target)
    {
        if (target.startsWith(u'/'))
            return target.mid(1);
        return QDir::cleanPath(folder + u'/' + target);
    }

    // The cell of a shared or inline string (<si>, <is>): its <t> elements, alone or in runs
    // (<r>). Whatever else stands between them, the file's line breaks and indentation or a
    // phonetic guide (<rPh>), is not part of what the cell shows. Of a text longer than
    // `longest`, nothing is kept: its length and whether it is blank tell what it is.
    ExcelCell itemCell(QXmlStreamReader &xml, qsizetype longest)
    {
        QString text;
        qsizetype length = 0;
        bool blank = true;
        const auto add = [&] {
            const QString piece = xml.readElementText();
            length += piece.size();
            blank = blank && std::all_of(piece.cbegin(), piece.cend(), [](QChar c) {
                        return c.isSpace();
                    });
            if (length <= longest)
                text += piece;
            else
                text.clear();
        };
        while (xml.readNextStartElement()) {
            if (xml.name() == u"t") {
                add();
            } else if (xml.name() == u"r") {
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"t")
                        add();
                    else
                        xml.skipCurrentElement();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
        using Kind = ExcelCell::Kind;
        if (length > kCellChars)
            return { Kind::TooLong, {}, 0 };
        if (blank)
            return {};
        if (length > longest)
            return { Kind::Long, {}, 0 };
        return { Kind::Text, text, 0 };
    }

    // ---- .xls through freexl -------------------------------------------------------------------

    class XlsHandle
    {
    public:
        XlsHandle() = default;
        Q_DISABLE_COPY_MOVE(XlsHandle)
        ~XlsHandle()
        {
            if (m_handle)
                freexl_close(m_handle);
        }
        const void *m_handle = nullptr;
    };

    // ---- .xlsx through libzip ------------------------------------------------------------------

    class ZipArchive
    {
    public:
        ZipArchive() = default;
        Q_DISABLE_COPY_MOVE(ZipArchive)
        ~ZipArchive()
        {
            if (m_zip)
                zip_discard(m_zip);
        }
        bool open(const QString &path)
        {
            int error = 0;
            m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
            return m_zip != nullptr;
        }
        zip_t *m_zip = nullptr;
    };

    // One part of the zip, unpacked as it is read: the XML reader pulls from it a piece at a time,
    // every token of it bounded on the way (XmlBound), so that what the workbook holds where
    // the reader does not look costs nothing held.
    class ZipPart : public QIODevice
    {
    public:
        ZipPart(zip_t *zip, const QString &name)
            : m_file(zip_fopen(zip, name.toUtf8().constData(), ZIP_FL_NOCASE))
        {
            if (m_file)
                QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        }
        ~ZipPart() override
        {
            if (m_file)
                zip_fclose(m_file);
        }
        // The part is missing, or its data turned out damaged while it was read.
        bool failed() const { return !m_file || m_failed; }
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char *data, qint64 size) override
        {
            // A piece of which nothing is passed on gives nothing to hand on: the next one is
            // read then, as an empty read would end the part.
            while (m_passedAt == m_passed.size()) {
                if (m_failed)
                    return -1;
                m_passed.clear();
                m_passedAt = 0;
                const zip_int64_t n = zip_fread(m_file, m_piece, sizeof m_piece);
                m_failed = n < 0 || (n == 0 && !m_bound.canEnd())
                    || (n > 0 && !m_bound.feed(QByteArrayView(m_piece, n), m_passed));
                if (n == 0 && !m_failed)
                    return 0;
            }
            const qint64 n = std::min<qint64>(size, m_passed.size() - m_passedAt);
            std::memcpy(data, m_passed.constData() + m_passedAt, std::size_t(n));
            m_passedAt += n;
            return n;
        }
        qint64 writeData(const char *, qint64) override { return -1; }

    private:
        zip_file_t *m_file;
        bool m_failed = false;
        XmlBound m_bound;
        char m_piece[64 * 1024];
        QByteArray m_passed; // what the bound passed on of the last piece
        qsizetype m_passedAt = 0; // of it handed to the reader
    };

} // namespace

// One readable workbook: its sheet names and a reader of one sheet's rows.
class CAdoConnExcel::Workbook : public std::enable_shared_from_this<CAdoConnExcel::Workbook>
{
public:
    virtual ~Workbook() = default;
    virtual QStringList sheetNames() const = 0;
    // Throws DbError when the sheet cannot be read.
    virtual std::unique_ptr<ExcelRows::Source> rows(int sheet, int columns,
                                                     qsizetype longest) const = 0;
};

namespace {

    class XlsWorkbook : public CAdoConnExcel::Workbook
    {
    public:
        explicit XlsWorkbook(QString path)
            : m_path(std::move(path))
        {
        }

        bool open()
        {
            const void **handle = &m_handle.m_handle;
            if (freexl_open(QFile::encodeName(m_path).constData(), handle) != FREEXL_OK)
                return false;
            unsigned int count = 0;
            if (freexl_get_info(m_handle.m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
                return false;
            unsigned int dateMode = FREEXL_BIFF_DATEMODE_1900;
            freexl_get_info(m_handle.m_handle, FREEXL_BIFF_DATEMODE, &dateMode);
            m_from1904 = dateMode == FREEXL_BIFF_DATEMODE_1904;
            for (unsigned short i = 0; i < count; ++i) {
                const char *name = nullptr;
                if (freexl_get_worksheet_name(m_handle.m_handle, i, &name) != FREEXL_OK)
                    return false;
                m_names.append(QString::fromUtf8(name));
            }
            return true;
        }

        QStringList sheetNames() const override { return m_names; }

        std::unique_ptr<ExcelRows::Source> rows(int sheet, int columns,
                                                qsizetype longest) const override;

        // The cell as freexl gives it, but for a number in a date or time format: freexl's
        // calendar knows no century that is not a leap year, nor Excel's 29 February 1900, and
        // makes a date of a number past the last day too. Such a cell reads from its own number
        // among `numbers`, as an .xlsx cell does.
        ExcelCell cell(const FreeXL_CellValue &value, const QHash<quint32, double> &numbers,
                       quint32 key) const
        {
            using Kind = ExcelCell::Kind;
            switch (value.type) {
            case FREEXL_CELL_INT:
                return { Kind::Number, QString::number(value.value.int_value),
                         double(value.value.int_value) };
            case FREEXL_CELL_DOUBLE:
                return { Kind::Number, CAdoConnExcel::numberText(value.value.double_value),
                         value.value.double_value };
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (const auto number = numbers.constFind(key); number != numbers.cend()) {
                    if (CAdoConnExcel::namesNoDay(*number, m_from1904))
                        return { Kind::Number, CAdoConnExcel::numberText(*number), *number };
                    const NumberKind kind = value.type == FREEXL_CELL_DATE ? NumberKind::Date
                        : value.type == FREEXL_CELL_TIME                   ? NumberKind::Time
                                                                           : NumberKind::DateTime;
                    return { Kind::Text, serialText(*number, kind, m_from1904), 0 };
                }
                [[fallthrough]];
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: {
                QString text = QString::fromUtf8(value.value.text_value);
                return { text.isEmpty() ? Kind::Empty : Kind::Text, text, 0 };
            }
            default:
                return {};
            }
        }

        QString m_path;
        XlsHandle m_handle;
        QStringList m_names;
        bool m_from1904 = false;
    };

    // freexl holds the sheet already (an .xls has at most 65,536 rows); the rows are made from it
    // one by one, with the cells freexl leaves out taken from the sheet's own records.
    class XlsRows : public ExcelRows::Source
    {
    public:
        XlsRows(std::shared_ptr<const XlsWorkbook> book, XlsCells extra, unsigned int rows,
                unsigned short columns, qsizetype longest)
            : m_book(std::move(book))
            , m_extra(std::move(extra))
            , m_rows(std::max<unsigned int>(rows, unsigned(m_extra.rows)))
            , m_freexlRows(rows)
            , m_columns(columns)
            , m_longest(longest)
        {
        }

        bool read(ExcelRow &row) override
        {
            if (m_next >= m_rows)
                return false;
            const unsigned int r = m_next++;
            row.number = int(r) + 1;
            row.cells.clear();
            for (unsigned short c = 0; r < m_freexlRows && c < m_columns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(m_book->m_handle.m_handle, r, c, &value) != FREEXL_OK)
                    throw DbError(CAdoConnExcel::notAWorkbook(m_book->m_path));
                putCell(row, c,
                        heldCell(m_book->cell(value, m_extra.numbers, XlsCells::key(int(r), c)),
                                 m_longest));
            }
            for (auto it = m_extra.cells.lowerBound(XlsCells::key(int(r), 0));
                 it != m_extra.cells.cend() && it.key() < XlsCells::key(int(r), m_columns); ++it)
                putCell(row, int(it.key() & 0xFFFF), heldCell(*it, m_longest));
            return true;
        }

    private:
        std::shared_ptr<const XlsWorkbook> m_book;
        XlsCells m_extra;
        unsigned int m_rows;
        unsigned int m_freexlRows;
        unsigned short m_columns;
        qsizetype m_longest;
        unsigned int m_next = 0;
    };

    std::unique_ptr<ExcelRows::Source> XlsWorkbook::rows(int sheet, int columns,
                                                         qsizetype longest) const
    {
        const void *h = m_handle.m_handle;
        unsigned int rowCount = 0;
        unsigned short columnCount = 0;
        if (freexl_select_active_worksheet(h, static_cast<unsigned short>(sheet)) != FREEXL_OK
            || freexl_worksheet_dimensions(h, &rowCount, &columnCount) != FREEXL_OK)
            throw DbError(CAdoConnExcel::notAWorkbook(m_path));
        std::optional<XlsCells> extra = readXlsCells(m_path, sheet);
        if (!extra)
            throw DbError(CAdoConnExcel::notAWorkbook(m_path));
        return std::make_unique<XlsRows>(
            std::static_pointer_cast<const XlsWorkbook>(shared_from_this()), std::move(*extra),
            rowCount, static_cast<unsigned short>(std::min<int>(columnCount, columns)), longest);
    }

    // A workbook's shared texts as the rows of a sheet hold them: each as its cell, the texts'
    // characters one after another, so that a text costs its characters and a few bytes more.
    class SharedTexts
    {
    public:
        explicit SharedTexts(qsizetype longest)
            : m_longest(longest)
        {
        }
        qsizetype longest() const { return m_longest; }
        qsizetype size() const { return qsizetype(m_ends.size()); }

        void add(const ExcelCell &cell)
        {
            m_chars += cell.text;
            m_ends.push_back(quint64(m_chars.size()) << KindBits | quint64(cell.kind));
        }
        ExcelCell cell(qsizetype index) const
        {
            const quint64 end = m_ends[std::size_t(index)];
            const qsizetype start = index == 0 ? 0 : qsizetype(m_ends[std::size_t(index) - 1] >> KindBits);
            return { ExcelCell::Kind(end & KindMask),
                     m_chars.mid(start, qsizetype(end >> KindBits) - start), 0 };
        }

    private:
        static constexpr int KindBits = 3;
        static constexpr quint64 KindMask = (1 << KindBits) - 1;
        qsizetype m_longest;
        QString m_chars;
        std::vector<quint64> m_ends; // where each text's characters end, and its kind below
    };

    class XlsxWorkbook : public CAdoConnExcel::Workbook
    {
    public:
        explicit XlsxWorkbook(QString path)
            : m_path(std::move(path))
        {
        }

        // False when the file holds no workbook that can be read.
        bool open()
        {
            if (!m_zip.open(m_path))
                return false;
            QHash<QString, QString> targets;
            const bool relsRead
                = readPart(u"xl/_rels/workbook.xml.rels"_s, [&](QXmlStreamReader &xml) {
                      while (!xml.atEnd()) {
                          if (xml.readNext() != QXmlStreamReader::StartElement
                              || xml.name() != u"Relationship")
                              continue;
                          const QXmlStreamAttributes a = xml.attributes();
                          const QString target
                              = resolveTarget(u"xl"_s, a.value("Target"_L1).toString());
                          targets.insert(a.value("Id"_L1).toString(), target);
                          const QStringView type = a.value("Type"_L1);
                          if (type.endsWith(u"/sharedStrings"))
                              m_sharedStringsPart = target;
                          else if (type.endsWith(u"/styles"))
                              m_stylesPart = target;
                      }
                  });
            if (!relsRead)
                return false;
            return readPart(u"xl/workbook.xml"_s, [&](QXmlStreamReader &xml) {
                while (!xml.atEnd()) {
                    if (xml.readNext() != QXmlStreamReader::StartElement)
                        continue;
                    if (xml.name() == u"workbookPr") {
                        const QStringView d = xml.attributes().value("date1904"_L1);
                        m_from1904 = d == u"1" || d == u"true";
                    } else if (xml.name() == u"sheet") {
                        // The relationship id is in the relationships namespace, whatever its
                        // prefix.
                        QString id;
                        for (const QXmlStreamAttribute &a : xml.attributes()) {
                            if (a.name() == u"id" && a.namespaceUri().endsWith(u"/relationships"))
                                id = a.value().toString();
                        }
                        m_names.append(xml.attributes().value("name"_L1).toString());
                        m_sheetParts.append(targets.value(id));
                    }
                }
            });
        }

        QStringList sheetNames() const override { return m_names; }

        std::unique_ptr<ExcelRows::Source> rows(int sheet, int columns,
                                                qsizetype longest) const override;

        // Reads a whole (small) part; false when it is missing or damaged.
        template<typename Read> bool readPart(const QString &name, Read &&read) const
        {
            ZipPart part(m_zip.m_zip, name);
            if (part.failed())
                return false;
            QXmlStreamReader xml(&part);
            read(xml);
            return !xml.hasError() && !part.failed();
        }

        // The workbook's shared texts as rows holding `longest` characters of a text hold them,
        // read again only for rows that hold another length; nothing when they are damaged.
        std::shared_ptr<const SharedTexts> sharedTexts(qsizetype longest) const
        {
            if (m_shared && m_shared->longest() == longest)
                return m_shared;
            auto shared = std::make_shared<SharedTexts>(longest);
            if (!m_sharedStringsPart.isEmpty()
                && !readPart(m_sharedStringsPart, [&](QXmlStreamReader &xml) {
                       while (!xml.atEnd()) {
                           if (xml.readNext() == QXmlStreamReader::StartElement
                               && xml.name() == u"si")
                               shared->add(itemCell(xml, longest));
                       }
                   }))
                return {};
            m_shared = std::move(shared);
            return m_shared;
        }

        // The styles' kinds of number, read once for the first sheet asked for.
        bool readStyles() const
        {
            if (m_stylesRead)
                return true;
            QHash<int, NumberKind> custom;
            if (!m_stylesPart.isEmpty() && !readPart(m_stylesPart, [&](QXmlStreamReader &xml) {
                    bool inCellXfs = false;
                    while (!xml.atEnd()) {
                        const QXmlStreamReader::TokenType token = xml.readNext();
                        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
                            inCellXfs = false;
                        if (token != QXmlStreamReader::StartElement)
                            continue;
                        const QXmlStreamAttributes a = xml.attributes();
                        if (xml.name() == u"numFmt") {
                            custom.insert(a.value("numFmtId"_L1).toInt(),
                                          customKind(a.value("formatCode"_L1).toString()));
                        } else if (xml.name() == u"cellXfs") {
                            inCellXfs = true;
                        } else if (inCellXfs && xml.name() == u"xf") {
                            const int id = a.value("numFmtId"_L1).toInt();
                            m_styleKinds.append(custom.contains(id) ? custom.value(id)
                                                                    : builtinKind(id));
                        }
                    }
                }))
                return false;
            m_stylesRead = true;
            return true;
        }

        // What a cell holds, from its type, style, formula and value as the sheet wrote them.
        std::optional<ExcelCell> cell(QStringView type, int style, bool formula,
                                      const QString &value, const SharedTexts &shared) const
        {
            using Kind = ExcelCell::Kind;
            if (type == u"s") {
                bool ok = false;
                const qsizetype index = value.toLongLong(&ok);
                if (!ok || index < 0 || index >= shared.size())
                    return std::nullopt;
                return shared.cell(index);
            }
            if (value.size() > kCellChars)
                return ExcelCell { Kind::TooLong, {}, 0 };
            // A formula saved without its result (or with an empty one, as a writer that
            // computes nothing leaves it) has nothing to read.
            if (value.isEmpty())
                return ExcelCell { formula ? Kind::NoValue : Kind::Empty, {}, 0 };
            if (type == u"b")
                return ExcelCell { Kind::Text, value == u"1" ? u"TRUE"_s : u"FALSE"_s, 0 };
            if (type == u"str" || type == u"e" || type == u"d" || type == u"inlineStr")
                return textCell(value, shared.longest());
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok)
                return std::nullopt;
            const NumberKind kind = m_styleKinds.value(style, NumberKind::Number);
            if (kind != NumberKind::Number && !CAdoConnExcel::namesNoDay(number, m_from1904))
                return ExcelCell { Kind::Text, serialText(number, kind, m_from1904), 0 };
            return ExcelCell { Kind::Number, CAdoConnExcel::numberText(number), number };
        }

        QString m_path;
        ZipArchive m_zip;
        QStringList m_names;
        QStringList m_sheetParts;
        QString m_sharedStringsPart;
        QString m_stylesPart;
        bool m_from1904 = false;
        mutable bool m_stylesRead = false;
        mutable QList<NumberKind> m_styleKinds;
        // The shared texts last read, for the next rows that hold as much of a text.
        mutable std::shared_ptr<const SharedTexts> m_shared;
    };

    // The sheet's part, read a row at a time as the rows are asked for.
    class XlsxRows : public ExcelRows::Source
    {
    public:
        XlsxRows(std::shared_ptr<const XlsxWorkbook> book,
                 std::shared_ptr<const SharedTexts> shared, const QString &part, int columns)
            : m_book(std::move(book))
            , m_shared(std::move(shared))
            , m_part(m_book->m_zip.m_zip, part)
            , m_xml(&m_part)
            , m_columns(columns)
        {
        }

        bool failed() const { return m_part.failed(); }

        bool read(ExcelRow &row) override
        {
            bool found = false;
            while (!found && !m_xml.atEnd()) {
                found
                    = m_xml.readNext() == QXmlStreamReader::StartElement && m_xml.name() == u"row";
                if (found)
                    readRow(row);
            }
            if (m_xml.hasError() || m_part.failed())
                throw DbError(CAdoConnExcel::notAWorkbook(m_book->m_path));
            return found;
        }

    private:
        void readRow(ExcelRow &row)
        {
            bool ok = false;
            const int r = m_xml.attributes().value("r"_L1).toInt(&ok);
            row.number = ok && r > 0 ? r : row.number + 1;
            row.cells.clear();
            int column = -1;
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() != u"c") {
                    m_xml.skipCurrentElement();
                    continue;
                }
                const QXmlStreamAttributes a = m_xml.attributes();
                const int c = referenceColumn(a.value("r"_L1));
                column = c >= 0 ? c : column + 1;
                if (column >= m_columns && column < MaxColumns) {
                    m_xml.skipCurrentElement();
                    continue;
                }
                const QString type = a.value("t"_L1).toString();
                const int style = a.value("s"_L1).toInt();
                QString value;
                std::optional<ExcelCell> inlineCell;
                bool formula = false;
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == u"v") {
                        value = m_xml.readElementText();
                    } else if (m_xml.name() == u"is") {
                        inlineCell = itemCell(m_xml, m_shared->longest());
                    } else {
                        formula = formula || m_xml.name() == u"f";
                        m_xml.skipCurrentElement();
                    }
                }
                // An inline text is its cell, but an empty one of a formula has no value read.
                std::optional<ExcelCell> cell = inlineCell
                        && !(formula && inlineCell->kind == ExcelCell::Kind::Empty)
                    ? inlineCell
                    : m_book->cell(type, style, formula, value, *m_shared);
                if (!cell || column >= MaxColumns)
                    m_xml.raiseError(u"damaged cell"_s);
                else
                    putCell(row, column, std::move(*cell));
            }
        }

        std::shared_ptr<const XlsxWorkbook> m_book;
        std::shared_ptr<const SharedTexts> m_shared;
        ZipPart m_part;
        QXmlStreamReader m_xml;
        int m_columns;
    };

    // A sheet's rows read by a thread of their own a few hundred ahead of the reader, so that
    // unpacking and parsing the XML goes on while the rows before are checked and written. The
    // rows come in the sheet's order, and damage is thrown after the rows in front of it, as
    // when read in turn. The thread reads from the sheet alone; it stops when its reader goes.
    class ReadAhead : public ExcelRows::Source
    {
    public:
        explicit ReadAhead(std::unique_ptr<ExcelRows::Source> source)
            : m_source(std::move(source))
        {
        }
        ~ReadAhead() override
        {
            {
                const std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            m_changed.notify_all();
            if (m_thread.joinable())
                m_thread.join();
        }

        bool read(ExcelRow &row) override
        {
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
            if (m_next == m_rows.size()) {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
                if (m_ready.empty()) {
                    if (m_error)
                        std::rethrow_exception(std::exchange(m_error, nullptr));
                    return false;
                }
                m_rows = std::move(m_ready.front());
                m_ready.pop_front();
                m_next = 0;
                lock.unlock();
                m_changed.notify_all();
            }
            row = std::move(m_rows[m_next++]);
            return true;
        }

    private:
        // Rows a batch, what a batch's cells may hold, and batches waiting at most: a few thousand
        // rows, and a few mebibytes however wide the rows are.
        static constexpr std::size_t BatchRows = 512;
        static constexpr qsizetype BatchBytes = 1024 * 1024;
        static constexpr std::size_t WaitingBatches = 4;

        static qsizetype heldBytes(const ExcelRow &row)
        {
            qsizetype bytes = qsizetype(sizeof(ExcelRow));
            for (const auto &[column, cell] : row.cells)
                bytes += qsizetype(sizeof(std::pair<int, ExcelCell>)) + cell.text.size() * 2;
            return bytes;
        }

        void run()
        {
            // One row read into again and again: a row without its number takes the one after.
            ExcelRow row;
            for (bool more = true; more;) {
                std::vector<ExcelRow> batch;
                batch.reserve(BatchRows);
                std::size_t rows = 0; // blank ones included, so a stop is heard among them too
                qsizetype bytes = 0;
                std::exception_ptr error;
                try {
                    while (rows < BatchRows && bytes < BatchBytes && (more = m_source->read(row))) {
                        ++rows;
                        // The reader passes over a row without a value: it is not carried across.
                        if (row.isBlank())
                            continue;
                        bytes += heldBytes(row);
                        batch.push_back(row);
                    }
                } catch (...) {
                    error = std::current_exception();
                    more = false;
                }
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_ready.size() < WaitingBatches || m_stop; });
                if (m_stop)
                    return;
                if (!batch.empty())
                    m_ready.push_back(std::move(batch));
                m_error = error;
                m_done = !more;
                lock.unlock();
                m_changed.notify_all();
            }
        }

        std::unique_ptr<ExcelRows::Source> m_source;
        std::thread m_thread;
        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::deque<std::vector<ExcelRow>> m_ready; // guarded by m_mutex, as are the three below
        std::exception_ptr m_error;
        bool m_done = false;
        bool m_stop = false;
        std::vector<ExcelRow> m_rows; // the reader's own
        std::size_t m_next = 0;
    };

    std::unique_ptr<ExcelRows::Source> XlsxWorkbook::rows(int sheet, int columns,
                                                          qsizetype longest) const
    {
        std::shared_ptr<const SharedTexts> shared = sharedTexts(longest);
        if (!shared || !readStyles())
            throw DbError(CAdoConnExcel::notAWorkbook(m_path));
        auto rows = std::make_unique<XlsxRows>(
            std::static_pointer_cast<const XlsxWorkbook>(shared_from_this()), std::move(shared),
            m_sheetParts.value(sheet), columns);
        if (rows->failed())
            throw DbError(CAdoConnExcel::notAWorkbook(m_path));
        return std::make_unique<ReadAhead>(std::move(rows));
    }

} // namespace

ExcelCell ExcelRow::cell(qsizetype column) const
{
    const auto at = std::lower_bound(cells.cbegin(), cells.cend(), column,
                                     [](const auto &held, qsizetype c) { return held.first < c; });
    return at != cells.cend() && at->first == column ? at->second : ExcelCell();
}

QString excelCellName(int row, int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return u"第%1行第%2列"_s.arg(row).arg(letters);
}

ExcelRows::ExcelRows(std::unique_ptr<Source> source)
    : m_source(std::move(source))
{
}

ExcelRows::ExcelRows(ExcelRows &&) noexcept = default;
ExcelRows &ExcelRows::operator=(ExcelRows &&) noexcept = default;
ExcelRows::~ExcelRows() = default;

bool ExcelRows::next()
{
    while (m_source->read(m_row)) {
        if (m_row.isBlank())
            continue;
        if (m_headerRead)
            return true;
        m_headerRead = true;
    }
    return false;
}

void CAdoConnExcel::Connect(const QString &path)
{
    m_book.reset();
    m_path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(notReadable(path));
    const QByteArray start = file.read(8);
    file.close();
    // The kind by its first bytes: a compound file is the older workbook, a zip the newer one.
    if (start.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        auto book = std::make_shared<XlsWorkbook>(path);
        if (!book->open())
            throw DbError(notAWorkbook(path));
        m_book = std::move(book);
    } else if (start.startsWith("PK\x03\x04")) {
        auto book = std::make_shared<XlsxWorkbook>(path);
        if (!book->open())
            throw DbError(notAWorkbook(path));
        m_book = std::move(book);
    } else {
        throw DbError(notAWorkbook(path));
    }
}

ExcelRows CAdoConnExcel::GetRecordset(const QString &sheet, int columns, qsizetype longest) const
{
    if (!m_book)
        throw DbError(noSheet(sheet));
    const QStringList names = m_book->sheetNames();
    const auto found = std::find_if(names.cbegin(), names.cend(), [&](const QString &name) {
        return name.compare(sheet, Qt::CaseInsensitive) == 0;
    });
    if (found == names.cend())
        throw DbError(noSheet(sheet));
    return ExcelRows(m_book->rows(int(found - names.cbegin()), std::clamp(columns, 0, MaxColumns),
                                  std::clamp<qsizetype>(longest, 0, kCellChars)));
}

QString CAdoConnExcel::numberText(double value)
{
    if (!std::isfinite(value))
        return {};
    // Whole numbers in full, so a card number or phone typed as a number keeps all its digits.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

bool CAdoConnExcel::namesNoDay(double serial, bool from1904)
{
    if (from1904)
        return serial >= 2957004;
    return serial >= 2958466 || std::floor(serial) == 60;
}

QString CAdoConnExcel::notReadable(const QString &path)
{
    return u"无法读取文件:"_s + QDir::toNativeSeparators(path);
}

QString CAdoConnExcel::notAWorkbook(const QString &path)
{
    return u"该文件不是EXCEL工作簿或已损坏:"_s + QDir::toNativeSeparators(path);
}

QString CAdoConnExcel::noSheet(const QString &sheet)
{
    return u"EXCEL工作簿中没有名为"_s + sheet + u"的工作表!"_s;
}

} // namespace tavelro::db
