/*
 * Reads back xlsx workbooks for tests by pulling single zip parts out with the unzip tool and
 * streaming their XML. The sheet readers first load a lookup table, either the shared strings or
 * the style number formats, then walk sheet1.xml, opening a row for each row element and passing
 * each c element to readXlsxCell. The date helpers convert serial day numbers counted from
 * 1899-12-30.
 */
#include "xlsxparts.h"

#include <QHash>
#include <QProcess>
#include <QXmlStreamReader>

#include <cmath>

namespace tavelro::test {

QByteArray xlsxPart(const QString &path, const QString &name)
{
    QProcess unzip;
    // With -p, unzip writes the part's bytes to stdout; the result is whatever stdout holds once
    // waitForFinished returns.
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-p"), path, name });
    unzip.waitForFinished();
    return unzip.readAllStandardOutput();
}

QStringList xlsxSharedStrings(const QString &path)
{
    QStringList shared;
    QXmlStreamReader strings(xlsxPart(path, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd()) {
        // Collects each t element's text in document order; the position in this list is the index
        // that s-typed cells store.
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t")
            shared << strings.readElementText();
    }
    return shared;
}

XlsxCell readXlsxCell(QXmlStreamReader &sheet)
{
    XlsxCell cell { sheet.attributes().value(QStringLiteral("t")).toString(), {} };
    // readNextStartElement returns false at the closing c tag, which leaves the reader there; a v
    // replaces the value, while the t pieces of an inline is are joined.
    while (sheet.readNextStartElement()) {
        if (sheet.name() == u"v") {
            cell.value = sheet.readElementText();
        } else if (sheet.name() == u"is") {
            while (sheet.readNextStartElement()) {
                if (sheet.name() == u"t")
                    cell.value += sheet.readElementText();
                else
                    sheet.skipCurrentElement();
            }
        } else {
            sheet.skipCurrentElement();
        }
    }
    return cell;
}

QList<QStringList> xlsxSheetRows(const QString &path)
{
    const QStringList shared = xlsxSharedStrings(path);
    QList<QStringList> rows;
    QXmlStreamReader sheet(xlsxPart(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (sheet.name() == u"row") {
            rows.append(QStringList());
        } else if (sheet.name() == u"c") {
            // The column letter of the reference places the cell.
            const int col = sheet.attributes().value(QStringLiteral("r")).at(0).unicode() - 'A';
            const XlsxCell cell = readXlsxCell(sheet);
            // Pads with empty texts so that a cell missing from the file still shifts later ones;
            // for col 2 in an empty row, two empties go first.
            while (rows.last().size() < col)
                rows.last() << QString();
            rows.last() << (cell.type == u"s" ? shared.value(cell.value.toInt()) : cell.value);
        }
    }
    return rows;
}

QList<QList<XlsxSheetCell>> xlsxSheetCells(const QString &path)
{
    // A style's number format: the built-in 0 (General) or one the workbook defines.
    QHash<QString, QString> formatCodes { { QStringLiteral("0"), QStringLiteral("General") } };
    QStringList styleFormats;
    QXmlStreamReader styles(xlsxPart(path, QStringLiteral("xl/styles.xml")));
    // xf elements also appear under cellStyleXfs; only those inside cellXfs are the styles that a
    // cell's s attribute indexes.
    bool inCellStyles = false;
    while (!styles.atEnd()) {
        styles.readNext();
        if (styles.isEndElement() && styles.name() == u"cellXfs")
            inCellStyles = false;
        if (!styles.isStartElement())
            continue;
        if (styles.name() == u"numFmt")
            formatCodes.insert(styles.attributes().value(QStringLiteral("numFmtId")).toString(),
                               styles.attributes().value(QStringLiteral("formatCode")).toString());
        else if (styles.name() == u"cellXfs")
            inCellStyles = true;
        else if (inCellStyles && styles.name() == u"xf")
            styleFormats << styles.attributes().value(QStringLiteral("numFmtId")).toString();
    }
    QList<QList<XlsxSheetCell>> rows;
    QXmlStreamReader sheet(xlsxPart(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == u"row") {
            rows.append(QList<XlsxSheetCell>());
        } else if (sheet.name() == u"c") {
            XlsxSheetCell cell;
            const int style = sheet.attributes().value(QStringLiteral("s")).toInt();
            // A missing s reads as 0; a style index past the list falls back to numFmtId 0, and an
            // id with no entry gives an empty format.
            cell.format = formatCodes.value(styleFormats.value(style, QStringLiteral("0")));
            const XlsxCell stored = readXlsxCell(sheet);
            cell.type = stored.type;
            cell.value = stored.value;
            rows.last() << cell;
        }
    }
    return rows;
}

QDateTime xlsxDateTime(const QString &value)
{
    bool ok = false;
    const double serial = value.toDouble(&ok);
    if (!ok)
        return {};
    // Splits off the whole days: 1.5 gives day 1 (1899-12-31) plus 43200 seconds, which is 12:00.
    const double days = std::floor(serial);
    const qint64 seconds = std::llround((serial - days) * 86400);
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0)).addSecs(seconds);
}

QString xlsxClockTime(const QString &value)
{
    bool ok = false;
    const double serial = value.toDouble(&ok);
    if (!ok)
        return {};
    // Rounds the whole serial to seconds before splitting, so a fraction that rounds up to
    // midnight rolls into the next day; building the text avoids QDateTime's zone handling.
    const qint64 seconds = std::llround(serial * 86400);
    const QDate day = QDate(1899, 12, 30).addDays(seconds / 86400);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(seconds % 86400) * 1000);
    return day.toString(QStringLiteral("yyyy-MM-dd")) + u' '
        + time.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace tavelro::test
