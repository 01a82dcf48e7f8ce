/*
 * Keeps the openers in one hash keyed by kind, built on its first use, so registering and looking
 * up need no set-up order between them.
 */
#include "documentopeners.h"

#include <QHash>

namespace tavelro::goods {

namespace {

    QHash<QString, DocumentOpener> &openers()
    {
        static QHash<QString, DocumentOpener> byKind;
        return byKind;
    }

} // namespace

void registerDocumentOpener(const QString &kind, DocumentOpener opener)
{
    openers().insert(kind, std::move(opener));
}

DocumentOpener documentOpener(const QString &kind)
{
    return openers().value(kind);
}

} // namespace tavelro::goods
