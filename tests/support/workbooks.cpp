/*
 * Writes workbooks for the import tests and measures what reading one costs. An .xls is described
 * as JSON and written by the Perl script that TAVELRO_WRITE_XLS names, and an .xlsx by
 * libxlsxwriter. Cut and streamed workbooks start as libxlsxwriter output whose parts are then
 * replaced through libzip; a streamed part comes from a SheetStream that readSheet drains while
 * zip_close() writes the archive. runWithMemoryBound forks a child under an address-space limit
 * and gets back, through a pipe, its peak resident growth (read with statusKiB) and its output.
 */
#include "workbooks.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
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
                    // Cells become JSON: null for no cell, {"d": ISO date}, a plain string, a run
                    // list joined into one plain text, and {"n": number} for everything else, ints
                    // included.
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
        // The file stays open and is flushed so the script reads every byte; it is removed only
        // when `json` goes, after the script has finished.
        QTemporaryFile json;
        if (!json.open())
            return false;
        json.write(QJsonDocument(book).toJson(QJsonDocument::Compact));
        json.flush();
        QProcess perl;
        perl.start(QStringLiteral("perl"),
                   { QStringLiteral(TAVELRO_WRITE_XLS), json.fileName(), path });
        // The script gets 60 seconds; a timeout or a nonzero exit logs its standard error and
        // gives false.
        if (!perl.waitForFinished(60000) || perl.exitCode() != 0) {
            qWarning() << "write-xls.pl:" << perl.readAllStandardError();
            return false;
        }
        return true;
    }

    // A text in runs, the second of them bold.
    void writeRuns(lxw_worksheet *ws, int r, int c, const QStringList &texts, lxw_format *bold)
    {
        // The UTF-8 copies live in this list so that the pointers in `runs` stay valid through the
        // write call.
        QList<QByteArray> utf8;
        for (const QString &text : texts)
            utf8.append(text.toUtf8());
        std::vector<lxw_rich_string_tuple> runs;
        for (int i = 0; i < utf8.size(); ++i)
            runs.push_back({ i == 1 ? bold : nullptr, utf8[i].data() });
        std::vector<lxw_rich_string_tuple *> list;
        for (lxw_rich_string_tuple &run : runs)
            list.push_back(&run);
        // The run list ends with a null pointer.
        list.push_back(nullptr);
        worksheet_write_rich_string(ws, r, lxw_col_t(c), list.data(), nullptr);
    }

    bool writeXlsx(const QString &path, bool inlineTexts, const QList<SheetData> &sheets)
    {
        lxw_workbook_options options {};
        // Constant-memory mode writes texts inline in the cells rather than in a shared string
        // table.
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
                    // An invalid cell is skipped, so the sheet has no cell there at all.
                    if (!cell.isValid())
                        continue;
                    if (cell.typeId() == QMetaType::QDate) {
                        const QDate d = cell.toDate();
                        // The date is written at midnight as a serial number shown in the
                        // yyyy-mm-dd format.
                        lxw_datetime when { d.year(), d.month(), d.day(), 0, 0, 0 };
                        worksheet_write_datetime(ws, r, lxw_col_t(c), &when, dateFormat);
                    } else if (cell.typeId() == QMetaType::QStringList) {
                        writeRuns(ws, r, c, cell.toStringList(), bold);
                    } else if (cell.typeId() == QMetaType::QString) {
                        worksheet_write_string(ws, r, lxw_col_t(c),
                                               cell.toString().toUtf8().constData(), nullptr);
                    } else {
                        // Any other type, int included, is written as a double.
                        worksheet_write_number(ws, r, lxw_col_t(c), cell.toDouble(), nullptr);
                    }
                }
            }
        }
        // The file is written and the book freed only here, so write errors show up only in this
        // result.
        return workbook_close(book) == LXW_NO_ERROR;
    }

    // The sheet's XML made piece by piece as libzip reads it.
    struct SheetStream
    {
        // The next chunk of XML; an empty result ends the part.
        std::function<QByteArray()> next; // empty after the last
        // The chunk being copied out, with `at` as the offset of its first byte not yet copied.
        QByteArray pending;
        qsizetype at = 0;
        // Set once `next` has given an empty chunk; after that readSheet gives no more bytes.
        bool done = false;
        // Holds the error that ZIP_SOURCE_ERROR reports, set for unsupported commands.
        zip_error_t error;
    };

    // A libzip source callback over a SheetStream: the part's size is never known in advance, so
    // libzip reads until a read returns 0.
    zip_int64_t readSheet(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *s = static_cast<SheetStream *>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT:
            // An emptied stat leaves the size unknown.
            zip_stat_init(static_cast<zip_stat_t *>(data));
            return sizeof(zip_stat_t);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, length);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        case ZIP_SOURCE_READ: {
            auto *out = static_cast<char *>(data);
            zip_uint64_t given = 0;
            // Fills `length` bytes across chunk borders: with length 10, pending "abcdef" at 0 and
            // then a chunk "ghij", it copies 6 bytes, pulls the next chunk and copies 4 more.
            // Fewer bytes come back only at the end.
            while (given < length) {
                if (s->at == s->pending.size()) {
                    if (s->done)
                        break;
                    s->pending = s->next();
                    s->at = 0;
                    // An empty chunk has size 0 and `at` is 0, so on the next pass the loop stops
                    // at the `done` check.
                    s->done = s->pending.isEmpty();
                    continue;
                }
                const auto n = std::min<zip_uint64_t>(length - given, zip_uint64_t(s->pending.size() - s->at));
                memcpy(out + given, s->pending.constData() + s->at, n);
                s->at += qsizetype(n);
                given += n;
            }
            return zip_int64_t(given);
        }
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    // Reads one "Field:" line of /proc/self/status: "VmRSS:   12345 kB" gives 12345 after the
    // field name is cut off, the rest trimmed and split at spaces. Gives -1 when the file or the
    // field is missing.
    qint64 statusKiB(const char *field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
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
    // The header row comes first and the given rows follow it.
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
    // QFile::copy does not overwrite an existing file, so any old copy is removed first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    const QByteArray part("xl/worksheets/sheet1.xml");
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(to).constData(), 0, &error);
    if (!zip)
        return false;
    QByteArray sheet;
    // When the sheet part is missing, `sheet` stays empty and an empty part is written in its
    // place.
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
    // On success zip_file_add takes the source over; otherwise it is still ours to free.
    if (!replaced)
        zip_source_free(source);
    return zip_close(zip) == 0 && replaced;
}

std::function<QByteArray(qint64 piece)> longSharedTexts(qint64 count, qint64 chars)
{
    // Piece 7 with `chars` 5 gives "<si><t>7xxxx</t></si>". A number longer than `chars` gets no
    // padding, and pieces from `count` on are empty, which ends the part.
    return [count, chars](qint64 piece) -> QByteArray {
        if (piece >= count)
            return {};
        const QByteArray number = QByteArray::number(piece);
        return "<si><t>" + number + QByteArray(std::max<qint64>(0, chars - number.size()), 'x')
            + "</t></si>";
    };
}

bool writeStreamedWorkbook(const QString &path,
                           const std::function<QByteArray(qint64 piece)> &piece,
                           const std::function<QByteArray(qint64 piece)> &sharedStrings)
{
    // libxlsxwriter makes the workbook around the sheet (with a shared text, for the part of
    // them to be there); its parts are then replaced.
    QList<QVariantList> rows;
    // One text cell makes libxlsxwriter write a sharedStrings.xml part, which is then overwritten.
    if (sharedStrings)
        rows.append({ QStringLiteral("shared") });
    if (!writeXlsx(path, false, { { QStringLiteral("Sheet1"), rows } }))
        return false;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!zip)
        return false;
    // Each stream gives `start`, then pieces 0, 1, ... until one is empty, then `end`, then only
    // empty chunks. `next` runs from -1 (start) through the piece numbers to -2 (ended). With
    // pieces "A" and then "", the chunks are start, "A", end, "".
    const auto stream = [](const QByteArray &start, const std::function<QByteArray(qint64)> &piece,
                           const QByteArray &end) {
        auto s = std::make_unique<SheetStream>();
        zip_error_init(&s->error);
        s->next = [start, piece, end, next = qint64(-1)]() mutable -> QByteArray {
            if (next == -1) {
                ++next;
                return start;
            }
            if (next >= 0) {
                if (QByteArray pieceText = piece(next++); !pieceText.isEmpty())
                    return pieceText;
                next = -2;
                return end;
            }
            return {};
        };
        return s;
    };
    const QByteArray declaration
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // The streams have to outlive zip_close(), which is when libzip pulls their data through
    // readSheet.
    std::vector<std::unique_ptr<SheetStream>> streams;
    streams.push_back(stream(declaration + "<worksheet " + main + "><sheetData>", piece,
                             "</sheetData></worksheet>"));
    if (sharedStrings)
        streams.push_back(stream(declaration + "<sst " + main + ">", sharedStrings, "</sst>"));
    // Names match stream positions: the sheet is always first, and the shared texts second only
    // when given.
    const char *names[] = { "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml" };
    bool added = true;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        zip_source_t *source = zip_source_function(zip, readSheet, streams[i].get());
        const zip_int64_t index
            = source ? zip_file_add(zip, names[i], source, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            zip_source_free(source);
            added = false;
        } else {
            // Deflate at level 1, the fastest, for parts of hundreds of mebibytes.
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
        }
    }
    return zip_close(zip) == 0 && added;
}

ChildRun runWithMemoryBound(qint64 moreBytes, const std::function<QByteArray()> &work)
{
    ChildRun run;
    int channel[2];
    if (pipe(channel) != 0)
        return run;
    // The size is read before fork(), so the child starts at this same address-space size and the
    // limit is that size plus `moreBytes`. For example, 500000 KiB and 1 GiB more give 512000000 +
    // 1073741824 bytes.
    const qint64 sizeKiB = statusKiB("VmSize:");
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const rlimit bound { rlim_t(sizeKiB * 1024 + moreBytes), rlim_t(sizeKiB * 1024 + moreBytes) };
        setrlimit(RLIMIT_AS, &bound);
        // The peak from here on: the resident size the child starts with is not this process's.
        QFile peak(QStringLiteral("/proc/self/clear_refs"));
        // Writing "5" to clear_refs resets the process's peak resident size (VmHWM) to its current
        // resident size.
        if (peak.open(QIODevice::WriteOnly))
            peak.write("5");
        peak.close();
        const qint64 startKiB = statusKiB("VmRSS:");
        QByteArray output;
        try {
            output = work();
        } catch (...) {
            _exit(3); // never back into the test's own code
        }
        // The first line of the output is the growth in KiB; what `work` returned follows it.
        output.prepend(QByteArray::number(statusKiB("VmHWM:") - startKiB) + '\n');
        qsizetype written = 0;
        while (written < output.size()) {
            const ssize_t n = write(channel[1], output.constData() + written, size_t(output.size() - written));
            // _exit skips destructors and atexit handlers, so the child does not clean up anything
            // it shares with the test process.
            if (n <= 0)
                _exit(2);
            written += n;
        }
        _exit(0);
    }
    // The parent closes its write end so that the read below ends once the child's end closes.
    close(channel[1]);
    if (child < 0) {
        close(channel[0]);
        return run;
    }
    char buffer[4096];
    ssize_t n;
    // The pipe is read to its end before waitpid, so a large output cannot leave the child blocked
    // on a full pipe.
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, n);
    close(channel[0]);
    int status = 0;
    // Exit status 0 alone counts. A child killed by a signal, or ending with 2 or 3, leaves
    // `finished` false and the output unparsed.
    if (waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        const qsizetype line = run.output.indexOf('\n');
        // The line must hold at least one character before its newline; an output without a
        // newline gives -1 here and leaves `finished` false.
        run.finished = line > 0;
        run.grownKiB = run.output.left(line).toLongLong();
        run.output.remove(0, line + 1);
    }
    return run;
}

} // namespace tavelro::test
