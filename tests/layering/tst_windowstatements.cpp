// Every statement lives in an engine: no file of a windows folder, nor of the shell, builds a
// statement, opens a transaction or calls the database. A window that needs rows calls its
// engine, which is tested without a display. The list windows hand the statement their engine
// built to the list mechanism, which runs it.
//
// A link check cannot see this: the window libraries must link their engines, and those link
// the database library, so a window can reach the connection through them. The sources can.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What betrays a statement in a window's source, once comments and literals are blanked.
const QList<QRegularExpression> &codeRules()
{
    static const QList<QRegularExpression> rules {
        // The connection's and the row locks' calls.
        QRegularExpression(uR"(\b(GetRecordset|Execute\w*|openCursor|Insert|lockForUse|lockForChange)\s*\()"_s),
        // Statement text, or one of the dialect's pieces of it.
        QRegularExpression(uR"(\bSql\s*[({]|\bSql::\w)"_s),
        QRegularExpression(uR"(\b(Transaction|Savepoint|Cursor)\b)"_s),
        QRegularExpression(uR"(\bQSql\w*)"_s),
    };
    return rules;
}

// What shows in the text with its literals: includes that only a file running statements needs
// (the statement type itself, sql.h, may be held and handed on), and a statement written into a
// variable of its own.
const QList<QRegularExpression> &literalRules()
{
    static const QList<QRegularExpression> rules {
        QRegularExpression(uR"(#\s*include\s*[<"](foundation/db/(adoconn|transaction|cursor|rowlock)\.h|QtSql\b[^>"]*|QSql\w*)[>"])"_s),
        QRegularExpression(uR"(\bSql\s+\w+\s*[({]\s*(u8|u|L)?")"_s),
    };
    return rules;
}

// The source with comments blanked, and with string and character literals blanked too when
// `literals` is set; lines stay where they were.
QString blanked(const QString &source, bool literals)
{
    QString out = source;
    enum class In { Code, LineComment, BlockComment, String, Char } in = In::Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        auto blank = [&](qsizetype at) {
            if (out.at(at) != u'\n')
                out[at] = u' ';
        };
        switch (in) {
        case In::Code:
            if (c == u'/' && next == u'/') {
                in = In::LineComment;
                blank(i);
            } else if (c == u'/' && next == u'*') {
                in = In::BlockComment;
                blank(i);
                blank(++i);
            } else if (c == u'"') {
                in = In::String;
            } else if (c == u'\'' && !(i > 0 && out.at(i - 1).isLetterOrNumber())) {
                // A digit separator (1'000) opens no character literal.
                in = In::Char;
            }
            break;
        case In::LineComment:
            if (c == u'\n')
                in = In::Code;
            else
                blank(i);
            break;
        case In::BlockComment:
            if (c == u'*' && next == u'/') {
                blank(i);
                blank(++i);
                in = In::Code;
            } else {
                blank(i);
            }
            break;
        case In::String:
        case In::Char: {
            const QChar end = in == In::String ? u'"' : u'\'';
            if (c == u'\\') {
                if (literals)
                    blank(i);
                if (i + 1 < out.size() && literals)
                    blank(i + 1);
                ++i;
            } else if (c == end) {
                in = In::Code;
            } else if (literals) {
                blank(i);
            }
            break;
        }
        }
    }
    return out;
}

// "line: text" of each place in the source that runs or builds a statement.
QStringList findings(const QString &source)
{
    QStringList found;
    const QStringList withLiterals = blanked(source, false).split(u'\n');
    const QStringList code = blanked(source, true).split(u'\n');
    for (qsizetype n = 0; n < code.size(); ++n) {
        bool hit = false;
        for (const QRegularExpression &rule : literalRules())
            hit = hit || rule.match(withLiterals.at(n)).hasMatch();
        for (const QRegularExpression &rule : codeRules())
            hit = hit || rule.match(code.at(n)).hasMatch();
        if (hit)
            found << QStringLiteral("%1: %2").arg(n + 1).arg(withLiterals.at(n).trimmed());
    }
    return found;
}

// The window code of the tree, relative to its root: every subsystem's windows folder (found,
// not listed, so a new subsystem is held too) and the shell.
QStringList windowSources(const QDir &root)
{
    QStringList folders { QStringLiteral("shell") };
    for (const QString &subsystem : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (root.exists(subsystem + QStringLiteral("/windows")))
            folders << subsystem + QStringLiteral("/windows");
    }
    QStringList files;
    for (const QString &folder : std::as_const(folders)) {
        QDirIterator it(root.filePath(folder), { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << root.relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

} // namespace

class TestWindowStatements : public QObject
{
    Q_OBJECT

private slots:
    void rules_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("caught");

        QTest::newRow("reads rows") << u"const auto rs = m_conn.GetRecordset(q);"_s << true;
        QTest::newRow("writes") << u"conn.ExecuteSql(q);"_s << true;
        QTest::newRow("inserts") << u"conn.Insert(u\"hy_dian\"_s, { { \"ming\", x } });"_s << true;
        QTest::newRow("opens a cursor") << u"auto c = conn.openCursor(q);"_s << true;
        QTest::newRow("locks a row") << u"db::lockForChange(conn, \"hy_hy\", \"hyid\", id, u);"_s << true;
        QTest::newRow("writes statement text")
            << u"return db::Sql(\"select ming from hy_dian where userid=?\", { id });"_s << true;
        QTest::newRow("statement in a variable") << u"db::Sql q(\"select 1\");"_s << true;
        QTest::newRow("braced statement") << u"const Sql q{ \"delete from t\" };"_s << true;
        QTest::newRow("dialect piece") << u"return a + db::Sql::forUse();"_s << true;
        QTest::newRow("transaction guard") << u"db::Transaction transaction(conn);"_s << true;
        QTest::newRow("Qt's query") << u"QSqlQuery query(db);"_s << true;
        QTest::newRow("includes the connection") << u"#include \"foundation/db/adoconn.h\""_s << true;
        QTest::newRow("includes Qt's SQL") << u"#include <QSqlDatabase>"_s << true;
        QTest::newRow("second of several lines")
            << u"int a;\n/* a */ const auto rs = conn.GetRecordset(\n    q);"_s << true;

        QTest::newRow("calls its engine")
            << u"return accounts::storeListSelect(session().userid());"_s << false;
        QTest::newRow("holds a statement") << u"tavelro::db::Sql selectPart() const override;"_s
                                           << false;
        QTest::newRow("passes a statement on") << u"void showReminder(const db::Sql &condition);"_s
                                               << false;
        QTest::newRow("includes the statement type") << u"#include \"foundation/db/sql.h\""_s << false;
        QTest::newRow("line comment") << u"x = 1; // not conn.GetRecordset(q) here"_s << false;
        QTest::newRow("block comment")
            << u"/* db::Transaction t(conn);\n   conn.ExecuteSql(q); */ int y = 2;"_s << false;
        QTest::newRow("text shown") << u"msg(u\"Execute( Sql( \\\" GetRecordset(\"_s);"_s << false;
        QTest::newRow("quote character") << u"if (c == '\"') conn.close();"_s << false;
        QTest::newRow("name ending in Sql") << u"auto q = memberListSql(id);"_s << false;
        QTest::newRow("name ending in Insert") << u"m_grid.afterInsert(row);"_s << false;
    }

    void rules()
    {
        QFETCH(QString, source);
        QFETCH(bool, caught);
        QCOMPARE(!findings(source).isEmpty(), caught);
    }

    void windowsRunNoStatement()
    {
        const QDir root(QStringLiteral(TAVELRO_SOURCE_DIR));
        const QStringList files = windowSources(root);
        // The walk itself must find the window code, or the check would pass on nothing.
        QVERIFY(files.contains(QStringLiteral("shell/startup.cpp")));
        QVERIFY(files.size() > 50);

        QStringList offenders;
        for (const QString &path : files) {
            QFile file(root.filePath(path));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            for (const QString &finding : findings(QString::fromUtf8(file.readAll())))
                offenders << path + u':' + finding;
        }
        // One line each: a failure's own message is cut short.
        for (const QString &offender : std::as_const(offenders))
            qWarning().noquote() << offender;
        QVERIFY2(offenders.isEmpty(),
                 qPrintable(QString::number(offenders.size())
                            + QStringLiteral(" lines of window code run or write a statement (listed "
                                             "above): move them to the subsystem's engine")));
    }
};

QTEST_GUILESS_MAIN(TestWindowStatements)
#include "tst_windowstatements.moc"
