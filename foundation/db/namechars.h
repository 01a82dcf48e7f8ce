#pragma once

#include <QString>
#include <QStringList>

namespace tavelro::db {

// The service back end's set of the characters beyond ASCII of the members' names, in lower
// case, one row for each member and character (`hy_hy_chars`: account, character, member): the
// members whose names hold one such character come from its index alone, in the order of their
// keys, where the index of characters and pairs has every one of their rows read, spread over the
// whole table. Names are written in Chinese characters as a rule; a letter or a digit is left to
// that index. Kept by triggers on inserts, deletes and changes of a name, so a change of a
// balance fires none. The statement that makes the table, those that make its triggers, and the
// one that adds the characters of the members whose keys lie in (?, ?], each of them held
// against a change of its name until the transaction ends.
inline constexpr char NameChars[] = "hy_hy_chars";
// The table and column whose texts the set holds.
inline constexpr char NameCharsTable[] = "hy_hy";
inline constexpr char NameCharsColumn[] = "ming";
QString nameCharsTableStatement();
QStringList nameCharsTriggers();
QString fillNameCharsBetweenStatement();

} // namespace tavelro::db
