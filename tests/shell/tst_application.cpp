// The last guard of the program: an error that escapes an event handler is shown and the event
// loop goes on.

#include "shell/application.h"
#include "tests/support/seams.h"

#include "foundation/db/dberror.h"
#include "foundation/util/decimal.h"

#include <QEvent>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// Runs the given action from its event handler.
class Thrower : public QObject
{
public:
    std::function<void()> action;
    int handled = 0;

    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++handled;
        action();
        return true;
    }
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT
private slots:
    void escapingErrorIsShownAndTheLoopGoesOn_data()
    {
        QTest::addColumn<bool>("database"); // else an amount out of range
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::newRow("database") << true << u"连接已断开"_s << int(platform::Icon::Exclamation);
        QTest::newRow("overflow") << false << DecimalOverflow().description()
                                  << int(platform::Icon::Stop);
    }

    void escapingErrorIsShownAndTheLoopGoesOn()
    {
        QFETCH(bool, database);
        QFETCH(QString, text);
        QFETCH(int, icon);
        test::Seams seams;
        Thrower thrower;
        thrower.action = [&] {
            if (database)
                throw db::DbError(text);
            throw DecimalOverflow();
        };

        // Once delivered straight, once from the event loop.
        QEvent direct(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &direct);
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        bool later = false;
        QTimer::singleShot(0, [&] { later = true; });
        QTRY_VERIFY(later && thrower.handled == 2);

        QCOMPARE(seams.texts(), QStringList({ text, text }));
        QCOMPARE(int(seams.messages.first().icon), icon);
    }
};

int main(int argc, char *argv[])
{
    CTavelroApplication app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
