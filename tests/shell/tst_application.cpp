// The guards of the program: whatever an action throws is shown and the program goes on, whether
// the action ran inside ui::guarded() or reached the last guard, the application's event dispatch,
// from an event handler or a slot.

#include "shell/application.h"
#include "tests/support/seams.h"

#include "foundation/db/dberror.h"
#include "foundation/ui/guard.h"
#include "foundation/util/decimal.h"

#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <new>
#include <stdexcept>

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

enum class Thrown { Database, Overflow, OutOfMemory, StandardLibrary, Unknown };

void raise(Thrown kind)
{
    switch (kind) {
    case Thrown::Database: throw db::DbError(u"连接已断开"_s);
    case Thrown::Overflow: throw DecimalOverflow();
    case Thrown::OutOfMemory: throw std::bad_alloc();
    case Thrown::StandardLibrary: throw std::length_error("vector::_M_range_check");
    case Thrown::Unknown: throw 42;
    }
}

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT
private slots:
    void whateverAnActionThrowsIsShownAndTheProgramGoesOn_data()
    {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        const int stop = int(platform::Icon::Stop);
        QTest::newRow("database") << int(Thrown::Database) << u"连接已断开"_s
                                  << int(platform::Icon::Exclamation);
        QTest::newRow("overflow") << int(Thrown::Overflow) << DecimalOverflow().description() << stop;
        QTest::newRow("out of memory") << int(Thrown::OutOfMemory)
                                       << u"内存不足,本次操作未完成。请关闭不用的窗口后重试。"_s << stop;
        QTest::newRow("standard library")
            << int(Thrown::StandardLibrary) << u"程序内部错误,本次操作未完成。\nvector::_M_range_check"_s
            << stop;
        QTest::newRow("no std::exception") << int(Thrown::Unknown) << u"程序内部错误,本次操作未完成。"_s
                                           << stop;
    }

    void whateverAnActionThrowsIsShownAndTheProgramGoesOn()
    {
        QFETCH(int, thrown);
        QFETCH(QString, text);
        QFETCH(int, icon);
        const auto action = [thrown] { raise(Thrown(thrown)); };
        test::Seams seams;

        // Inside the guard of a window's action.
        QVERIFY(!ui::guarded(nullptr, action));

        // Past every guard: from an event handler, sent straight and posted to the event loop.
        Thrower thrower;
        thrower.action = action;
        QEvent direct(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &direct);
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));

        // From a slot of a button the operator clicks.
        QPushButton button;
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            action();
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);

        bool later = false;
        QTimer::singleShot(0, [&] { later = true; });
        QTRY_VERIFY(later && thrower.handled == 2);
        // The button still answers.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);

        QCOMPARE(seams.texts(), QStringList(5, text));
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
