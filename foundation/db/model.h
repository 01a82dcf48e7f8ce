#pragma once
// The four databases described once. Everything else (the tables of a new embedded service, the
// setup of a service database, the insert helper's column checks) is derived from this description.
// The triggers and the figures the database keeps beside these tables are in keptfigures.h.

#include "sql.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

namespace tavelro::db {

enum class Database { Yqb, Yonghu, Duanxin, Chushi };

// The name of a database as statements qualify it ("yqb_chushi.jldanwei").
QString databaseName(Database db);
const std::vector<Database> &allDatabases();

enum class ColumnType {
    Key,      // identity assigned by the database, 64-bit
    Ref,      // the key of another row (or an account id), 64-bit
    Int,      // flags, counters, sizes: whole numbers
    Decimal,  // money, quantities, points: stored as scaled integers, read with Recordset::decimal()
    Text,
    Date,     // a calendar date
    DateTime, // a date and time; a "stamp" column is filled with the local time of insertion
};

struct Column
{
    const char *name;
    ColumnType type;
    const char *defaultValue = nullptr; // "0", "1", "" (empty text), "now"; nullptr: none
    bool nullable = false;
};

struct Index
{
    std::vector<const char *> columns;
    bool unique = false;
    const char *where = nullptr; // a partial index's condition, the same text on both back ends
    // Made on the embedded back end alone: the account and the key, which the service back end's
    // primary key is already, or columns the service back end keeps out of its indexes.
    bool embeddedOnly = false;
};

struct Table
{
    Database database;
    const char *name;
    const char *key;     // nullptr for the tables found by account and name only
    const char *account; // "userid", "yhid" or nullptr for tables that belong to no account
    std::vector<Column> columns;
    std::vector<Index> indexes;
    // Text columns searched for any part of them (Sql::contains), which a trigram index serves
    // (Sql::trigramCandidates).
    std::vector<const char *> searched = {};
    // Searched columns whose one and two characters long texts the service back end finds by an
    // index of their characters and pairs of characters (see ShortGrams), which trigrams cannot.
    std::vector<const char *> shortSearched = {};
    // The service back end's fill factor of the table's pages (percent); 0 for its default.
    int fillfactor = 0;
    // Searched columns found by their characters and pairs on the service back end alone: numbers,
    // whose every digit and pair a few rows hold, would add more rows to the embedded file's
    // index of them than all the names do (see shortGramsTableName()), for texts that most rows
    // hold anyway.
    std::vector<const char *> serviceShortSearched = {};

    const Column *column(QStringView name) const;
    bool isSearched(QStringView column) const;
    // On the service back end (either list above); on the embedded one the first list alone.
    bool isShortSearched(QStringView column) const;
    bool isShortSearchedEmbedded(QStringView column) const;
    std::vector<const char *> shortSearchedOnService() const;
};

// The service back end's function (in the schema yqb) of a text that gives the characters and
// pairs of characters of its lower case: a column holds a text of one or two characters in any
// case, as ilike finds it, exactly where the function of the column holds the text's lower case.
// The short searched columns are indexed by it (GIN). An index holds what the function gave
// when its rows were written, so a function that gives other grams takes another name, and its
// indexes are made anew (version 25); one that gives the same grams by other means replaces it
// under its name, and the indexes stay (version 38).
inline constexpr char ShortGrams[] = "short_grams_2";
// The name the function had before, whose indexes the upgrade drops.
inline constexpr char RetiredShortGrams[] = "short_grams";

const std::vector<Table> &tables();
const Table *findTable(Database db, QStringView name);
// Finds a table by the name statements use: unqualified on its own database, or qualified.
const Table *findTable(QStringView qualifiedName, Database current);

// A statement as the embedded back end runs it. There the four databases are one file (one lock,
// one atomic commit), so the qualifier of a table of any of them ("duanxin.fslb") drops; a
// qualified column of the accounts table ("yonghu.dianhua") and quoted text stay as written.
QString embeddedStatement(const QString &statement);

// The statements that create one database's tables and indexes on a back end (on the service
// back end the main database's short searched columns' indexes too, shortGramsStatements()).
// Indexes named in `present` are left out: the database has them already.
QStringList createStatements(Database db, Backend backend, const QSet<QString> &present = {});
// The same for one table (without the short searched columns' indexes).
QStringList createStatements(const Table &table, Backend backend,
                             const QSet<QString> &present = {});
// The statement that makes the index at this place among the table's indexes (from 0).
QString indexStatement(const Table &table, std::size_t position, Backend backend);
// The service back end's ShortGrams function and the GIN indexes of the short searched columns
// not named in `present`; the function only while an index is to be made.
QStringList shortGramsStatements(const QSet<QString> &present = {});
// The statement that makes or replaces that function.
QString shortGramsFunctionStatement();
// The names of those indexes, qualified by their table's schema.
QStringList shortGramsIndexNames();

// The names of the columns, joined by commas as a statement lists them.
QString joinColumns(const std::vector<const char *> &columns);

// The name of a table's index, by its place among the table's indexes (from 0).
QString indexName(const Table &table, std::size_t position);
// The name of the table's index over exactly these columns, in this order; throws DbError when
// the table has none (see Sql::indexedBy()).
QString indexOver(const Table &table, std::initializer_list<const char *> columns);

// The statement that adds a column of the model to a table made by an older version.
QString addColumnStatement(Database db, QStringView table, QStringView column, Backend backend);

// The version of the schema this program describes; the databases record the version they hold.
int schemaVersion();

} // namespace tavelro::db
