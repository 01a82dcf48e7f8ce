#pragma once
// The modes of the picker (CXuanzeDlg), registered by the subsystem that owns the rows each one
// lists. A mode is named by its title, as callers set it; it says which columns the grid shows,
// which statement fills it at first, after a search by one of its fields and after 新增, and, for
// each sub-mode, whether the operator ticks rows or picks one. Statements bind every value, so a
// quote or a percent sign in a search text is searched for.
//
//     picker::registerMode({ .title = u"选择门店"_s,
//                            .columns = { picker::rowNumber(), picker::id(u"did"_s),
//                                         { u"店名"_s, 1800, picker::Cell::Text, u"ming"_s } },
//                            .subModes = { {} },
//                            .first = [](const picker::Input &in) { ... } });

#include "foundation/db/sql.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace tavelro::picker {

// What the caller and the operator gave the picker.
struct Input
{
    qint64 userid = 0;
    QString subMode = {};
    QString key = {}; // a record the caller narrows the list to (the card type of its counted goods)
    QString text = {}; // the search text, or the caller's preset one at first
    QString category = {}; // the name chosen for a field with a list of names
};

using Statement = std::function<db::Sql(const Input &)>;

// A field the operator searches by.
struct Field
{
    QString name = {};
    // The field offers a list of names instead of a text: the first column of this statement.
    std::function<db::Sql(qint64 userid)> names = {};
    Statement rows = {};
    // The kinds of records the names come from (see Connection::announce): the list is read
    // again after a change to them, such as one made through the picker's 新增.
    QStringList topics = {};
};

enum class Cell {
    RowNumber, // 1, 2, 3 ...
    Id, // the row's key, which the picker gives back
    Tick, // ticked by a click in the sub-modes that tick; hidden in the others
    Text,
    Decimal, // money or a quantity
};

struct Column
{
    QString header = {};
    int twips = 0; // the width; 0 hides the column
    Cell cell = Cell::Text;
    QString field = {}; // the record's column, for an id, a text or a decimal
    bool centred = false;
};

// The columns every mode starts with: the row number, centred, and the hidden key.
Column rowNumber();
Column id(const QString &field);
Column tick();

// The caller's list that receives the chosen ids besides m_strId.
enum class IdList { None, Goods, Members, Contacts };

struct SubMode
{
    // The sub-modes this entry serves; an empty list serves any the entries before it do not.
    QStringList names = {};
    bool ticks = false; // the operator ticks rows; else OK takes one row
    bool checkAllBox = false; // 全部选中 is offered
    bool doubleClickHint = true; // ***双击选中 is shown
    QList<Field> fields = {}; // the fields the mode searches by; any other runs the list again
};

struct Mode
{
    QString title = {};
    QList<Column> columns = {};
    IdList ids = IdList::None;
    QList<SubMode> subModes = {};
    Statement first = {}; // the list as the picker opens, with the caller's preset text
    Statement added = {}; // the row an add dialog has just saved
};

// A title registered again replaces its earlier mode.
void registerMode(Mode mode);
bool isRegistered(const QString &title);

// A picker opened in a mode nobody registered would list nothing without a word: a fault of the
// program, which stops the action.
class UnknownMode : public std::logic_error
{
public:
    explicit UnknownMode(const QString &title)
        : std::logic_error("unregistered picker mode: " + title.toStdString())
    {
    }
};

// Throws UnknownMode unless the title is registered.
Mode mode(const QString &title);
// The entry of the mode that serves the sub-mode; a default one when none does.
SubMode subMode(const Mode &mode, const QString &name);
// The field of that name the sub-mode searches by, or nothing.
const Field *field(const SubMode &subMode, const QString &name);

// A field whose text is searched for within any of the columns; `rows` puts that condition into
// the mode's statement.
using Rows = std::function<db::Sql(const db::Sql &condition, const Input &)>;
Field containing(const QString &name, const QStringList &columns, Rows rows);

} // namespace tavelro::picker
