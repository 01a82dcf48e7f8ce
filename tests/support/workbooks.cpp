#include "workbooks.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryFile>
#include <xlsxwriter.h>
#include <zip.h>

namespace tavelro::test {

namespace {

    bool writeXls(const QString &path, const QList<SheetData> &sheets)
    {
        QJsonArray book;
        for (const SheetData &sheet : sheets) {
            QJsonArray rows;
            for (const QVariantList &row : sheet.rows) {
                QJsonArray cells;
                for (const QVariant &cell : row) {
                    if (!cell.isValid())
                        cells.append(QJsonValue::Null);
                    else if (cell.typeId() == QMetaType::QDate)
                        cells.append(QJsonObject {
                            { QStringLiteral("d"), cell.toDate().toString(Qt::ISODate) } });
                    else if (cell.typeId() == QMetaType::QString)
                        cells.append(cell.toString());
                    else if (cell.typeId() == QMetaType::QStringList)
                        cells.append(cell.toStringList().join(QString()));
                    else
                        cells.append(QJsonObject { { QStringLiteral("n"), cell.toDouble() } });
                }
                rows.append(cells);
            }
            book.append(QJsonObject { { QStringLiteral("name"), sheet.name },
                                      { QStringLiteral("rows"), rows } });
        }
        QTemporaryFile json;
        if (!json.open())
            return false;
        json.write(QJsonDocument(book).toJson(QJsonDocument::Compact));
        json.flush();
        QProcess perl;
        perl.start(QStringLiteral("perl"),
                   { QStringLiteral(TAVELRO_WRITE_XLS), json.fileName(), path });
        if (!perl.waitForFinished(60000) || perl.exitCode() != 0) {
            qWarning() << "write-xls.pl:" << perl.readAllStandardError();
            return false;
        }
        return true;
    }

    // A text in runs, the second of them bold.
    void writeRuns(lxw_worksheet *ws, int r, int c, const QStringList &texts, lxw_format *bold)
    {
        QList<QByteArray> utf8;
        for (const QString &text : texts)
            utf8.append(text.toUtf8());
        std::vector<lxw_rich_string_tuple> runs;
        for (int i = 0; i < utf8.size(); ++i)
            runs.push_back({ i == 1 ? bold : nullptr, utf8[i].data() });
        std::vector<lxw_rich_string_tuple *> list;
        for (lxw_rich_string_tuple &run : runs)
            list.push_back(&run);
        list.push_back(nullptr);
        worksheet_write_rich_string(ws, r, lxw_col_t(c), list.data(), nullptr);
    }

    bool writeXlsx(const QString &path, bool inlineTexts, const QList<SheetData> &sheets)
    {
        lxw_workbook_options options {};
        options.constant_memory = inlineTexts ? LXW_TRUE : LXW_FALSE;
        lxw_workbook *book = workbook_new_opt(path.toUtf8().constData(), &options);
        if (!book)
            return false;
        lxw_format *dateFormat = workbook_add_format(book);
        format_set_num_format(dateFormat, "yyyy-mm-dd");
        lxw_format *bold = workbook_add_format(book);
        format_set_bold(bold);
        for (const SheetData &sheet : sheets) {
            lxw_worksheet *ws = workbook_add_worksheet(book, sheet.name.toUtf8().constData());
            for (int r = 0; r < sheet.rows.size(); ++r) {
                const QVariantList &row = sheet.rows.at(r);
                for (int c = 0; c < row.size(); ++c) {
                    const QVariant &cell = row.at(c);
                    if (!cell.isValid())
                        continue;
                    if (cell.typeId() == QMetaType::QDate) {
                        const QDate d = cell.toDate();
                        lxw_datetime when { d.year(), d.month(), d.day(), 0, 0, 0 };
                        worksheet_write_datetime(ws, r, lxw_col_t(c), &when, dateFormat);
                    } else if (cell.typeId() == QMetaType::QStringList) {
                        writeRuns(ws, r, c, cell.toStringList(), bold);
                    } else if (cell.typeId() == QMetaType::QString) {
                        worksheet_write_string(ws, r, lxw_col_t(c),
                                               cell.toString().toUtf8().constData(), nullptr);
                    } else {
                        worksheet_write_number(ws, r, lxw_col_t(c), cell.toDouble(), nullptr);
                    }
                }
            }
        }
        return workbook_close(book) == LXW_NO_ERROR;
    }

} // namespace

bool writeWorkbook(const QString &path, WorkbookKind kind, const QList<SheetData> &sheets)
{
    if (kind == WorkbookKind::Xls)
        return writeXls(path, sheets);
    return writeXlsx(path, kind == WorkbookKind::XlsxInline, sheets);
}

QList<SheetData> importSheet(const QList<QVariantList> &rows)
{
    SheetData sheet { QStringLiteral("Sheet1"),
                      { { QStringLiteral("会员卡号"), QStringLiteral("持卡人"),
                          QStringLiteral("联系电话"), QStringLiteral("地址"),
                          QStringLiteral("积分") } } };
    sheet.rows += rows;
    return { sheet };
}

QString sheetsFile(const QString &name)
{
    return QDir(QStringLiteral(TAVELRO_SHEETS)).filePath(name);
}

bool writeCutWorkbook(const QString &from, const QString &to, qsizetype keep)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    const QByteArray part("xl/worksheets/sheet1.xml");
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(to).constData(), 0, &error);
    if (!zip)
        return false;
    QByteArray sheet;
    if (zip_file_t *file = zip_fopen(zip, part.constData(), 0)) {
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            sheet.append(buffer, n);
        zip_fclose(file);
    }
    // zip_close() reads the buffer, so it lives until then.
    sheet.truncate(keep);
    zip_source_t *source = zip_source_buffer(zip, sheet.constData(), zip_uint64_t(sheet.size()), 0);
    const bool replaced
        = source && zip_file_add(zip, part.constData(), source, ZIP_FL_OVERWRITE) >= 0;
    if (!replaced)
        zip_source_free(source);
    return zip_close(zip) == 0 && replaced;
}

} // namespace tavelro::test
