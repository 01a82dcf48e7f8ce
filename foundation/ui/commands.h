#pragma once
// The menu commands, the home page's pictures and the pictures of captions, registered by the
// subsystem that owns each window. The main window builds its menu, tool bar and home page from
// these lists, so a new window is registered where it is written and no central table changes.
//
//     ui::registerCommand({ .popup = u"会员管理"_s, .caption = u"会员类别"_s, .order = 0,
//                           .picture = u"cardtype"_s,
//                           .run = [](ui::Workspace &w) { ... } });

#include <QList>
#include <QString>
#include <functional>

namespace tavelro::ui {

class Workspace;

struct Command
{
    QString popup = {}; // the menu it sits in; empty: an item of the menu bar itself
    QString caption = {};
    int order = 0; // place in the menu bar; a menu comes where its first command is
    QString right = {}; // tested before the command runs, when the operator is an ordinary one
    QString picture = {}; // the name of its icon among the program's pictures; empty: none
    std::function<void(Workspace &)> run = {}; // empty: shown disabled
    bool separatorBefore = false;
    QString toolLabel = {}; // empty: not on the tool bar
    int toolOrder = 0; // place on the tool bar
};

// A caption registered again replaces its earlier command.
void registerCommand(Command command);
// Every registered command, by order.
QList<Command> commands();
// The command of this caption, or an empty one (no caption) when there is none.
Command findCommand(QStringView caption);

// A picture of the home page, which runs a command when clicked.
struct HomePicture
{
    QString tab = {}; // the home page's tab it is shown under ("会员管理")
    QString label = {};
    QString command = {}; // the caption of the command it runs
    int x = 0, y = 0; // percent of the page
    QString arrowFrom = {}; // the label of the picture on the same tab an arrow comes from
};

void registerHomePicture(HomePicture picture);
QList<HomePicture> homePictures();

// The picture of a caption that is not a command of its own (a second name of a command, a tab).
void registerPicture(const QString &caption, const QString &name);
// The picture registered for a caption, by a command or on its own; empty when none.
QString registeredPicture(const QString &caption);

} // namespace tavelro::ui
