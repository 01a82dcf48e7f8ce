/*
 * Runs work(w) on its own QThread for each index, counts the workers that throw db::DbError, and
 * returns that count after waiting on all threads, or -1 if any wait timed out.
 */
#include "workstations.h"

#include "foundation/db/dberror.h"

#include <QAtomicInt>
#include <QList>
#include <QThread>

namespace tavelro::test {

int runWorkstations(int workers, const std::function<void(int worker)> &work)
{
    QList<QThread *> threads;
    QAtomicInt failures;
    for (int w = 0; w < workers; ++w) {
        threads << QThread::create([&, w] {
            try {
                work(w);
            } catch (const db::DbError &e) {
                qWarning("%s", qPrintable(e.description()));
                failures.ref();
            }
        });
        threads.last()->start();
    }
    bool finished = true;
    for (QThread *t : threads) {
        // Calling wait first keeps the later threads waited on after one has timed out.
        finished = t->wait(120000) && finished;
        delete t;
    }
    return finished ? failures.loadRelaxed() : -1;
}

} // namespace tavelro::test
