#include "foundation/db/setup/steps.h"
#include "foundation/db/dberror.h"
#include "foundation/db/keptfigures.h"
#include "foundation/db/model.h"
#include "foundation/db/namechars.h"
#include "foundation/db/recordset.h"
#include "foundation/db/setup/beside.h"
#include "foundation/db/setup/making.h"

#include <QDate>
#include <QLoggingCategory>
#include <QSqlQuery>

#include <limits>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace tavelro::db::setup {

namespace {

// Card numbers are stored without blanks at their ends; numbers written before keep theirs until
// this trims them, per account. A number whose trimmed form another member of the account has
// stays as it is, so two cards never merge into one number; the log names both members, and the
// shop renumbers one of them.
void trimCardNumbers(Session &s)
{
    struct Padded
    {
        qint64 hyid;
        qint64 userid;
        QString trimmed;
    };
    QList<Padded> padded;
    QSqlQuery rows = s.exec(Sql("select hyid,userid,bianhao from yqb.hy_hy order by hyid"));
    while (rows.next()) {
        const QString number = rows.value(2).toString();
        if (number != number.trimmed())
            padded.append({ rows.value(0).toLongLong(), rows.value(1).toLongLong(),
                            number.trimmed() });
    }
    rows.finish();
    for (const Padded &p : std::as_const(padded)) {
        QSqlQuery twin = s.exec(Sql("select hyid from yqb.hy_hy where userid=? and bianhao=?",
                                    { p.userid, p.trimmed }));
        if (twin.next()) {
            qCWarning(lcDb) << "card number of member" << p.hyid << "of account" << p.userid
                            << "keeps its blanks: member" << twin.value(0).toLongLong()
                            << "has the number without them";
            continue;
        }
        s.exec(Sql("update yqb.hy_hy set bianhao=? where hyid=?", { p.trimmed, p.hyid }));
    }
}

// The reminders find birthdays by the stored month and day (hy_hy.srmd), which every write of
// chusheng keeps. Existing members get it here: a day stored as the program writes it, set-wise;
// any other non-empty chusheng through the program's own reader, one by one, so that a day the
// program cannot read stays without one, as it matches no reminder.
void addBirthdayKeys(Session &s)
{
    addModelColumn(s, Database::Yqb, QStringLiteral("hy_hy"), QStringLiteral("srmd"));
    const Sql key = Sql("update yqb.hy_hy set srmd=") + Sql::month(Sql("chusheng")) + Sql("*100+")
        + Sql::day(Sql("chusheng")) + Sql(" where srmd is null");
    if (s.backend() == Backend::Postgres) {
        s.exec(key + Sql(" and chusheng is not null"));
    } else {
        // A day that does not exist ("1990-02-30") keeps its text through date() but not
        // through the day number.
        s.exec(key + Sql(" and length(chusheng)=10 and date(julianday(chusheng))=chusheng"));
        struct Key
        {
            qint64 hyid;
            int srmd;
        };
        QList<Key> keys;
        QSqlQuery rows = s.exec(Sql("select hyid,chusheng from yqb.hy_hy"
                                    " where srmd is null and chusheng is not null"));
        while (rows.next()) {
            const QDate d = readDate(rows.value(1));
            if (d.isValid())
                keys.append({ rows.value(0).toLongLong(), d.month() * 100 + d.day() });
        }
        rows.finish();
        for (const Key &k : std::as_const(keys))
            s.exec(Sql("update yqb.hy_hy set srmd=? where hyid=?", { k.srmd, k.hyid }));
    }
    createMissingTables(s);
}

} // namespace

const std::vector<Step> &steps()
{
    static const std::vector<Step> list {
        // The phone-bound state of an account.
        {2, [](Session &s) { s.plain(addColumnStatement(Database::Yonghu, u"yonghu", u"bangding", s.backend())); }},
        // What a recharge changed on the card, for its void.
        {3, [](Session &s) {
             s.plain(addColumnStatement(Database::Yqb, u"hy_caiwumx", u"jiudaoqi", s.backend()));
             s.plain(addColumnStatement(Database::Yqb, u"hy_caiwumx", u"yufuzeng", s.backend()));
         }},
        // The member list reads an account's members in key order from the first page on.
        {4, createMissingTables},
        // The goods list reads an account's goods in key order from the first page on.
        {5, createMissingTables},
        // An account's units once each; the unique index stands in for the plain one.
        {6, [](Session &s) {
             createMissingTables(s);
             s.plain(QStringLiteral("drop index if exists yqb.ix_hy_jldanwei_1"));
         }},
        {7, trimCardNumbers},
        {8, addBirthdayKeys},
        // Searches within card numbers, names and phones find their rows by trigram indexes.
        {9, createSearchIndexes},
        // A goods' movements are read in key order from the first page on.
        {10, createMissingTables},
        // The stock list's total reads the stock in goods order from indexes alone.
        {11, createMissingTables},
        // The points a sale earned, for its void.
        {12,
         [](Session &s) {
             addModelColumn(s, Database::Yqb, QStringLiteral("hy_caiwumx"), QStringLiteral("jifenzeng"));
         }},
        // An account's gifts once each; the unique index stands in for the plain one.
        {14, [](Session &s) {
             createMissingTables(s);
             s.plain(QStringLiteral("drop index if exists yqb.ix_hy_hyduihuan_1"));
         }},
        // The journal's totals over a period read the figures from the index of its times.
        // (On the service back end the index of the old columns steps aside for it, see
        // retireChangedIndexes().)
        {17,
         [](Session &s) {
             if (s.backend() == Backend::Sqlite)
                 s.plain(QStringLiteral("drop index if exists yqb.ix_hy_caiwumx_3"));
             createMissingTables(s);
         }},
        // A queued notice names its operation.
        {18,
         [](Session &s) {
             addModelColumn(s, Database::Duanxin, QStringLiteral("fslb"), QStringLiteral("bianhao"));
             createModelTables(s, Database::Duanxin);
         }},
        // The member reports' totals read the figures from an index of their own.
        {19, createMissingTables},
        // The journal's totals per kind, kept by triggers (filled beside the tills where the
        // upgrade could: on the embedded back end a range at a time, on the service back end from
        // the totals per day), and the first and last row of a kind found by an index.
        {20,
         [](Session &s) {
             createMissingTables(s);
             const bool filledBeside = landBeside(s);
             createRunningTotals(s, !filledBeside);
             if (filledBeside && s.backend() == Backend::Postgres)
                 sumKindTotalsFromTheDays(s);
         },
         { kindTotalsFilled(), dailyTotalsSummed() }},
        // The lists read their pages and searches from indexes: the timings in their order and
        // by member, a category's goods in key order (the index of categories gains the key),
        // goods by code, and trigram indexes of the members' addresses, identity and QQ
        // numbers, the timings' numbers and the goods' codes and names; on the service back end
        // the names and addresses by one and two characters too.
        {22,
         [](Session &s) {
             if (s.backend() == Backend::Sqlite) {
                 s.plain(QStringLiteral("drop index if exists yqb.ix_hy_shangpin_2"));
                 // The members' full-text table is made again with the columns searched since.
                 for (const char *trigger : { "ai", "ad", "au" })
                     s.plain(QStringLiteral("drop trigger if exists yqb.hy_hy_search_%1")
                                 .arg(QLatin1StringView(trigger)));
                 s.plain(QStringLiteral("drop table if exists yqb.hy_hy_search"));
             }
             createMissingTables(s);
             createSearchIndexes(s);
             landBeside(s);
         },
         { timingsSearchFilled() }},
        // A page of an account's journal reads its rows by an index of the account's keys, on
        // the embedded back end (the service back end's primary key is that index).
        {23, [](Session &s) { createModelTables(s, Database::Yqb); }},
        // The journal's operation numbers searched by a trigram index, and the figures of its
        // members' rows read from the index of members; its totals per day, kind, store and
        // operator, kept by triggers, and summed from the journal there already.
        {24,
         [](Session &s) {
             const Table &journal = *findTable(Database::Yqb, u"hy_caiwumx");
             // On the service back end the narrow index steps aside for the wide one
             // (retireChangedIndexes()).
             if (s.backend() == Backend::Sqlite)
                 dropChangedEmbeddedIndex(s, journal, 1); // the index of members
             createModelTable(s, journal);
             const bool filledBeside = landBeside(s);
             if (s.backend() == Backend::Sqlite) {
                 if (!filledBeside) {
                     for (const QString &statement :
                          searchIndexStatements(journal, Backend::Sqlite))
                         s.plain(statement);
                     s.plain(fillSearchTableStatement(journal));
                 }
             } else {
                 // Where the server lacks pg_trgm, the searches of members scan them already
                 // (version 9), and so do those of operation numbers.
                 const QString schema = trigramSchema(s);
                 if (!schema.isEmpty()) {
                     for (const QString &statement :
                          missingOnly(searchIndexStatements(journal, Backend::Postgres, schema),
                                      s.presentIndexes(Database::Yqb)))
                         s.plain(statement);
                 }
             }
             createModelTable(s, *findTable(Database::Yqb, u"hy_caiwurhz"));
             if (s.backend() == Backend::Postgres) {
                 // The journal stands still from here to the commit, and its triggers add to
                 // the totals from then on; on the embedded back end the set-up holds the file.
                 s.plain(QStringLiteral("LOCK TABLE yqb.hy_caiwumx IN SHARE ROW EXCLUSIVE MODE"));
             }
             for (const QString &statement : dailyTotalsStatements(s.backend()))
                 s.plain(statement);
             if (!filledBeside) {
                 for (const QString &statement : fillDailyTotalsStatements(s.backend()))
                     s.plain(statement);
             } else if (s.backend() == Backend::Postgres) {
                 s.plain(addCaughtUpDailyTotalsStatement());
             }
             if (s.backend() == Backend::Postgres)
                 s.plain(QStringLiteral("DROP TABLE IF EXISTS yqb.") + QLatin1StringView(DailyTotalsCatchUp));
         },
         { dailyTotalsFilled(), dailyTotalsSummed() }},
        // On the service back end a posting's update of a balance changes no indexed column, so
        // it stays on the row's page with room kept there, and writes no index; the grams of the
        // names and addresses take time in step with the text, by a function of a new name
        // whose indexes are made anew (an index made by the function before holds what it gave).
        {25,
         [](Session &s) {
             if (s.backend() != Backend::Postgres)
                 return;
             // Dropped here, the indexes would lock the members against every reader until the
             // upgrade commits; they step aside, and go after the commit with the function
             // before (dropRetiredIndexes()).
             putMemberIndexesAside(s);
             const Table &members = *findTable(Database::Yqb, u"hy_hy");
             // Pages written before get their room as their rows move on.
             s.plain(QStringLiteral("ALTER TABLE yqb.hy_hy SET (fillfactor=%1)")
                         .arg(members.fillfactor));
             createShortGramsIndexes(s);
         }},
        // The figures of members' rows of one store and operator from an index of them alone.
        {26, [](Session &s) { createModelTable(s, *findTable(Database::Yqb, u"hy_caiwumx")); }},
        // The first and last key of the timings that start on each day, kept by triggers, and
        // gathered from the timings there already.
        {27,
         [](Session &s) {
             createModelTable(s, *findTable(Database::Yqb, u"hy_jishirq"));
             keepFigures(s, timingDaysStatements(s.backend()), [&s] {
                 for (const QString &statement : fillTimingDaysStatements(s.backend()))
                     s.plain(statement);
             });
         },
         { timingDaysFilled(), timingDaysGathered() }},
        // The service back end's functions that give a period's first and last key; the
        // triggers stay as they are.
        {29,
         [](Session &s) {
             for (const QString &statement : timingDaysStatements(s.backend()))
                 s.plain(statement);
         }},
        // On the service back end the member reports' totals per card type, kept as rows that
        // each change of a member adds, and summed from the members there already (which the
        // upgrade holds still).
        {31,
         [](Session &s) {
             for (const QString &statement : memberTotalsStatements(s.backend()))
                 s.plain(statement);
             for (const QString &statement : fillMemberTotalsStatements(s.backend()))
                 s.plain(statement);
         }},
        // On the embedded back end the index of the characters and pairs of the members' names
        // and addresses, which the service back end keeps in GIN indexes; filled beside the
        // tills where the upgrade could.
        {32,
         [](Session &s) {
             if (s.backend() != Backend::Sqlite)
                 return;
             const Table &members = *findTable(Database::Yqb, u"hy_hy");
             s.plain(shortGramsTableStatement(members));
             keepFigures(s, shortGramsTriggers(members), [&] {
                 s.exec(fillShortGramsBetweenStatement(members),
                        { 0, std::numeric_limits<qint64>::max() });
             });
         },
         { memberGramsFilled() }},
        // On the service back end the members' card and phone numbers and the timings' numbers
        // are found by their characters and pairs too (made beside the tills as a rule, see
        // buildIndexesBeside()).
        {34,
         [](Session &s) {
             if (s.backend() == Backend::Postgres)
                 createShortGramsIndexes(s);
         }},
        // A store's and operator's journal rows in the order of their keys, from an index that
        // takes the place of the index of members (on the service back end that one steps aside,
        // see retireChangedIndexes()).
        {35, indexWithOtherColumns(u"hy_caiwumx", 1)},
        // On the embedded back end the timings of a unit by their keys.
        {37,
         [](Session &s) {
             if (s.backend() == Backend::Sqlite)
                 createModelTable(s, *findTable(Database::Yqb, u"hy_jishi"));
         }},
        // On the service back end the function of the characters and pairs replaced in place by
        // one that gives each text the same grams at less cost: the indexes stay as they are.
        {38,
         [](Session &s) {
             if (s.backend() == Backend::Postgres)
                 s.plain(shortGramsFunctionStatement());
         }},
        // On the service back end the timings of a unit too (made beside the tills as a rule,
        // see buildIndexesBeside()).
        {39,
         [](Session &s) {
             if (s.backend() == Backend::Postgres)
                 createModelTable(s, *findTable(Database::Yqb, u"hy_jishi"));
         }},
        // On the embedded back end the sets of the characters and pairs that the members' card
        // and phone numbers and the timings' numbers hold, filled beside the tills where the
        // upgrade could.
        {40,
         [](Session &s) {
             if (s.backend() != Backend::Sqlite)
                 return;
             for (const Table &t : tables()) {
                 if (t.serviceShortSearched.empty())
                     continue;
                 s.plain(numberGramsTableStatement(t));
                 keepFigures(
                     s, numberGramsTriggers(t),
                     [&] {
                         s.exec(fillNumberGramsBetweenStatement(t),
                                { 0, std::numeric_limits<qint64>::max() });
                     },
                     QLatin1StringView(t.name));
             }
         },
         { memberNumberGramsFilled(), timingNumberGramsFilled() }},
        // On the service back end the set of the characters of the members' names (made beside
        // the tills as a rule, see fillNameCharsBeside()).
        {41,
         [](Session &s) {
             if (s.backend() != Backend::Postgres || landBeside(s))
                 return;
             createNameChars(s);
             s.exec(fillNameCharsBetweenStatement(), { 0, std::numeric_limits<qint64>::max() });
         },
         { nameCharsGathered() }},
        // The timings' index of the list's order holds each one's member too, which a search by
        // member tests before it reads the timing (made beside the tills as a rule, see
        // buildIndexesBesideEmbedded() and buildIndexesBeside()).
        {42, indexWithOtherColumns(u"hy_jishi", 3)},
    };
    return list;
}

} // namespace tavelro::db::setup

namespace tavelro::db {

// The version a database stands at once every step has run: a step added to the list is run on
// the next start of every database the program opens, and only then.
int schemaVersion()
{
    return setup::steps().back().version;
}

} // namespace tavelro::db
