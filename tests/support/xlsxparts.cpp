#include "xlsxparts.h"

#include <QProcess>
#include <QXmlStreamReader>

namespace tavelro::test {

QByteArray xlsxPart(const QString &path, const QString &name)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-p"), path, name });
    unzip.waitForFinished();
    return unzip.readAllStandardOutput();
}

QStringList xlsxSharedStrings(const QString &path)
{
    QStringList shared;
    QXmlStreamReader strings(xlsxPart(path, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd()) {
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t")
            shared << strings.readElementText();
    }
    return shared;
}

XlsxCell readXlsxCell(QXmlStreamReader &sheet)
{
    XlsxCell cell { sheet.attributes().value(QStringLiteral("t")).toString(), {} };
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
            while (rows.last().size() < col)
                rows.last() << QString();
            rows.last() << (cell.type == u"s" ? shared.value(cell.value.toInt()) : cell.value);
        }
    }
    return rows;
}

} // namespace tavelro::test
