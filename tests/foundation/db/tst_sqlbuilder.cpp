// The statement builder on its own: what text and values each back end gets.

#include "foundation/db/dberror.h"
#include "foundation/db/model.h"
#include "foundation/db/sql.h"

#include <QTest>

using namespace tavelro;
using namespace tavelro::db;

// Registers Sql as a meta-type, which lets the data-driven comparison below keep statements in
// QTest columns and fetch them with QFETCH.
Q_DECLARE_METATYPE(tavelro::db::Sql)

class TestSqlBuilder : public QObject
{
    Q_OBJECT

private slots:
    void valuesTravelInOrder()
    {
        // Three parts with their own values are joined with +. The rendered values must follow the
        // placeholders from left to right, and the quote in a'b stays a bound value rather than
        // entering the text.
        Sql s = Sql("select * from hy_hy where bianhao=?", {QStringLiteral("a'b")})
            + Sql(" and ") + Sql::contains(Sql("ming"), QStringLiteral("50%_off"))
            + Sql(" and userid=?", {7});
        // Sql::contains escapes % and _ with a backslash and wraps the text in %, so 50%_off
        // becomes %50\%\_off% and matches only literally.
        const auto lite = s.render(Backend::Sqlite);
        QCOMPARE(lite.text, QStringLiteral("select * from hy_hy where bianhao=? and ming like ? escape '\\' and userid=?"));
        QCOMPARE(lite.values, (QVariantList {QStringLiteral("a'b"), QStringLiteral("%50\\%\\_off%"), 7}));
        // The service back end swaps like for its case-insensitive ilike and gets the same value
        // list.
        const auto pg = s.render(Backend::Postgres);
        QVERIFY(pg.text.contains(QStringLiteral("ming ilike ?")));
        QCOMPARE(pg.values, lite.values);
    }

    // The embedded full-text table is asked for a text's last seven characters, the service
    // back end's trigram indexes for its last ten: ten characters of a phone number still hold
    // its network's prefix, whose trigrams the embedded table reads for every member's phone.
    void trigramLookupsReadTheTextsEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("embedded");
        QTest::addColumn<QString>("service");
        QTest::newRow("a phone number's part")
            << QStringLiteral("1381000000") << QStringLiteral("1000000")
            << QStringLiteral("1381000000");
        // Eighteen characters: the last seven, 1011234, go to the embedded table and the last ten,
        // 9001011234, to the trigram indexes.
        QTest::newRow("an identity number") << QStringLiteral("330105199001011234")
                                            << QStringLiteral("1011234")
                                            << QStringLiteral("9001011234");
        // A text shorter than both tails goes whole to both back ends.
        QTest::newRow("three characters")
            << QStringLiteral("K15") << QStringLiteral("K15") << QStringLiteral("K15");
    }

    void trigramLookupsReadTheTextsEnd()
    {
        QFETCH(QString, text);
        QFETCH(QString, embedded);
        QFETCH(QString, service);
        const Sql::TrigramIndex index { .table = QStringLiteral("hy_hy"),
                                        .key = QStringLiteral("hyid"),
                                        .searchTable = QStringLiteral("hy_hy_search") };
        const Sql found
            = Sql::trigramCandidates(Sql("a.hyid"), index, { QStringLiteral("dianhua") }, text);
        // The embedded back end binds a single match expression, the column in braces followed by
        // the quoted tail. The service back end binds the tail wrapped in % as a single pattern.
        QCOMPARE(found.render(Backend::Sqlite).values,
                 QVariantList { QStringLiteral("{dianhua} : \"%1\"").arg(embedded) });
        QCOMPARE(found.render(Backend::Postgres).values, QVariantList { u'%' + service + u'%' });
    }

    void identifiersRefuseAnythingButNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        // Only the plain and the dotted names pass. A quote, a blank, a comment marker, an empty
        // name and Chinese characters each make Sql::identifier throw.
        QTest::newRow("plain") << "hy_hy" << true;
        QTest::newRow("qualified") << "yqb_chushi.jldanwei" << true;
        QTest::newRow("quote") << "hy_hy'" << false;
        QTest::newRow("blank") << "hy hy" << false;
        QTest::newRow("comment") << "hy_hy--" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("chinese") << "会员" << false;
    }
    void identifiersRefuseAnythingButNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        // A refusal is a thrown DbError; any other exception leaves the function and fails the
        // row. A valid row passes only when nothing was thrown.
        bool threw = false;
        try {
            Sql::identifier(name);
        } catch (const DbError &) {
            threw = true;
        }
        QCOMPARE(!threw, valid);
    }

    void theEmbeddedFileDropsDatabaseQualifiers_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("embedded");
        // The qualifiers yqb, yonghu, duanxin and yqb_chushi are dropped in any letter case, and
        // also in front of an index name in CREATE INDEX.
        QTest::addRow("each database")
            << "select * from yqb.hy_hy, yonghu.yonghu, duanxin.fslb, yqb_chushi.jldanwei"
            << "select * from hy_hy, yonghu, fslb, jldanwei";
        QTest::addRow("any case") << "delete from DUANXIN.fslb"
                                  << "delete from fslb";
        QTest::addRow("index of a database")
            << "CREATE INDEX IF NOT EXISTS duanxin.ix_fslb_1 ON fslb (yhid)"
            << "CREATE INDEX IF NOT EXISTS ix_fslb_1 ON fslb (yhid)";
        // yonghu.dianhua names a column of the yonghu table and stays. Only yonghu.yonghu, the
        // table in its database, loses its qualifier.
        QTest::addRow("a column of the accounts table")
            << "select yonghu.dianhua from yonghu.yonghu"
            << "select yonghu.dianhua from yonghu";
        QTest::addRow("aliases and other tables' columns")
            << "select a.yhid, hy_hy.yqb from hy_hy a"
            << "select a.yhid, hy_hy.yqb from hy_hy a";
        // Names inside single or double quotes are left alone. A qualifier must also be the whole
        // word, so myyqb and yqb_x keep theirs.
        QTest::addRow("quoted text") << "select 'yonghu.yonghu', \"duanxin.fslb\" from yqb.hy_hy"
                                     << "select 'yonghu.yonghu', \"duanxin.fslb\" from hy_hy";
        QTest::addRow("a longer name") << "select * from myyqb.t, yqb_x.t"
                                       << "select * from myyqb.t, yqb_x.t";
    }
    void theEmbeddedFileDropsDatabaseQualifiers()
    {
        QFETCH(QString, statement);
        QFETCH(QString, embedded);
        QCOMPARE(embeddedStatement(statement), embedded);
    }

    void bindingConvertsDatesAndMoney()
    {
        // A date binds as yyyy-MM-dd text and a date-time as yyyy-MM-dd HH:mm:ss with no zone. A
        // Decimal binds as its raw integer, here 1500000.
        const Sql s = Sql("select ?, ?, ?", {QDate(2024, 2, 29), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)),
                                             QVariant::fromValue(Decimal::fromRaw(1500000))});
        const auto r = s.render(Backend::Sqlite);
        QCOMPARE(r.values.at(0).toString(), QStringLiteral("2024-02-29"));
        QCOMPARE(r.values.at(1).toString(), QStringLiteral("2024-01-02 03:04:05"));
        QCOMPARE(r.values.at(2).toLongLong(), 1500000);
    }

    // Two statements are the same when either back end gets the same text and values from them:
    // a value of another type that binds alike is the same; a node differs where its back end's
    // rendering does.
    void statementsCompareAsEachBackEndRunsThem_data()
    {
        QTest::addColumn<Sql>("a");
        QTest::addColumn<Sql>("b");
        QTest::addColumn<bool>("same");
        const QDateTime t(QDate(2024, 3, 1), QTime(0, 0));
        QTest::newRow("the same parts") << Sql(" and a.x>=?", {t}) << Sql(" and a.x>=?", {t}) << true;
        // These are equal because the date-time binds as the text 2024-03-01 00:00:00, exactly the
        // string on the other side.
        QTest::newRow("a time and its text") << Sql(" and a.x>=?", {t})
                                             << Sql(" and a.x>=?", {QStringLiteral("2024-03-01 00:00:00")}) << true;
        QTest::newRow("another value") << Sql(" and a.x>=?", {t}) << Sql(" and a.x>=?", {t.addSecs(1)}) << false;
        QTest::newRow("another text") << Sql(" and a.x>=?", {t}) << Sql(" and a.x>?", {t}) << false;
        // perBackend gives its first part to the embedded back end and its second to the service
        // one. A difference in the second part alone still makes the statements unequal.
        QTest::newRow("apart on the service back end only")
            << Sql::perBackend(Sql(" and a"), Sql(" and b")) << Sql::perBackend(Sql(" and a"), Sql(" and c")) << false;
        // Two empty statements render alike, so they compare equal.
        QTest::newRow("nothing") << Sql() << Sql() << true;
    }

    void statementsCompareAsEachBackEndRunsThem()
    {
        QFETCH(Sql, a);
        QFETCH(Sql, b);
        QFETCH(bool, same);
        // == and != must give opposite answers for every row.
        QCOMPARE(a == b, same);
        QCOMPARE(a != b, !same);
    }
};

QTEST_GUILESS_MAIN(TestSqlBuilder)
#include "tst_sqlbuilder.moc"
