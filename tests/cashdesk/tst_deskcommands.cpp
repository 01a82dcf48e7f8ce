// The cash desk's menu commands open their dialogs, each behind its right, checked before the
// dialog reads anything (a read of the dropped table would show a second message).

#include "deskfixture.h"

#include "cashdesk/windows/registration.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/dialog.h"

using namespace tavelro;

// Checks that three menu commands, each looked up by name and run against a test workspace, build
// a dialog titled with the command, and that the dialog initialises only when the logged-in
// operator may use it. Every row runs once per back end. A scripted handler takes the place of
// showing the dialog: it calls initialise, records the result and the title, then rejects. In the
// rows expected to refuse, the fixture first drops the table the dialog reads first. A read made
// before the right is checked would then raise a second message, and the final comparison of texts
// would fail.
class TestDeskCommands : public QObject
{
    Q_OBJECT

private slots:
    // Adds one global data row per back end, so each row of opensBehindItsRight runs once for each
    // back end.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    // Windows are registered once, before any command is looked up by name through findCommand.
    void initTestCase() { cashdesk::registerWindows(); }

    void opensBehindItsRight_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("table"); // what the dialog reads first
        QTest::addColumn<QString>("level");
        // The value handed to setRight for the command: 0 in the rows without the right, 1 in the
        // row granting it.
        QTest::addColumn<int>("quan");
        QTest::addColumn<bool>("opens");
        const QString ordinary = test::OperatorFixture::Ordinary;
        const QString admin = test::OperatorFixture::Administrator;
        // Each command is paired with the table its dialog reads first. The three rows per command
        // cover no right, right granted, and an administrator with quan 0 who is still expected to
        // open.
        for (const auto &[command, table] : { std::pair { u"小票配置"_s, u"hy_xiaopiao"_s },
                                     std::pair { u"会员消费"_s, u"hy_shangpin"_s },
                                     std::pair { u"积分兑换"_s, u"hy_hyduihuan"_s } }) {
            QTest::addRow("%s: ordinary without the right", qPrintable(command))
                << command << table << ordinary << 0 << false;
            QTest::addRow("%s: ordinary with it", qPrintable(command))
                << command << table << ordinary << 1 << true;
            QTest::addRow("%s: administrator", qPrintable(command))
                << command << table << admin << 0 << true;
        }
    }
    void opensBehindItsRight()
    {
        QFETCH(QString, command);
        QFETCH(QString, table);
        QFETCH(QString, level);
        QFETCH(int, quan);
        QFETCH(bool, opens);
        test::DeskFixture f;
        f.logIn(level);
        f.setRight(command, quan);
        // Only refused rows drop the table, so a read done before the right check would show up as
        // an extra message.
        if (!opens)
            f.breakWith(u"drop table "_s + table);
        bool initialised = false;
        QString title;
        // The handler returns Rejected, so run finishes without waiting for input, whatever
        // initialise returned.
        f.seams.scriptDialog([&](QDialog *d) {
            initialised = qobject_cast<ui::Dialog *>(d)->initialise();
            title = d->windowTitle();
            return int(QDialog::Rejected);
        });
        test::TestWorkspace workspace;
        const ui::Command found = ui::findCommand(command);
        // A command without a run function fails here instead of crashing on the call.
        QVERIFY(found.run);
        found.run(workspace);
        // The title is checked in every row, so the dialog is built even without the right; only
        // initialise's result tells the rows apart.
        QCOMPARE(title, command);
        QCOMPARE(initialised, opens);
        // Refused rows expect exactly one message, the no-right text; rows that open expect none.
        QCOMPARE(f.seams.texts(), opens ? QStringList() : QStringList { u"对不起您没有此权限!"_s });
    }
};

QTEST_MAIN(TestDeskCommands)
#include "tst_deskcommands.moc"
