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

} // namespace tavelro::test
