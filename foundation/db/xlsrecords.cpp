// The gsf headers come first: glib names a member "signals", which Qt's headers make a keyword.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include "xlsrecords.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

namespace tavelro::db {

namespace {

    // Record types of the workbook stream (BIFF5 and BIFF8).
    enum : quint16 {
        Bof = 0x0809,
        Eof = 0x000A,
        BoundSheet = 0x0085,
        Formula = 0x0006,
        String = 0x0207,
        Continue = 0x003C,
        RString = 0x00D6,
        SharedFormula = 0x04BC,
        Number = 0x0203,
        Rk = 0x027E,
        MulRk = 0x00BD,
    };

    quint16 u16(QByteArrayView data, qsizetype at)
    {
        return qFromLittleEndian<quint16>(data.data() + at);
    }

    quint32 u32(QByteArrayView data, qsizetype at)
    {
        return qFromLittleEndian<quint32>(data.data() + at);
    }

    double f64(QByteArrayView data, qsizetype at)
    {
        double value;
        std::memcpy(&value, data.data() + at, sizeof value);
        return qFromLittleEndian(value);
    }

    // A number kept in 32 bits: a whole number of 30 bits or the upper 30 bits of a double,
    // either of them a hundred times the value when its lowest bit says so.
    double rkValue(quint32 rk)
    {
        double value;
        if (rk & 0x02) {
            value = qint32(rk) >> 2;
        } else {
            const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
            std::memcpy(&value, &bits, sizeof value);
        }
        return (rk & 0x01) ? value / 100 : value;
    }

    // The `length` bytes from `at`, fewer where the data ends first.
    QByteArray bytes(QByteArrayView data, qsizetype at, qsizetype length)
    {
        return data.sliced(at, std::min(length, data.size() - at)).toByteArray();
    }

    struct Record
    {
        quint16 type = 0;
        QByteArrayView body;
        qsizetype next = 0; // where the record after it begins
    };

    std::optional<Record> recordAt(const QByteArray &stream, qsizetype at)
    {
        if (at < 0 || at + 4 > stream.size())
            return std::nullopt;
        const quint16 length = u16(stream, at + 2);
        if (at + 4 + length > stream.size())
            return std::nullopt;
        return Record { u16(stream, at), QByteArrayView(stream).sliced(at + 4, length),
                        at + 4 + length };
    }

    // A BIFF8 text at `at` of the record's body: its length, its flags and its characters, one
    // byte each or two; a long one goes on in the CONTINUE records after, each starting with
    // flags of its own.
    std::optional<QString> unicodeText(const QByteArray &stream, const Record &record, qsizetype at)
    {
        QByteArrayView body = record.body;
        if (at + 3 > body.size())
            return std::nullopt;
        qsizetype left = u16(body, at);
        bool wide = body.at(at + 2) & 1;
        at += 3;
        qsizetype next = record.next;
        QString text;
        for (;;) {
            const int width = wide ? 2 : 1;
            const qsizetype fits = std::min<qsizetype>(left, (body.size() - at) / width);
            for (qsizetype i = 0; i < fits; ++i, at += width)
                text += QChar(wide ? u16(body, at) : quint8(body.at(at)));
            left -= fits;
            if (left == 0)
                return text;
            const std::optional<Record> more = recordAt(stream, next);
            if (!more || more->type != Continue || more->body.isEmpty())
                return std::nullopt;
            body = more->body;
            wide = body.at(0) & 1;
            at = 1;
            next = more->next;
        }
    }

    // The size of the formula token at `at`, its code included; 0 for a token this does not know.
    qsizetype tokenSize(QByteArrayView t, qsizetype at)
    {
        const quint8 ptg = quint8(t.at(at));
        const qsizetype left = t.size() - at;
        if (ptg >= 0x20) {
            // Operand tokens come in three classes (0x20, 0x40, 0x60) of one size each.
            static const qsizetype sizes[0x20]
                = { 8, 3, 4, 5, 5, 9, 7, 7, 7, 3, 5, 9,  5, 9,  0, 0,
                    0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 11, 7, 11, 0, 0 };
            return sizes[ptg & 0x1F];
        }
        switch (ptg) {
        case 0x01: // a reference to a shared or array formula
        case 0x02:
            return 5;
        case 0x17: // a text: its length, flags, characters
            return left < 3 ? 0 : 3 + quint8(t.at(at + 1)) * ((t.at(at + 2) & 1) ? 2 : 1);
        case 0x19: // an attribute; a choice carries its jump table
            if (left < 4)
                return 0;
            return (t.at(at + 1) & 0x04) ? 4 + 2 * (u16(t, at + 2) + 1) : 4;
        case 0x1C:
        case 0x1D:
            return 2;
        case 0x1E:
            return 3;
        case 0x1F:
            return 9;
        default:
            return ptg >= 0x03 && ptg <= 0x16 ? 1 : 0; // operators, parentheses, a missing argument
        }
    }

    bool isTextFunction(quint16 id)
    {
        // MID, REPT, TEXT, DOLLAR, FIXED, CHAR, LOWER, UPPER, PROPER, LEFT, RIGHT, TRIM, REPLACE,
        // SUBSTITUTE, T, CLEAN, CONCATENATE.
        static const quint16 ids[]
            = { 31, 30, 48, 13, 14, 111, 112, 113, 114, 115, 116, 118, 119, 120, 130, 162, 336 };
        return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
    }

    std::optional<QByteArray> workbookStream(const QString &path)
    {
        static const bool initialised = [] {
            gsf_init();
            return true;
        }();
        Q_UNUSED(initialised);
        GError *error = nullptr;
        GsfInput *file = gsf_input_stdio_new(QFile::encodeName(path).constData(), &error);
        if (!file) {
            g_clear_error(&error);
            return std::nullopt;
        }
        GsfInfile *compound = gsf_infile_msole_new(file, &error);
        g_object_unref(file);
        if (!compound) {
            g_clear_error(&error);
            return std::nullopt;
        }
        GsfInput *stream = gsf_infile_child_by_name(compound, "Workbook");
        if (!stream)
            stream = gsf_infile_child_by_name(compound, "Book"); // Excel 5/95
        std::optional<QByteArray> data;
        if (stream) {
            const gsf_off_t size = gsf_input_size(stream);
            QByteArray bytes(qsizetype(size), Qt::Uninitialized);
            if (size >= 0
                && (size == 0
                    || gsf_input_read(stream, size_t(size),
                                      reinterpret_cast<guint8 *>(bytes.data()))))
                data = std::move(bytes);
            g_object_unref(stream);
        }
        g_object_unref(compound);
        return data;
    }

    QString errorText(quint8 code)
    {
        switch (code) {
        case 0x00:
            return QStringLiteral("#NULL!");
        case 0x07:
            return QStringLiteral("#DIV/0!");
        case 0x0F:
            return QStringLiteral("#VALUE!");
        case 0x17:
            return QStringLiteral("#REF!");
        case 0x1D:
            return QStringLiteral("#NAME?");
        case 0x24:
            return QStringLiteral("#NUM!");
        default:
            return QStringLiteral("#N/A");
        }
    }

    ExcelCell textCell(QString text)
    {
        // An empty text saved for a formula is what a writer that computes nothing leaves.
        if (text.isEmpty())
            return { ExcelCell::Kind::NoValue, {}, 0 };
        return { ExcelCell::Kind::Text, std::move(text), 0 };
    }

} // namespace

bool formulaGivesText(const QByteArray &tokens)
{
    qsizetype at = 0;
    quint8 last = 0;
    quint16 function = 0;
    while (at < tokens.size()) {
        const qsizetype size = tokenSize(tokens, at);
        if (size == 0 || at + size > tokens.size())
            return false; // cannot tell
        const quint8 ptg = quint8(tokens.at(at));
        const bool sum = ptg == 0x19 && (tokens.at(at + 1) & 0x10);
        // Parentheses and attributes other than a sum leave the value as it was.
        if (ptg != 0x15 && (ptg != 0x19 || sum)) {
            last = ptg;
            if (ptg >= 0x20 && (ptg & 0x1F) == 0x01)
                function = u16(tokens, at + 1);
            else if (ptg >= 0x20 && (ptg & 0x1F) == 0x02)
                function = u16(tokens, at + 2) & 0x7FFF;
        }
        at += size;
    }
    if (last == 0x17 || last == 0x08) // a text, or texts joined with &
        return true;
    return last >= 0x20 && ((last & 0x1F) == 0x01 || (last & 0x1F) == 0x02)
        && isTextFunction(function);
}

std::optional<XlsCells> readXlsCells(const QString &path, int sheet)
{
    const std::optional<QByteArray> stream = workbookStream(path);
    if (!stream)
        return std::nullopt;
    std::optional<Record> record = recordAt(*stream, 0);
    if (!record || record->type != Bof || record->body.size() < 2)
        return std::nullopt;
    const bool biff8 = u16(record->body, 0) == 0x0600;

    // The workbook's part: where each sheet's records begin.
    QList<qsizetype> sheets;
    for (record = recordAt(*stream, record->next); record && record->type != Eof;
         record = recordAt(*stream, record->next)) {
        if (record->type == BoundSheet && record->body.size() >= 4)
            sheets.append(qFromLittleEndian<quint32>(record->body.data()));
    }
    if (!record || sheet < 0 || sheet >= sheets.size())
        return std::nullopt;

    XlsCells result;
    const auto put = [&](quint16 row, quint16 column, ExcelCell cell) {
        result.cells.insert(XlsCells::key(row, column), std::move(cell));
        result.rows = std::max(result.rows, row + 1);
    };
    // A number freexl may make a date text of, of its own calendar.
    const auto keepNumber = [&](quint16 row, quint16 column, double value) {
        result.numbers.insert(XlsCells::key(row, column), value);
    };
    // Formulas whose saved number may stand for a text: the cell and its tokens, or the first
    // cell of the shared formula it uses.
    QList<std::pair<quint32, QByteArray>> numbers;
    QList<std::pair<quint32, quint32>> sharedNumbers;
    QHash<quint32, QByteArray> sharedTokens;
    std::optional<quint32> textPending;

    record = recordAt(*stream, sheets.at(sheet));
    if (!record || record->type != Bof)
        return std::nullopt;
    int depth = 1; // a chart inside the sheet brings its own BOF ... EOF
    for (record = recordAt(*stream, record->next); record;
         record = recordAt(*stream, record->next)) {
        const QByteArrayView body = record->body;
        if (record->type == Bof) {
            ++depth;
        } else if (record->type == Eof) {
            if (--depth == 0)
                break;
        } else if (depth > 1) {
            continue;
        } else if (record->type == Formula && body.size() >= 20) {
            const quint16 row = u16(body, 0);
            const quint16 column = u16(body, 2);
            const quint32 key = XlsCells::key(row, column);
            textPending.reset();
            if (u16(body, 12) != 0xFFFF) {
                const double value = f64(body, 6);
                put(row, column,
                    { ExcelCell::Kind::Number, CAdoConnExcel::numberText(value), value });
                if (biff8 && body.size() >= 22) {
                    const QByteArray tokens = bytes(body, 22, u16(body, 20));
                    if (tokens.size() == 5 && tokens.at(0) == 0x01)
                        sharedNumbers.append(
                            { key, XlsCells::key(u16(tokens, 1), u16(tokens, 3)) });
                    else
                        numbers.append({ key, tokens });
                }
                continue;
            }
            switch (quint8(body.at(6))) {
            case 0: // the text follows in a STRING record
                put(row, column, { ExcelCell::Kind::NoValue, {}, 0 });
                textPending = key;
                break;
            case 1:
                put(row, column,
                    { ExcelCell::Kind::Text,
                      body.at(8) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), 0 });
                break;
            case 2:
                put(row, column, { ExcelCell::Kind::Text, errorText(quint8(body.at(8))), 0 });
                break;
            default: // an empty text
                put(row, column, { ExcelCell::Kind::NoValue, {}, 0 });
                break;
            }
        } else if (record->type == String && textPending) {
            // Excel 5/95 keeps the text in the workbook's code page, which is not read here.
            if (biff8) {
                const std::optional<QString> text = unicodeText(*stream, *record, 0);
                if (!text)
                    return std::nullopt;
                result.cells[*textPending] = textCell(*text);
            }
            textPending.reset();
        } else if (record->type == RString && body.size() >= 6) {
            ExcelCell cell { ExcelCell::Kind::NoValue, {}, 0 };
            if (biff8) {
                const std::optional<QString> text = unicodeText(*stream, *record, 6);
                if (!text)
                    return std::nullopt;
                cell = { text->isEmpty() ? ExcelCell::Kind::Empty : ExcelCell::Kind::Text, *text,
                         0 };
            }
            put(u16(body, 0), u16(body, 2), cell);
        } else if (record->type == Number && body.size() >= 14) {
            keepNumber(u16(body, 0), u16(body, 2), f64(body, 6));
        } else if (record->type == Rk && body.size() >= 10) {
            keepNumber(u16(body, 0), u16(body, 2), rkValue(u32(body, 6)));
        } else if (record->type == MulRk && body.size() >= 6) {
            // The row and its first column, then the format and number of each cell in turn,
            // then the last column.
            const quint16 row = u16(body, 0);
            const quint16 first = u16(body, 2);
            for (qsizetype i = 0; 4 + 6 * (i + 1) + 2 <= body.size(); ++i)
                keepNumber(row, quint16(first + i), rkValue(u32(body, 4 + 6 * i + 2)));
        } else if (record->type == SharedFormula && body.size() >= 10) {
            // Its range's first cell names it; its tokens stand behind every cell of the range.
            const quint32 first = XlsCells::key(u16(body, 0), quint8(body.at(4)));
            sharedTokens.insert(first, bytes(body, 10, u16(body, 8)));
        }
    }
    if (!record)
        return std::nullopt;

    // LibreOffice saves a formula's text result into an .xls as the number 0; a formula that can
    // only give a text therefore has no result here.
    const auto noValue = [&](quint32 key) {
        result.cells[key] = { ExcelCell::Kind::NoValue, {}, 0 };
    };
    for (const auto &[key, tokens] : std::as_const(numbers)) {
        if (formulaGivesText(tokens))
            noValue(key);
    }
    for (const auto &[key, first] : std::as_const(sharedNumbers)) {
        if (formulaGivesText(sharedTokens.value(first)))
            noValue(key);
    }
    return result;
}

} // namespace tavelro::db
