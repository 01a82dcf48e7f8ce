#pragma once
// What the database keeps by itself beside the tables of the model: the triggers, their
// functions and the tables of kept figures (the journal's totals, the timings' keys per day, the
// members' totals, the full-text and character indexes of searched columns), and the statements
// that fill those figures from the rows there already, whole or a range of keys at a time. The
// service back end's set of the characters of the members' names is declared in namechars.h and
// made here too.

#include "model.h"

#include <QString>
#include <QStringList>

namespace tavelro::db {

// The full-text table of the embedded back end that indexes a table's searched columns by trigrams.
QString searchTableName(const Table &table);

// The statements that make the trigram indexes of one database's searched columns: on the
// embedded back end a full-text table kept by triggers (fill it from the rows there already with
// fillSearchTableStatement()), on the service back end GIN indexes whose operator class pg_trgm
// put into the schema named.
QStringList searchIndexStatements(Database db, Backend backend, const QString &trgmSchema = {});
// The same for one table.
QStringList searchIndexStatements(const Table &table, Backend backend,
                                  const QString &trgmSchema = {});
QString fillSearchTableStatement(const Table &table);

// The journal's totals per account and kind (hy_caiwuhz): the sums of jine and mingxi and the
// count of rows, which triggers of the database keep on every insert, delete and update of the
// journal. Whatever writes the rows (a posting, a void, an import, a statement typed by hand)
// keeps the totals true without code of its own.
//
// The statements that make (or make again) the triggers that keep one database's totals, those
// per kind and those per day (below). On the service back end one trigger per statement adds up
// what the statement changed and takes each kind's row of totals in the order of the kinds
// (texts by their bytes), so that transactions that change rows of several kinds cannot wait for
// each other crosswise; a statement that changes no sum of a kind leaves its row alone.
QStringList runningTotalsStatements(Database db, Backend backend);
// The statements that fill the totals per kind from the journal's rows there already.
QStringList fillRunningTotalsStatements();
// The embedded back end's triggers of the totals per kind alone.
QStringList kindTotalsTriggers();

// The journal's totals per account, day of the rows' times, kind, store and operator
// (hy_caiwurhz), kept by the database as those per kind are: the sums, the count of rows and
// the first and last key of the rows counted. A key taken out of the journal leaves the first
// and last as they were, so they enclose the rows of that day, kind, store and operator without
// being theirs exactly. The statements that make their triggers, and those that fill them from
// the journal's rows there already.
QStringList dailyTotalsStatements(Backend backend);
QStringList fillDailyTotalsStatements(Backend backend);
// The triggers that keep the first and last key of the timings that start on each day
// (hy_jishirq), and those figures made anew from the timings.
QStringList timingDaysStatements(Backend backend);
QStringList fillTimingDaysStatements(Backend backend);
// On the service back end, the members' figures summed per account and card type
// (hy_hyleihz), for the member reports' totals: each change of a member's figures adds a row of
// the difference, and no row is ever updated, so a posting takes no lock there that another could
// hold and the members' balances stay out of every index. The rows are summed on reading and
// folded into one per card type from time to time. The embedded back end reads the totals from
// its index of the figures and makes nothing here. The statements that make the table and its
// triggers, and those that fill it from the members.
QStringList memberTotalsStatements(Backend backend);
QStringList fillMemberTotalsStatements(Backend backend);
// On the service back end the totals per day can be filled beside the tills: the triggers add
// what the tills change to a table of their own (DailyTotalsCatchUp, made here with them) while
// the journal is summed as it stood when they began, and the one statement of
// addCaughtUpDailyTotalsStatement() then adds those changes to the totals (dailyTotalsStatements()
// makes the triggers add to the totals again).
inline constexpr char DailyTotalsCatchUp[] = "hy_caiwurhz_catchup";
QStringList dailyTotalsCatchUpStatements();
QString addCaughtUpDailyTotalsStatement();

// The embedded back end's index of the characters and pairs of characters of a table's short
// searched columns (`<table>_grams`: account, the column's place among them, the character or
// pair, key), which the service back end keeps in its GIN indexes (see ShortGrams): a text of one
// or two characters is held, in any ASCII case as like finds it, by exactly the rows that hold
// its lower case there. Kept by triggers on those columns alone, so a change of a balance
// fires none. The statement that makes the table, those that make its triggers, and the one
// that fills it from the rows whose keys lie in (?, ?].
QString shortGramsTableName(const Table &table);
QString shortGramsTableStatement(const Table &table);
QStringList shortGramsTriggers(const Table &table);
QString fillShortGramsBetweenStatement(const Table &table);
// The embedded back end's set of the characters and pairs of characters (lower case) that the
// numbers of a table's rows hold, per account (`<table>_numgrams`), for the columns the service
// back end alone indexes by them (serviceShortSearched): a text of one or two characters that
// the set lacks is held by no row's number, known without reading the rows. Kept by triggers on
// inserts and on changes of those columns; a gram that no number holds any more stays. The
// statement that makes the table, those that make its triggers, and the one that adds the grams
// of the rows whose keys lie in (?, ?].
QString numberGramsTableName(const Table &table);
QString numberGramsTableStatement(const Table &table);
QStringList numberGramsTriggers(const Table &table);
QString fillNumberGramsBetweenStatement(const Table &table);

// On the embedded back end kept figures of a large table are filled beside the tills, a range
// of its keys in each short write transaction, while triggers of their own add what the tills
// change to the figures of the keys filled so far (up to the mark of the fill's table); the
// keys above it are read as they stand by a later range. The file's writers take turns, so
// every change lands once. The statements that fill the figures from the rows whose keys lie in
// (?, ?]: the journal's totals per kind and per day, a table's full-text index and the timings'
// keys per day (on both back ends: the service back end's keys per day are widened beside the
// tills by their own triggers, and a range widens them again to no harm).
QString fillKindTotalsBetweenStatement();
QString fillDailyTotalsBetweenStatement();
QString fillSearchTableBetweenStatement(const Table &table);
QString fillTimingDaysBetweenStatement(Backend backend);
// The triggers that keep the figures while they are filled: those given, named with
// FillingEnding, firing for keys up to the mark alone and only until the stored version reaches
// `version`, whose step makes the given triggers and drops these.
inline constexpr char FillingEnding[] = "_filling";
QStringList fillingTriggers(const QStringList &triggers, const QString &key, const QString &mark,
                            int version);

} // namespace tavelro::db
