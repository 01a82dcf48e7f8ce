#include "keptfigures.h"
#include "namechars.h"

#include <QRegularExpression>

#include <functional>

namespace tavelro::db {

QString searchTableName(const Table &table)
{
    return QString::fromLatin1(table.name) + u"_search"_qs;
}

QStringList searchIndexStatements(Database db, Backend b, const QString &trgmSchema)
{
    QStringList out;
    for (const Table &t : tables()) {
        if (t.database == db)
            out << searchIndexStatements(t, b, trgmSchema);
    }
    return out;
}

QStringList searchIndexStatements(const Table &t, Backend b, const QString &trgmSchema)
{
    const QString schema = databaseName(t.database);
    const QString name = QString::fromLatin1(t.name);
    QStringList out;
    if (b == Backend::Postgres) {
        for (const char *c : t.searched)
            out << u"CREATE INDEX IF NOT EXISTS ix_%2_trgm_%3 ON %1.%2 USING gin (%3 \"%4\".gin_trgm_ops)"_qs
                       .arg(schema, name, QLatin1StringView(c), trgmSchema);
        return out;
    }
    if (t.searched.empty())
        return out;
    // External content: the index holds the trigrams only and reads nothing back, so the
    // triggers hand it the old values of a row to take out exactly what it put in.
    const QString fts = searchTableName(t);
    const QString key = QString::fromLatin1(t.key);
    const QString cols = joinColumns(t.searched);
    QStringList newValues, oldValues;
    for (const char *c : t.searched) {
        newValues << u"new."_qs + QLatin1StringView(c);
        oldValues << u"old."_qs + QLatin1StringView(c);
    }
    const QString insert = u"insert into %1(rowid,%2) values (new.%3,%4);"_qs.arg(
        fts, cols, key, newValues.join(u','));
    const QString remove = u"insert into %1(%1,rowid,%2) values ('delete',old.%3,%4);"_qs.arg(
        fts, cols, key, oldValues.join(u','));
    out << u"CREATE VIRTUAL TABLE IF NOT EXISTS %1.%2 USING fts5(%3, content='%4', "
           "content_rowid='%5', tokenize='trigram')"_qs.arg(schema, fts, cols, name, key);
    out << u"CREATE TRIGGER IF NOT EXISTS %1.%2_ai AFTER INSERT ON %3 BEGIN %4 END"_qs.arg(
        schema, fts, name, insert);
    out << u"CREATE TRIGGER IF NOT EXISTS %1.%2_ad AFTER DELETE ON %3 BEGIN %4 END"_qs.arg(
        schema, fts, name, remove);
    out << u"CREATE TRIGGER IF NOT EXISTS %1.%2_au AFTER UPDATE OF %3 ON %4 BEGIN %5 %6 END"_qs
               .arg(schema, fts, cols, name, remove, insert);
    return out;
}

QString fillSearchTableStatement(const Table &table)
{
    const QString fts = searchTableName(table);
    return u"insert into %1.%2(%2) values ('rebuild')"_qs.arg(databaseName(table.database), fts);
}

namespace {

// How a kind's row of totals gains what a statement adds to it, relatively, so that writers of
// one kind never lose each other's change; `t` is the row as it stands ("t." or nothing).
QString addToTotals(QStringView t)
{
    return u" on conflict (userid,lei) do update set jine=%1jine+excluded.jine,"
           "mingxi=%1mingxi+excluded.mingxi,shu=%1shu+excluded.shu"_qs.arg(t);
}

// The embedded back end's three triggers that keep a table of the journal's totals (named
// after it): `change` makes the statement that adds a row's figures (sign 1) or takes them off
// (-1); an update of any of `columns` takes the old row's off and adds the new one's.
void sqliteJournalTriggers(QStringList &out, QStringView table, QStringView columns,
                           const std::function<QString(QStringView row, int sign)> &change)
{
    out << u"CREATE TRIGGER IF NOT EXISTS yqb.%1_ai AFTER INSERT ON hy_caiwumx"
           " BEGIN %2 END"_qs.arg(table, change(u"new", 1));
    out << u"CREATE TRIGGER IF NOT EXISTS yqb.%1_ad AFTER DELETE ON hy_caiwumx"
           " BEGIN %2 END"_qs.arg(table, change(u"old", -1));
    out << u"CREATE TRIGGER IF NOT EXISTS yqb.%1_au AFTER UPDATE OF %2"
           " ON hy_caiwumx BEGIN %3 %4 END"_qs.arg(table, columns, change(u"old", -1),
                                                  change(u"new", 1));
}

// The service back end's function that adds what a statement changed in the journal to a table
// of its totals (named after it) through `upsert`, given the statement's rows as `added` and
// `removed` select them, and the function's three triggers, one per statement.
void postgresJournalTriggers(QStringList &out, QStringView table,
                             const std::function<QString(const QString &delta)> &upsert,
                             const QString &added, const QString &removed)
{
    out << u"CREATE OR REPLACE FUNCTION yqb.%1_keep() RETURNS trigger LANGUAGE plpgsql"
           " AS $body$"
           " BEGIN"
           " IF TG_OP = 'INSERT' THEN %2"
           " ELSIF TG_OP = 'DELETE' THEN %3"
           " ELSE %4"
           " END IF;"
           " RETURN NULL;"
           " END $body$"_qs.arg(table, upsert(added), upsert(removed),
                               upsert(added + u" union all "_qs + removed));
    const struct
    {
        const char *suffix;
        const char *event;
        const char *transitions;
    } triggers[] = {
        {"_ai", "INSERT", "NEW TABLE AS added"},
        {"_ad", "DELETE", "OLD TABLE AS removed"},
        {"_au", "UPDATE", "OLD TABLE AS removed NEW TABLE AS added"},
    };
    for (const auto &trigger : triggers) {
        const QString name = table.toString() + QLatin1StringView(trigger.suffix);
        // Made where missing, never dropped first: dropping a trigger locks the journal against
        // every till, a void holding its row too, while creating one lets them be.
        out << u"DO $do$ BEGIN"
               " IF NOT EXISTS (SELECT 1 FROM pg_trigger"
               " WHERE tgrelid = 'yqb.hy_caiwumx'::regclass AND tgname = '%1') THEN"
               " CREATE TRIGGER %1 AFTER %2 ON yqb.hy_caiwumx REFERENCING %3 FOR EACH STATEMENT"
               " EXECUTE FUNCTION yqb.%4_keep();"
               " END IF; END $do$"_qs.arg(name, QLatin1StringView(trigger.event),
                                         QLatin1StringView(trigger.transitions), table);
    }
}

void sqliteTotalsTriggers(QStringList &out)
{
    // A row's figures added to its kind's totals (sign 1) or taken off them (-1).
    sqliteJournalTriggers(out, u"hy_caiwuhz", u"userid,lei,jine,mingxi", [](QStringView row, int sign) {
        return u"insert into hy_caiwuhz (userid,lei,jine,mingxi,shu) values"
               " (%1.userid,%1.lei,%2%1.jine,%2%1.mingxi,%3)%4;"_qs.arg(
                   row, sign < 0 ? u"-" : u"", QString::number(sign), addToTotals(u""));
    });
}

void postgresTotalsTriggers(QStringList &out)
{
    // The statement's rows summed by kind, each kind's row of totals taken in the order of the
    // kinds' bytes whatever the database's collation.
    const auto upsert = [](const QString &delta) {
        return u"insert into yqb.hy_caiwuhz as t (userid,lei,jine,mingxi,shu)"
               " select userid,lei,sum(jine),sum(mingxi),sum(shu) from (%1) d group by userid,lei"
               " having sum(jine)<>0 or sum(mingxi)<>0 or sum(shu)<>0"
               " order by userid,lei collate \"C\"%2;"_qs.arg(delta, addToTotals(u"t."));
    };
    postgresJournalTriggers(out, u"hy_caiwuhz", upsert,
                            u"select userid,lei,jine,mingxi,1 as shu from added"_qs,
                            u"select userid,lei,-jine as jine,-mingxi as mingxi,-1 as shu"
                            " from removed"_qs);
}

// The columns of the journal's totals per day, and how a row of them gains what a statement
// adds to it: relatively, with the first and last key widened to take in the keys added. A key
// taken out leaves them as they are: they still enclose the day's rows.
const QString DailyColumns = u"userid,riqi,lei,did,ygid,jine,mingxi,shu,cwmxid1,cwmxid2"_qs;

QString addToDailyTotals(QStringView t, QStringView least, QStringView greatest)
{
    return u" on conflict (userid,riqi,lei,did,ygid) do update set jine=%1jine+excluded.jine,"
           "mingxi=%1mingxi+excluded.mingxi,shu=%1shu+excluded.shu,"
           "cwmxid1=%2(%1cwmxid1,excluded.cwmxid1),cwmxid2=%3(%1cwmxid2,excluded.cwmxid2)"_qs.arg(
               t, least, greatest);
}

void sqliteDailyTriggers(QStringList &out)
{
    sqliteJournalTriggers(
        out, u"hy_caiwurhz", u"userid,shijian,lei,did,ygid,jine,mingxi",
        [](QStringView row, int sign) {
            return u"insert into hy_caiwurhz (%1) values (%2.userid,substr(%2.shijian,1,10),"
                   "%2.lei,%2.did,%2.ygid,%3%2.jine,%3%2.mingxi,%4,%2.cwmxid,%2.cwmxid)%5;"_qs.arg(
                       DailyColumns, row, sign < 0 ? u"-" : u"", QString::number(sign),
                       addToDailyTotals(u"", u"min", u"max"));
        });
}

void postgresDailyTriggers(QStringList &out, const QString &into)
{
    // As the totals per kind: the statement's rows summed by day, kind, store and operator, and
    // their rows taken in one order. Their triggers come after those of the totals per kind (by
    // name), so a writer holds a kind's totals before any day's of that kind and the days' rows
    // add no wait of their own.
    const auto upsert = [into](const QString &delta) {
        return u"insert into yqb.%4 as t (%1) select userid,riqi,lei,did,ygid,sum(jine),"
               "sum(mingxi),sum(shu),min(cwmxid),max(cwmxid) from (%2) d"
               " group by userid,riqi,lei,did,ygid"
               " having sum(jine)<>0 or sum(mingxi)<>0 or sum(shu)<>0"
               " order by userid,riqi,lei collate \"C\",did,ygid%3;"_qs.arg(
                   DailyColumns, delta, addToDailyTotals(u"t.", u"least", u"greatest"), into);
    };
    postgresJournalTriggers(out, u"hy_caiwurhz", upsert,
                            u"select userid,cast(shijian as date) as riqi,lei,did,ygid,jine,"
                            "mingxi,1 as shu,cwmxid from added"_qs,
                            u"select userid,cast(shijian as date) as riqi,lei,did,ygid,"
                            "-jine as jine,-mingxi as mingxi,-1 as shu,cwmxid from removed"_qs);
}

} // namespace

QStringList runningTotalsStatements(Database db, Backend backend)
{
    QStringList out;
    if (db != Database::Yqb)
        return out;
    if (backend == Backend::Postgres)
        postgresTotalsTriggers(out);
    else
        sqliteTotalsTriggers(out);
    out << dailyTotalsStatements(backend);
    return out;
}

QStringList dailyTotalsStatements(Backend backend)
{
    QStringList out;
    if (backend == Backend::Postgres)
        postgresDailyTriggers(out, u"hy_caiwurhz"_qs);
    else
        sqliteDailyTriggers(out);
    return out;
}

namespace {

// The day of a stored time, as each back end reads it from the column.
QString dayOf(QStringView column, Backend backend)
{
    return (backend == Backend::Postgres ? u"cast(%1 as date)"_qs : u"substr(%1,1,10)"_qs)
        .arg(column);
}

} // namespace

QStringList dailyTotalsCatchUpStatements()
{
    QStringList out;
    out << u"CREATE TABLE IF NOT EXISTS yqb.%1 (LIKE yqb.hy_caiwurhz INCLUDING INDEXES)"_qs.arg(
        QLatin1StringView(DailyTotalsCatchUp));
    postgresDailyTriggers(out, QString::fromLatin1(DailyTotalsCatchUp));
    return out;
}

QString addCaughtUpDailyTotalsStatement()
{
    return u"insert into yqb.hy_caiwurhz as t (%1) select %1 from yqb.%2"
           " order by userid,riqi,lei collate \"C\",did,ygid%3"_qs.arg(
               DailyColumns, QLatin1StringView(DailyTotalsCatchUp),
               addToDailyTotals(u"t.", u"least", u"greatest"));
}

QStringList fillDailyTotalsStatements(Backend backend)
{
    const QString day = dayOf(u"shijian", backend);
    return {
        u"delete from yqb.hy_caiwurhz"_qs,
        u"insert into yqb.hy_caiwurhz (%1) select userid,%2,lei,did,ygid,sum(jine),sum(mingxi),"
        "count(*),min(cwmxid),max(cwmxid) from yqb.hy_caiwumx group by userid,%2,lei,did,ygid"_qs
            .arg(DailyColumns, day),
    };
}

namespace {

    // The service back end's trigger function of that name, returning nothing.
    QString triggerFunction(QStringView name, const QString &body)
    {
        return u"CREATE OR REPLACE FUNCTION yqb.%1() RETURNS trigger LANGUAGE plpgsql"
               " AS $body$ BEGIN %2 RETURN NULL; END $body$"_qs.arg(name, body);
    }

    // The service back end's trigger of that name on the table of yqb, made where missing and never
    // dropped first, as the journal's.
    QString triggerWhereMissing(QStringView table, QStringView name, QStringView definition)
    {
        return u"DO $do$ BEGIN"
               " IF NOT EXISTS (SELECT 1 FROM pg_trigger"
               " WHERE tgrelid = 'yqb.%3'::regclass AND tgname = '%1') THEN"
               " CREATE TRIGGER %1 %2;"
               " END IF; END $do$"_qs.arg(name, definition, table);
    }

} // namespace

QStringList kindTotalsTriggers()
{
    QStringList out;
    sqliteTotalsTriggers(out);
    return out;
}

QString fillKindTotalsBetweenStatement()
{
    return u"insert into hy_caiwuhz (userid,lei,jine,mingxi,shu) select userid,lei,sum(jine),"
           "sum(mingxi),count(*) from hy_caiwumx where cwmxid>? and cwmxid<=? group by userid,"
           "lei%1"_qs.arg(addToTotals(u""));
}

QString fillDailyTotalsBetweenStatement()
{
    // The where clause tells the upsert's "on" from a join's.
    return u"insert into hy_caiwurhz (%1) select userid,substr(shijian,1,10),lei,did,ygid,"
           "sum(jine),sum(mingxi),count(*),min(cwmxid),max(cwmxid) from hy_caiwumx"
           " where cwmxid>? and cwmxid<=? group by userid,substr(shijian,1,10),lei,did,ygid%2"_qs
        .arg(DailyColumns, addToDailyTotals(u"", u"min", u"max"));
}

QString fillSearchTableBetweenStatement(const Table &table)
{
    const QString key = QString::fromLatin1(table.key);
    return u"insert into %1(rowid,%2) select %3,%2 from %4 where %3>? and %3<=?"_qs.arg(
        searchTableName(table), joinColumns(table.searched), key, QString::fromLatin1(table.name));
}

namespace {

    // The place of each of the columns, as a select of one column `col`.
    QString shortColumnPlaces(const std::vector<const char *> &columns)
    {
        QStringList places;
        for (std::size_t n = 0; n < columns.size(); ++n)
            places << (n == 0 ? u"select 0 as col"_qs : u"select %1"_qs.arg(n));
        return places.join(u" union all ");
    }

    // The lowered texts of the short searched columns of the row `row` ("new", "old") as x(col, t),
    // each place p(n) of them, and w(w) the one and two characters taken from it: the character and
    // the pair it begins (the last place's pair is its character again, which the key takes once).
    QString shortGramsOfRow(const std::vector<const char *> &columns, const QString &row)
    {
        QStringList texts, lengths { u"0"_qs };
        for (std::size_t n = 0; n < columns.size(); ++n) {
            const QString column = row + u'.' + QLatin1StringView(columns[n]);
            texts << u"select %1 as col,lower(%2) as t"_qs.arg(n).arg(column);
            lengths << u"length(%1)"_qs.arg(column);
        }
        return u"(%1) x join (with recursive p(n) as (select 1 union all select n+1 from p"
               " where n<max(%2)) select n from p) p on p.n<=length(x.t)"
               " join (select 1 as w union all select 2) w"_qs.arg(texts.join(u" union all "),
                                                                   lengths.join(u','));
    }

    // What follows a trigger's name for one after an update of the columns of `table` that
    // changes any of them: an edit that writes the texts as they were changes nothing.
    QString afterAChangeOf(const std::vector<const char *> &columns, const QString &table)
    {
        QStringList names, changed;
        for (const char *c : columns) {
            names << QString::fromLatin1(c);
            changed << u"old.%1 IS NOT new.%1"_qs.arg(QLatin1StringView(c));
        }
        return u"AFTER UPDATE OF %1 ON %2 WHEN (%3)"_qs.arg(names.join(u','), table,
                                                            changed.join(u" OR "));
    }

} // namespace

QString shortGramsTableName(const Table &table)
{
    return QString::fromLatin1(table.name) + u"_grams"_qs;
}

QString shortGramsTableStatement(const Table &table)
{
    // Without rowid: the key is the row, and a text's members follow each other in the list's
    // order.
    return u"CREATE TABLE IF NOT EXISTS %1.%2 (userid INTEGER NOT NULL, col INTEGER NOT NULL,"
           " gram TEXT NOT NULL, %3 INTEGER NOT NULL, PRIMARY KEY (userid,col,gram,%3))"
           " WITHOUT ROWID, STRICT"_qs.arg(databaseName(table.database), shortGramsTableName(table),
                                           QLatin1StringView(table.key));
}

QStringList shortGramsTriggers(const Table &table)
{
    const QString name = QString::fromLatin1(table.name);
    const QString grams = shortGramsTableName(table);
    const QString key = QString::fromLatin1(table.key);
    const QString add = u"insert or ignore into %1 (userid,col,gram,%2) select new.userid,x.col,"
                        "substr(x.t,p.n,w.w),new.%2 from %3;"_qs.arg(
                            grams, key, shortGramsOfRow(table.shortSearched, u"new"_qs));
    // The row's grams are those of its texts, each found by its key.
    const QString remove = u"delete from %1 where userid=old.userid and col in (%2) and gram in"
                           " (select substr(x.t,p.n,w.w) from %3) and %4=old.%4;"_qs.arg(
                               grams, shortColumnPlaces(table.shortSearched),
                               shortGramsOfRow(table.shortSearched, u"old"_qs), key);
    const QString schema = databaseName(table.database);
    return {
        u"CREATE TRIGGER IF NOT EXISTS %1.%2_ai AFTER INSERT ON %3 BEGIN %4 END"_qs.arg(
            schema, grams, name, add),
        u"CREATE TRIGGER IF NOT EXISTS %1.%2_ad AFTER DELETE ON %3 BEGIN %4 END"_qs.arg(
            schema, grams, name, remove),
        u"CREATE TRIGGER IF NOT EXISTS %1.%2_au %3 BEGIN %4%5 END"_qs.arg(
            schema, grams, afterAChangeOf(table.shortSearched, name), remove, add),
    };
}

namespace {

    // The lowered texts of the columns of the rows whose keys lie in (?, ?], each column's as a
    // row of its own, as x(userid, col, t, key), and p(n) each place of them; the one and two
    // characters taken from x and p as shortGramsOfRow() takes them follow the joins of the end.
    QString textsBetween(const Table &table, const std::vector<const char *> &columns)
    {
        const QString key = QString::fromLatin1(table.key);
        QStringList cases;
        for (std::size_t n = 0; n < columns.size(); ++n)
            cases << u"when %1 then r.%2"_qs.arg(n).arg(QLatin1StringView(columns[n]));
        return u"with recursive x(userid,col,t,%1) as (select r.userid,k.col,"
               "lower(case k.col %2 end),r.%1 from %3 r,(%4) k where r.%1>? and r.%1<=?),"
               " p(n) as (select 1 union all select n+1 from p where n<(select max(length(t))"
               " from x))"_qs.arg(key, cases.join(u' '), QString::fromLatin1(table.name),
                                  shortColumnPlaces(columns));
    }

    const QString GramsJoined
        = u"from x join p on p.n<=length(x.t) join (select 1 as w union all select 2) w"_qs;

} // namespace

QString fillShortGramsBetweenStatement(const Table &table)
{
    return u"insert or ignore into %1 (userid,col,gram,%2) %3 select x.userid,x.col,"
           "substr(x.t,p.n,w.w),x.%2 %4"_qs.arg(
               shortGramsTableName(table), QString::fromLatin1(table.key),
               textsBetween(table, table.shortSearched), GramsJoined);
}

QString numberGramsTableName(const Table &table)
{
    return QString::fromLatin1(table.name) + u"_numgrams"_qs;
}

QString numberGramsTableStatement(const Table &table)
{
    return u"CREATE TABLE IF NOT EXISTS %1.%2 (userid INTEGER NOT NULL, gram TEXT NOT NULL,"
           " PRIMARY KEY (userid,gram)) WITHOUT ROWID, STRICT"_qs.arg(databaseName(table.database),
                                                                      numberGramsTableName(table));
}

QStringList numberGramsTriggers(const Table &table)
{
    const QString name = QString::fromLatin1(table.name);
    const QString grams = numberGramsTableName(table);
    // A gram stays when the last number that held it goes: the set may hold more than the
    // numbers do, never less.
    const QString add = u"insert or ignore into %1 (userid,gram) select new.userid,"
                        "substr(x.t,p.n,w.w) from %2;"_qs.arg(
                            grams, shortGramsOfRow(table.serviceShortSearched, u"new"_qs));
    const QString schema = databaseName(table.database);
    return {
        u"CREATE TRIGGER IF NOT EXISTS %1.%2_ai AFTER INSERT ON %3 BEGIN %4 END"_qs.arg(
            schema, grams, name, add),
        u"CREATE TRIGGER IF NOT EXISTS %1.%2_au %3 BEGIN %4 END"_qs.arg(
            schema, grams, afterAChangeOf(table.serviceShortSearched, name), add),
    };
}

QString fillNumberGramsBetweenStatement(const Table &table)
{
    return u"insert or ignore into %1 (userid,gram) %2 select distinct x.userid,"
           "substr(x.t,p.n,w.w) %3"_qs.arg(numberGramsTableName(table),
                                           textsBetween(table, table.serviceShortSearched),
                                           GramsJoined);
}

namespace {

    // The characters beyond ASCII of the names of the members of `rows` (alias r), each once
    // per member and in lower case, as (userid, gram, hyid).
    QString nameCharsOf(QStringView rows)
    {
        return u"select distinct r.userid,g.gram,r.hyid from %1 r,unnest(string_to_array("
               "lower(r.ming),null)) g(gram) where ascii(g.gram)>127"_qs.arg(rows);
    }

} // namespace

QString nameCharsTableStatement()
{
    return u"CREATE TABLE IF NOT EXISTS yqb.%1 (userid bigint NOT NULL, gram text NOT NULL,"
           " hyid bigint NOT NULL, PRIMARY KEY (userid,gram,hyid))"_qs.arg(
               QLatin1StringView(NameChars));
}

QStringList nameCharsTriggers()
{
    const QString set = u"yqb."_qs + QLatin1StringView(NameChars);
    const QString add = u"insert into %1 (userid,gram,hyid) %2 on conflict do nothing;"_qs;
    // A member's characters are found again from its name as it was: a change takes out those
    // the new name lacks.
    const QString take = u"delete from %1 s using (%2) o where s.userid=o.userid and"
                         " s.gram=o.gram and s.hyid=o.hyid%3;"_qs;
    return {
        triggerFunction(u"hy_hy_chars_add", add.arg(set, nameCharsOf(u"added"))),
        triggerFunction(u"hy_hy_chars_take", take.arg(set, nameCharsOf(u"gone"), QString())),
        triggerFunction(u"hy_hy_chars_move",
                        take.arg(set, nameCharsOf(u"(select old.userid,old.hyid,old.ming)"),
                                 u" and coalesce(strpos(lower(new.ming),o.gram),0)=0"_qs)
                            + add.arg(set, nameCharsOf(u"(select new.userid,new.hyid,new.ming)"))),
        triggerWhereMissing(u"hy_hy", u"hy_hy_chars_ai",
                            u"AFTER INSERT ON yqb.hy_hy REFERENCING NEW TABLE AS added FOR EACH"
                            " STATEMENT EXECUTE FUNCTION yqb.hy_hy_chars_add()"),
        triggerWhereMissing(u"hy_hy", u"hy_hy_chars_ad",
                            u"AFTER DELETE ON yqb.hy_hy REFERENCING OLD TABLE AS gone FOR EACH"
                            " STATEMENT EXECUTE FUNCTION yqb.hy_hy_chars_take()"),
        triggerWhereMissing(u"hy_hy", u"hy_hy_chars_au",
                            u"AFTER UPDATE OF ming ON yqb.hy_hy FOR EACH ROW WHEN"
                            " (old.ming IS DISTINCT FROM new.ming)"
                            " EXECUTE FUNCTION yqb.hy_hy_chars_move()"),
    };
}

QString fillNameCharsBetweenStatement()
{
    // Each member held against a change of its name, which would otherwise take out the
    // characters of the name as it was before this statement adds them; one changed meanwhile
    // is read as it stands now.
    return u"with r as (select userid,hyid,ming from yqb.hy_hy where hyid>? and hyid<=?"
           " for share) insert into yqb.%1 (userid,gram,hyid) %2 on conflict do nothing"_qs.arg(
               QLatin1StringView(NameChars), nameCharsOf(u"r"));
}

QString fillTimingDaysBetweenStatement(Backend backend)
{
    const QString day = dayOf(u"shijian1", backend);
    const bool pg = backend == Backend::Postgres;
    return u"insert into yqb.hy_jishirq%1 (userid,riqi,jsid1,jsid2) select userid,%2,min(jsid),"
           "max(jsid) from yqb.hy_jishi where jsid>? and jsid<=? and shijian1 is not null"
           " group by userid,%2 order by userid,%2 on conflict (userid,riqi) do update set"
           " jsid1=%3(%4jsid1,excluded.jsid1),jsid2=%5(%4jsid2,excluded.jsid2)"_qs.arg(
               pg ? u" as t"_qs : QString(), day, pg ? u"least"_qs : u"min"_qs,
               pg ? u"t."_qs : QString(), pg ? u"greatest"_qs : u"max"_qs);
}

QStringList fillingTriggers(const QStringList &triggers, const QString &key, const QString &mark,
                            int version)
{
    static const QRegularExpression head(
        u"^CREATE TRIGGER IF NOT EXISTS (\\S+) AFTER (\\w+)(.*?) BEGIN "_qs);
    QStringList out;
    for (const QString &trigger : triggers) {
        const QRegularExpressionMatch m = head.match(trigger);
        Q_ASSERT(m.hasMatch());
        const QString row = m.captured(2) == u"INSERT" ? u"new"_qs : u"old"_qs;
        const QString condition
            = u"%1.%2<=(select mark from %3) and (select max(version) from schema_version)<%4"_qs
                  .arg(row, key, mark)
                  .arg(version);
        QString rest = m.captured(3);
        rest += rest.contains(u" WHEN "_qs) ? u" AND "_qs + condition : u" WHEN "_qs + condition;
        out << u"CREATE TRIGGER IF NOT EXISTS %1%2 AFTER %3%4 BEGIN "_qs.arg(
                   m.captured(1), QLatin1StringView(FillingEnding), m.captured(2), rest)
                + trigger.mid(m.capturedEnd());
    }
    return out;
}

QStringList timingDaysStatements(Backend backend)
{
    // A key added widens its day's first and last key; one taken out leaves them as they are:
    // they still enclose the day's timings. A timing whose start moves counts on its new day too.
    const auto widen = [](QStringView t, QStringView least, QStringView greatest) {
        return u" on conflict (userid,riqi) do update set jsid1=%2(%1jsid1,excluded.jsid1),"
               "jsid2=%3(%1jsid2,excluded.jsid2)"_qs.arg(t, least, greatest);
    };
    if (backend == Backend::Sqlite) {
        const QString keep = u"insert into hy_jishirq (userid,riqi,jsid1,jsid2) values"
                             " (new.userid,substr(new.shijian1,1,10),new.jsid,new.jsid)%1;"_qs.arg(
                                 widen(u"", u"min", u"max"));
        return {
            // A timing without a start (none the windows make) belongs to no day.
            u"CREATE TRIGGER IF NOT EXISTS yqb.hy_jishirq_ai AFTER INSERT ON hy_jishi"
            " WHEN new.shijian1 IS NOT NULL BEGIN %1 END"_qs.arg(keep),
            u"CREATE TRIGGER IF NOT EXISTS yqb.hy_jishirq_au AFTER UPDATE OF shijian1 ON hy_jishi"
            " WHEN new.shijian1 IS NOT NULL BEGIN %1 END"_qs.arg(keep),
        };
    }
    // An insert's timings by day in one statement (a bulk insert widens each day once), the
    // days taken in their order; a moved start, which no window makes, row by row.
    const QString upsert = u"insert into yqb.hy_jishirq as t (userid,riqi,jsid1,jsid2)"
                           " select userid,cast(shijian1 as date),min(jsid),max(jsid) from %1"
                           " where shijian1 is not null group by 1,2 order by 1,2%2;"_qs;
    const QString widened = widen(u"t.", u"least", u"greatest");
    // A period's first and last key, as the list's statements bound its timings by them. Given
    // the statement's values, the planner reads the keys as it plans (each statement is planned
    // for its own values) and reckons with the period's true share of the timings (a year is
    // half of them, not the two hundredth it takes a subquery's for), and the statement runs
    // with the keys as values, never calling the function for each timing it tests. Marked
    // immutable for that alone: a plan kept for other values would call it as it runs.
    const auto bound = [](QStringView name, QStringView aggregate) {
        return u"CREATE OR REPLACE FUNCTION yqb.%1(bigint,date,date) RETURNS bigint"
               " LANGUAGE sql IMMUTABLE AS $body$ select %2 from yqb.hy_jishirq"
               " where userid=$1 and riqi>=$2 and riqi<$3 $body$"_qs.arg(name, aggregate);
    };
    return {
        bound(u"hy_jishirq_first", u"min(jsid1)"),
        bound(u"hy_jishirq_last", u"max(jsid2)"),
        triggerFunction(u"hy_jishirq_keep", upsert.arg(u"added", widened)),
        triggerFunction(
            u"hy_jishirq_move",
            upsert.arg(u"(select new.userid,new.shijian1,new.jsid) as moved(userid,shijian1,"
                       "jsid)",
                       widened)),
        triggerWhereMissing(
            u"hy_jishi", u"hy_jishirq_ai",
            u"AFTER INSERT ON yqb.hy_jishi REFERENCING NEW TABLE AS added FOR EACH STATEMENT"
            " EXECUTE FUNCTION yqb.hy_jishirq_keep()"),
        triggerWhereMissing(u"hy_jishi", u"hy_jishirq_au",
                            u"AFTER UPDATE OF shijian1 ON yqb.hy_jishi FOR EACH ROW"
                            " WHEN (old.shijian1 IS DISTINCT FROM new.shijian1)"
                            " EXECUTE FUNCTION yqb.hy_jishirq_move()"),
    };
}

QStringList fillTimingDaysStatements(Backend backend)
{
    const QString day = dayOf(u"shijian1", backend);
    return {
        u"delete from yqb.hy_jishirq"_qs,
        u"insert into yqb.hy_jishirq (userid,riqi,jsid1,jsid2) select userid,%1,min(jsid),"
        "max(jsid) from yqb.hy_jishi where shijian1 is not null group by userid,%1"_qs.arg(day),
    };
}

QStringList memberTotalsStatements(Backend backend)
{
    if (backend != Backend::Postgres)
        return {};
    const QString figures = u"userid,lid,yufu,xiaofei,jifen"_qs;
    // An insert's or delete's members summed per card type in one row each (an import adds a
    // few rows, not one per member).
    const QString summed = u"insert into yqb.hy_hyleihz (%1) select userid,lid,%2sum(yufu),"
                           "%2sum(xiaofei),%2sum(jifen) from %3 group by userid,lid"
                           " having sum(yufu)<>0 or sum(xiaofei)<>0 or sum(jifen)<>0;"_qs;
    const QString changed
        = u"IF new.userid=old.userid AND new.lid=old.lid THEN"
          " insert into yqb.hy_hyleihz (%1) values (new.userid,new.lid,new.yufu-old.yufu,"
          "new.xiaofei-old.xiaofei,new.jifen-old.jifen);"
          " ELSE insert into yqb.hy_hyleihz (%1) values (old.userid,old.lid,-old.yufu,"
          "-old.xiaofei,-old.jifen),(new.userid,new.lid,new.yufu,new.xiaofei,new.jifen);"
          " END IF;"_qs.arg(figures);
    return {
        u"CREATE TABLE IF NOT EXISTS yqb.hy_hyleihz (userid bigint NOT NULL,"
        " lid bigint NOT NULL, yufu bigint NOT NULL, xiaofei bigint NOT NULL,"
        " jifen bigint NOT NULL)"_qs,
        u"CREATE INDEX IF NOT EXISTS ix_hy_hyleihz_1 ON yqb.hy_hyleihz (userid,lid)"_qs,
        triggerFunction(u"hy_hyleihz_add", summed.arg(figures, u"", u"added")),
        triggerFunction(u"hy_hyleihz_remove", summed.arg(figures, u"-", u"removed")),
        triggerFunction(u"hy_hyleihz_change", changed),
        triggerWhereMissing(
            u"hy_hy", u"hy_hyleihz_ai",
            u"AFTER INSERT ON yqb.hy_hy REFERENCING NEW TABLE AS added FOR EACH STATEMENT"
            " EXECUTE FUNCTION yqb.hy_hyleihz_add()"),
        triggerWhereMissing(
            u"hy_hy", u"hy_hyleihz_ad",
            u"AFTER DELETE ON yqb.hy_hy REFERENCING OLD TABLE AS removed FOR EACH STATEMENT"
            " EXECUTE FUNCTION yqb.hy_hyleihz_remove()"),
        // A posting changes one member at a time; the other columns' updates add nothing.
        triggerWhereMissing(
            u"hy_hy", u"hy_hyleihz_au",
            u"AFTER UPDATE OF userid,lid,yufu,xiaofei,jifen ON yqb.hy_hy FOR EACH ROW"
            " WHEN (old.userid<>new.userid OR old.lid<>new.lid OR old.yufu<>new.yufu"
            " OR old.xiaofei<>new.xiaofei OR old.jifen<>new.jifen)"
            " EXECUTE FUNCTION yqb.hy_hyleihz_change()"),
    };
}

QStringList fillMemberTotalsStatements(Backend backend)
{
    if (backend != Backend::Postgres)
        return {};
    return {
        u"delete from yqb.hy_hyleihz"_qs,
        u"insert into yqb.hy_hyleihz (userid,lid,yufu,xiaofei,jifen) select userid,lid,"
        "sum(yufu),sum(xiaofei),sum(jifen) from yqb.hy_hy group by userid,lid"_qs,
    };
}

QStringList fillRunningTotalsStatements()
{
    return {
        u"delete from yqb.hy_caiwuhz"_qs,
        u"insert into yqb.hy_caiwuhz (userid,lei,jine,mingxi,shu) select userid,lei,sum(jine),"
        "sum(mingxi),count(*) from yqb.hy_caiwumx group by userid,lei"_qs,
    };
}
} // namespace tavelro::db
