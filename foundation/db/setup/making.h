#pragma once
// The making of today's model in a database: its tables, indexes, search indexes and kept figures,
// and the initial data of a new one.

#include "foundation/db/model.h"
#include "foundation/db/setup/session.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

namespace tavelro::db::setup {

// An index whose columns the model changed steps aside under its name with this ending, while
// the model's is made under the name; it goes after the upgrade (dropRetiredIndexes()). The
// journal's narrow index of members stepped aside under the other name in earlier builds.
extern const QString RetiredEnding;
extern const QString EarlierRetiredJournalIndex;

void insertInitialData(Session &s);

// An index of the model as Session::indexShapes() tells one of the service back end.
QString shapeOf(const Index &index);
void retireChangedIndexes(Session &s, const Table &table, const QHash<QString, QString> &shapes);
void dropUnfinishedIndexes(Session &s, Database db, bool besideTheTills);
void createModelTables(Session &s, Database db);
void createModelTable(Session &s, const Table &table);
QStringList missingOnly(const QStringList &statements, const QSet<QString> &present);
void createMissingTables(Session &s);
void addModelColumn(Session &s, Database db, const QString &table, const QString &column);

QString trigramSchema(Session &s);
void createShortGramsTables(Session &s);
void createNameChars(Session &s);
void createSearchIndexes(Session &s);
void createRunningTotals(Session &s, bool fill);
void sumKindTotalsFromTheDays(Session &s);
void putMemberIndexesAside(Session &s);
void createShortGramsIndexes(Session &s);

bool hasTable(Session &s, const QString &name);
bool sameColumns(const QString &present, const Index &index);
QString embeddedIndexColumns(Session &s, const QString &name);
void dropChangedEmbeddedIndex(Session &s, const Table &table, std::size_t position);
std::function<void(Session &)> indexWithOtherColumns(QStringView table, std::size_t position);

} // namespace tavelro::db::setup
