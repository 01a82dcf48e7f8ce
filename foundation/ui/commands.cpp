/*
 * Keeps the registered commands, home pictures and caption pictures in one function-local static
 * registry that the main window reads at start-up. Commands stay sorted by order, a caption
 * registered again replaces its earlier command, and a home picture replaces the one with the same
 * tab and label.
 */
#include "commands.h"

#include <QHash>
#include <algorithm>

namespace tavelro::ui {

namespace {

// Registration happens at start-up, on the thread that builds the windows.
struct Registry
{
    QList<Command> commands;
    QList<HomePicture> pictures;
    QHash<QString, QString> captionPictures;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void registerCommand(Command command)
{
    QList<Command> &list = registry().commands;
    list.removeIf([&](const Command &c) { return c.caption == command.caption; });
    // upper_bound places the command after every one of equal order, so commands sharing an order
    // keep the order they were registered in.
    const auto at = std::upper_bound(list.begin(), list.end(), command.order,
                                     [](int order, const Command &c) { return order < c.order; });
    list.insert(at, std::move(command));
}

QList<Command> commands()
{
    return registry().commands;
}

Command findCommand(QStringView caption)
{
    for (const Command &c : registry().commands) {
        if (c.caption == caption)
            return c;
    }
    return {};
}

void registerHomePicture(HomePicture picture)
{
    QList<HomePicture> &list = registry().pictures;
    list.removeIf([&](const HomePicture &p) {
        return p.tab == picture.tab && p.label == picture.label;
    });
    list.append(std::move(picture));
}

QList<HomePicture> homePictures()
{
    return registry().pictures;
}

void registerPicture(const QString &caption, const QString &name)
{
    registry().captionPictures.insert(caption, name);
}

QString registeredPicture(const QString &caption)
{
    const Command c = findCommand(caption);
    // A command's own picture wins over one registered for its caption alone.
    if (!c.caption.isEmpty() && !c.picture.isEmpty())
        return c.picture;
    return registry().captionPictures.value(caption);
}

} // namespace tavelro::ui
