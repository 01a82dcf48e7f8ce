#include "excelconn.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include <optional>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace tavelro::db {

namespace {

    // The rows of a sheet as read, header included; a row may be shorter than another.
    using Rows = QList<QStringList>;

    bool isEmptyRow(const QStringList &row)
    {
        return std::all_of(row.cbegin(), row.cend(),
                           [](const QString &cell) { return cell.isEmpty(); });
    }

    // Leading empty rows go, so the first row with a value is the header; trailing ones go too.
    Rows trimmed(Rows rows)
    {
        while (!rows.isEmpty() && isEmptyRow(rows.constLast()))
            rows.removeLast();
        qsizetype first = 0;
        while (first < rows.size() && isEmptyRow(rows.at(first)))
            ++first;
        return rows.mid(first);
    }

    void putCell(Rows &rows, qsizetype row, qsizetype column, const QString &text)
    {
        if (text.isEmpty())
            return;
        if (rows.size() <= row)
            rows.resize(row + 1);
        QStringList &cells = rows[row];
        while (cells.size() <= column)
            cells.append(QString());
        cells[column] = text;
    }

    // ---- .xls through freexl ------------------------------------------------------------------

    class XlsHandle
    {
    public:
        ~XlsHandle()
        {
            if (m_handle)
                freexl_close(m_handle);
        }
        const void *m_handle = nullptr;
    };

    // ---- the zip of an .xlsx ------------------------------------------------------------------

    class Zip
    {
    public:
        static constexpr quint32 MaxPartSize = 512u << 20;

        // False when the data is no zip that can be read.
        bool open(QByteArray data)
        {
            m_data = std::move(data);
            const qsizetype n = m_data.size();
            // The end record is the last thing in the file, followed by a comment of up to 64 KiB.
            qsizetype end = -1;
            for (qsizetype i = n - 22; i >= 0 && i >= n - 22 - 0xFFFF; --i) {
                if (u32(i) == 0x06054b50) {
                    end = i;
                    break;
                }
            }
            if (end < 0)
                return false;
            const quint16 count = u16(end + 10);
            qsizetype at = u32(end + 16);
            for (quint16 i = 0; i < count; ++i) {
                if (at + 46 > n || u32(at) != 0x02014b50)
                    return false;
                Entry e;
                e.method = u16(at + 10);
                e.compressed = u32(at + 20);
                e.size = u32(at + 24);
                const quint16 nameLength = u16(at + 28);
                const quint16 extraLength = u16(at + 30);
                const quint16 commentLength = u16(at + 32);
                e.local = u32(at + 42);
                if (at + 46 + nameLength > n)
                    return false;
                m_entries.insert(QString::fromUtf8(m_data.mid(at + 46, nameLength)), e);
                at += 46 + nameLength + extraLength + commentLength;
            }
            return true;
        }

        bool contains(const QString &name) const { return m_entries.contains(name); }

        // The part's bytes; nothing when it is missing or cannot be unpacked.
        std::optional<QByteArray> part(const QString &name) const
        {
            const auto it = m_entries.constFind(name);
            if (it == m_entries.cend())
                return std::nullopt;
            const Entry &e = *it;
            const qsizetype n = m_data.size();
            if (e.local + 30 > n || u32(e.local) != 0x04034b50)
                return std::nullopt;
            const qsizetype start = e.local + 30 + u16(e.local + 26) + u16(e.local + 28);
            if (start + qsizetype(e.compressed) > n)
                return std::nullopt;
            if (e.method == 0)
                return m_data.mid(start, e.compressed);
            // A part that claims more than any member sheet needs is refused before memory
            // is taken for it.
            if (e.method != 8 || e.size > MaxPartSize)
                return std::nullopt;
            QByteArray out(qsizetype(e.size), Qt::Uninitialized);
            z_stream z {};
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
                return std::nullopt;
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_data.constData() + start));
            z.avail_in = e.compressed;
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            const int rc = inflate(&z, Z_FINISH);
            const uLong written = z.total_out;
            inflateEnd(&z);
            if (rc != Z_STREAM_END || written != e.size)
                return std::nullopt;
            return out;
        }

    private:
        struct Entry
        {
            quint16 method = 0;
            quint32 compressed = 0;
            quint32 size = 0;
            qsizetype local = 0;
        };

        // Little-endian numbers of the zip's records; 0 past the end.
        quint32 little(qsizetype at, int bytes) const
        {
            if (at < 0 || at + bytes > m_data.size())
                return 0;
            quint32 value = 0;
            for (int i = bytes - 1; i >= 0; --i)
                value = (value << 8) | quint8(m_data.at(at + i));
            return value;
        }
        quint16 u16(qsizetype at) const { return quint16(little(at, 2)); }
        quint32 u32(qsizetype at) const { return little(at, 4); }

        QByteArray m_data;
        QHash<QString, Entry> m_entries;
    };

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
        else if (days >= 61)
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

    // The text of an element and its descendants' texts, leaving out phonetic guides (rPh), which
    // are not part of what the cell shows.
    QString richText(QXmlStreamReader &xml)
    {
        QString text;
        int depth = 1;
        int skipDepth = 0;
        while (depth > 0 && !xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                if (!skipDepth && xml.name() == u"rPh")
                    skipDepth = depth;
                break;
            case QXmlStreamReader::EndElement:
                if (skipDepth == depth)
                    skipDepth = 0;
                --depth;
                break;
            case QXmlStreamReader::Characters:
                if (!skipDepth)
                    text += xml.text();
                break;
            default:
                break;
            }
        }
        return text;
    }

    // "AB12" → column 27 (from 0); -1 without letters.
    int referenceColumn(QStringView reference)
    {
        int column = 0;
        qsizetype i = 0;
        for (; i < reference.size() && reference.at(i).isLetter(); ++i)
            column = column * 26 + (reference.at(i).toUpper().unicode() - 'A' + 1);
        return i == 0 ? -1 : column - 1;
    }

    // A target of a relationship, relative to the part's folder or absolute from the zip's root.
    QString resolveTarget(const QString &folder, const QString &target)
    {
        if (target.startsWith(u'/'))
            return target.mid(1);
        return QDir::cleanPath(folder + u'/' + target);
    }

} // namespace

// One readable workbook: its sheet names and how to get one sheet's rows.
class CAdoConnExcel::Workbook
{
public:
    virtual ~Workbook() = default;
    virtual QStringList sheetNames() const = 0;
    // nullopt: the sheet is damaged.
    virtual std::optional<Rows> rows(int sheet) const = 0;
};

namespace {

    class XlsWorkbook : public CAdoConnExcel::Workbook
    {
    public:
        explicit XlsWorkbook(const QString &path)
            : m_path(QFile::encodeName(path))
        {
        }

        bool open()
        {
            if (freexl_open(m_path.constData(), &m_handle.m_handle) != FREEXL_OK)
                return false;
            unsigned int count = 0;
            if (freexl_get_info(m_handle.m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
                return false;
            for (unsigned short i = 0; i < count; ++i) {
                const char *name = nullptr;
                if (freexl_get_worksheet_name(m_handle.m_handle, i, &name) != FREEXL_OK)
                    return false;
                m_names.append(QString::fromUtf8(name));
            }
            return true;
        }

        QStringList sheetNames() const override { return m_names; }

        std::optional<Rows> rows(int sheet) const override
        {
            const void *h = m_handle.m_handle;
            unsigned int rowCount = 0;
            unsigned short columnCount = 0;
            if (freexl_select_active_worksheet(h, static_cast<unsigned short>(sheet)) != FREEXL_OK
                || freexl_worksheet_dimensions(h, &rowCount, &columnCount) != FREEXL_OK)
                return std::nullopt;
            Rows result;
            for (unsigned int r = 0; r < rowCount; ++r) {
                for (unsigned short c = 0; c < columnCount; ++c) {
                    FreeXL_CellValue cell;
                    if (freexl_get_cell_value(h, r, c, &cell) != FREEXL_OK)
                        return std::nullopt;
                    putCell(result, r, c, text(cell));
                }
            }
            return result;
        }

    private:
        static QString text(const FreeXL_CellValue &cell)
        {
            switch (cell.type) {
            case FREEXL_CELL_INT:
                return QString::number(cell.value.int_value);
            case FREEXL_CELL_DOUBLE:
                return CAdoConnExcel::numberText(cell.value.double_value);
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                return QString::fromUtf8(cell.value.text_value);
            default:
                return {};
            }
        }

        QByteArray m_path;
        XlsHandle m_handle;
        QStringList m_names;
    };

    class XlsxWorkbook : public CAdoConnExcel::Workbook
    {
    public:
        // False when the zip holds no workbook that can be read.
        bool open(QByteArray data)
        {
            if (!m_zip.open(std::move(data)))
                return false;
            const std::optional<QByteArray> workbook = m_zip.part(u"xl/workbook.xml"_s);
            const std::optional<QByteArray> rels = m_zip.part(u"xl/_rels/workbook.xml.rels"_s);
            if (!workbook || !rels)
                return false;

            QHash<QString, QString> targets;
            QXmlStreamReader relXml(*rels);
            while (!relXml.atEnd()) {
                if (relXml.readNext() != QXmlStreamReader::StartElement
                    || relXml.name() != u"Relationship")
                    continue;
                const QXmlStreamAttributes a = relXml.attributes();
                const QString target = resolveTarget(u"xl"_s, a.value("Target"_L1).toString());
                targets.insert(a.value("Id"_L1).toString(), target);
                const QStringView type = a.value("Type"_L1);
                if (type.endsWith(u"/sharedStrings"))
                    m_sharedStringsPart = target;
                else if (type.endsWith(u"/styles"))
                    m_stylesPart = target;
            }
            if (relXml.hasError())
                return false;

            QXmlStreamReader xml(*workbook);
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == u"workbookPr") {
                    const QStringView d = xml.attributes().value("date1904"_L1);
                    m_from1904 = d == u"1" || d == u"true";
                } else if (xml.name() == u"sheet") {
                    // The relationship id is in the relationships namespace, whatever its prefix.
                    QString id;
                    for (const QXmlStreamAttribute &a : xml.attributes()) {
                        if (a.name() == u"id" && a.namespaceUri().endsWith(u"/relationships"))
                            id = a.value().toString();
                    }
                    m_names.append(xml.attributes().value("name"_L1).toString());
                    m_sheetParts.append(targets.value(id));
                }
            }
            return !xml.hasError();
        }

        QStringList sheetNames() const override { return m_names; }

        std::optional<Rows> rows(int sheet) const override
        {
            const std::optional<QByteArray> part = m_zip.part(m_sheetParts.value(sheet));
            if (!part || !readSharedStrings() || !readStyles())
                return std::nullopt;
            Rows result;
            QXmlStreamReader xml(*part);
            qsizetype row = -1;
            int column = -1;
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == u"row") {
                    bool ok = false;
                    const qsizetype r = xml.attributes().value("r"_L1).toLongLong(&ok);
                    row = ok && r > 0 ? r - 1 : row + 1;
                    column = -1;
                } else if (xml.name() == u"c") {
                    const QXmlStreamAttributes a = xml.attributes();
                    const int c = referenceColumn(a.value("r"_L1));
                    column = c >= 0 ? c : column + 1;
                    const QString type = a.value("t"_L1).toString();
                    const int style = a.value("s"_L1).toInt();
                    QString value;
                    QString inlineText;
                    while (xml.readNextStartElement()) {
                        if (xml.name() == u"v")
                            value = xml.readElementText();
                        else if (xml.name() == u"is")
                            inlineText = richText(xml);
                        else
                            xml.skipCurrentElement();
                    }
                    putCell(result, std::max<qsizetype>(row, 0), column,
                            cellText(type, style, value, inlineText));
                }
            }
            if (xml.hasError())
                return std::nullopt;
            return result;
        }

    private:
        QString cellText(const QString &type, int style, const QString &value,
                         const QString &inlineText) const
        {
            if (type == u"inlineStr")
                return inlineText;
            if (type == u"s")
                return m_sharedStrings.value(value.toInt());
            if (type == u"b")
                return value == u"1" ? u"TRUE"_s : u"FALSE"_s;
            if (type == u"str" || type == u"e" || value.isEmpty())
                return value;
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok)
                return value;
            const NumberKind kind = m_styleKinds.value(style, NumberKind::Number);
            return kind == NumberKind::Number ? CAdoConnExcel::numberText(number)
                                              : serialText(number, kind, m_from1904);
        }

        bool readSharedStrings() const
        {
            if (m_sharedRead || m_sharedStringsPart.isEmpty())
                return true;
            const std::optional<QByteArray> part = m_zip.part(m_sharedStringsPart);
            if (!part)
                return false;
            QXmlStreamReader xml(*part);
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
                    m_sharedStrings.append(richText(xml));
            }
            m_sharedRead = true;
            return !xml.hasError();
        }

        bool readStyles() const
        {
            if (m_stylesRead || m_stylesPart.isEmpty())
                return true;
            const std::optional<QByteArray> part = m_zip.part(m_stylesPart);
            if (!part)
                return false;
            QHash<int, NumberKind> custom;
            QXmlStreamReader xml(*part);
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
                    m_styleKinds.append(custom.contains(id) ? custom.value(id) : builtinKind(id));
                }
            }
            m_stylesRead = true;
            return !xml.hasError();
        }

        Zip m_zip;
        QStringList m_names;
        QStringList m_sheetParts;
        QString m_sharedStringsPart;
        QString m_stylesPart;
        bool m_from1904 = false;
        mutable bool m_sharedRead = false;
        mutable bool m_stylesRead = false;
        mutable QStringList m_sharedStrings;
        mutable QList<NumberKind> m_styleKinds;
    };

} // namespace

void CAdoConnExcel::Connect(const QString &path)
{
    m_book.reset();
    m_path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(notReadable(path));
    QByteArray data = file.readAll();
    file.close();
    // The kind by its first bytes: a compound file is the older workbook, a zip the newer one.
    if (data.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        auto book = std::make_shared<XlsWorkbook>(path);
        if (!book->open())
            throw DbError(notAWorkbook(path));
        m_book = std::move(book);
    } else if (data.startsWith("PK\x03\x04")) {
        auto book = std::make_shared<XlsxWorkbook>();
        if (!book->open(std::move(data)))
            throw DbError(notAWorkbook(path));
        m_book = std::move(book);
    } else {
        throw DbError(notAWorkbook(path));
    }
}

QList<QStringList> CAdoConnExcel::GetRecordset(const QString &sheet) const
{
    if (!m_book)
        throw DbError(noSheet(sheet));
    const QStringList names = m_book->sheetNames();
    const auto found = std::find_if(names.cbegin(), names.cend(), [&](const QString &name) {
        return name.compare(sheet, Qt::CaseInsensitive) == 0;
    });
    if (found == names.cend())
        throw DbError(noSheet(sheet));
    const qsizetype index = found - names.cbegin();
    const std::optional<Rows> rows = m_book->rows(int(index));
    if (!rows)
        throw DbError(notAWorkbook(m_path));
    return trimmed(*rows).mid(1);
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
