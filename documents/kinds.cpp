/*
 * A process-wide list of document kinds, guarded by one mutex. Registration refuses a second kind
 * that takes a known lei or prefix. Lookups hand out pointers into the list that stay valid for
 * the program's life.
 */
#include "kinds.h"

#include <QMutex>
#include <algorithm>
#include <vector>
#include <memory>
#include <stdexcept>

namespace tavelro::documents {

namespace {

    struct Registry
    {
        QMutex mutex;
        // Never shrinks; each kind keeps its address, which registeredKind() hands out.
        std::vector<std::unique_ptr<DocumentKind>> kinds;
    };

    Registry &registry()
    {
        // Made on first call, so a registration from any start-up code finds the registry ready.
        static Registry r;
        return r;
    }

} // namespace

void registerKind(const DocumentKind &kind)
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    // An identical kind returns at once. A kind that shares only its lei or its prefix, for
    // example the same lei with a different postedIn, throws.
    for (const auto &known : r.kinds) {
        if (*known == kind)
            return;
        if (known->lei == kind.lei || known->prefix == kind.prefix)
            throw std::logic_error("document kind registered twice: " + kind.lei.toStdString() + " "
                                   + kind.prefix.toStdString());
    }
    r.kinds.push_back(std::make_unique<DocumentKind>(kind));
}

const DocumentKind *registeredKind(const QString &lei)
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    const auto it = std::find_if(r.kinds.begin(), r.kinds.end(),
                                 [&](const auto &known) { return known->lei == lei; });
    return it == r.kinds.end() ? nullptr : it->get();
}

QList<const DocumentKind *> registeredKinds()
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    // Only the pointers are copied, under the lock.
    QList<const DocumentKind *> kinds;
    for (const auto &known : r.kinds)
        kinds << known.get();
    return kinds;
}

} // namespace tavelro::documents
