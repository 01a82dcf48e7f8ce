// Every list tab and the home page in the main window at the sizes a shop's screen gives it, down
// to a window restored to 800 × 500, and every dialog of the menu and the timing's at its own size
// and at its smallest on a screen of 1024 × 768, empty and, for those of a member, with a member of
// long texts looked up: no control over another, no caption cut, every control in sight, every
// figure read, the dialog and every button within the screen.

#include "tests/support/layoutfaults.h"
#include "tests/support/seams.h"
#include "tests/support/shop.h"

#include "shell/daohangview.h"
#include "shell/mainframe.h"
#include "shell/registration.h"
#include "shell/tavelroapp.h"

#include "cashdesk/windows/jishiopener.h"
#include "foundation/ui/dialog.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/grid.h"

#include "goods/windows/kucunmxview.h"
#include "goods/windows/linegrid.h"
#include "members/windows/memberpanel.h"
#include "reports/windows/hyjifenmxvew.h"
#include "reports/windows/liushuiview.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// A shop's administrator at the main window, which is gone again, with its windows, at the end.
struct Desk
{
    Desk()
    {
        theApp.m_strUserid = QString::number(shop.userid);
        theApp.m_strJibie = u"系统管理员"_s;
        theApp.m_strBianhao = shop.service.adminNumber;
        frame.reset(createMainFrame());
        theApp.m_pMainWnd = frame.get();
    }
    ~Desk()
    {
        theApp.m_pMainWnd = nullptr;
        qDeleteAll(frame->mdiArea()->subWindowList());
        frame.reset();
        theApp.Reset();
    }

    test::Shop shop { db::Backend::Sqlite };
    test::Seams seams;
    std::unique_ptr<CMainFrame> frame;
};

// The figures of a dialog as the operator reads them: every number field shows its figure ("0"
// before anything is entered) at full height, and a totals row under goods lines is neither cut nor
// covered by a scroll bar, and stands under the lines' columns however far they are scrolled.
QStringList figureFaults(QDialog &d)
{
    QStringList faults;
    for (CShuziEdit *edit : d.findChildren<CShuziEdit *>()) {
        if (!edit->isVisibleTo(&d))
            continue;
        const QString text = edit->text();
        if (text.isEmpty())
            faults << u"a number field shows no figure"_s;
        else if (edit->height() < edit->sizeHint().height()
                 || edit->width() < edit->fontMetrics().horizontalAdvance(text))
            faults << u"number field \"%1\" cut: %2x%3"_s.arg(text).arg(edit->width()).arg(
                edit->height());
    }
    for (goods::LineGrid *lines : d.findChildren<goods::LineGrid *>()) {
        ui::Grid *grid = lines->grid();
        ui::Grid *totals = lines->totals();
        if (totals->horizontalScrollBar()->isVisible())
            faults << u"a scroll bar over the totals row"_s;
        const int margin = totals->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        const QRect shown = totals->viewport()->rect();
        for (int col = 0; col < totals->columnCount(); ++col) {
            const QRect cell = totals->visualRect(totals->model()->index(0, col));
            const QString text = totals->text(0, col);
            if (cell.top() < shown.top() || cell.bottom() > shown.bottom())
                faults << u"totals cell \"%1\" cut at its foot"_s.arg(text);
            if (totals->fontMetrics().horizontalAdvance(text) + 2 * margin > cell.width())
                faults << u"totals cell \"%1\" cut: %2 wide"_s.arg(text).arg(cell.width());
        }
        QScrollBar *bar = grid->horizontalScrollBar();
        for (const int scrolled : { bar->minimum(), bar->maximum() }) {
            bar->setValue(scrolled);
            QCoreApplication::processEvents();
            for (int col = goods::LineGrid::IdColumn + 1; col < grid->columnCount(); ++col) {
                if (totals->columnViewportPosition(col - 1) != grid->columnViewportPosition(col))
                    faults << u"totals beside line column %1 scrolled to %2"_s.arg(col).arg(
                        scrolled);
            }
        }
        bar->setValue(bar->minimum());
    }
    return faults;
}

// What of a dialog the operator cannot reach on its screen: its frame past an edge, a button
// beyond it.
QStringList screenFaults(const QDialog &d)
{
    QStringList faults;
    const QRect screen = d.screen()->availableGeometry();
    const QRect frame = d.frameGeometry();
    if (!screen.contains(frame))
        faults << u"the dialog %1x%2 at %3,%4 past the screen"_s.arg(frame.width())
                      .arg(frame.height())
                      .arg(frame.x())
                      .arg(frame.y());
    for (const QAbstractButton *button : d.findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(&d)
            && !screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
            faults << test::widgetName(button) + u" beyond the screen"_s;
    }
    return faults;
}

// A member as long as a shop's list has them: a firm as the holder, of the most a name field
// takes, a type of a long name, two phones, and an address of the whole length the import keeps.
const QString LongCard = u"K0001"_s;
const QString LongFirm = u"杭州青禾坊文化创意发展有限公司西湖区文三路第一分公司营业一部"_s;
const QString LongType = u"钻石至尊储值计次积分折扣通用年卡会员专享"_s;
const QString LongPhone = u"0571-88886666 转 8001，13800138000（财务）"_s;
const QString LongAddress = u"浙江省杭州市西湖区文三路四百七十八号华星时代广场A座十二楼一二零八室"
                            "（近学院路口，东门进，电梯上十二楼右转第三间）"_s.repeated(5)
                                .left(255);

// The timing dialog opens from the timing list's 新增消费, not from the menu.
const QString NewTiming = u"计时消费 新增消费"_s;

} // namespace

class TestSmallWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        shell::registerWindows(theApp.m_session);
    }

    void everyTabFitsTheWindow_data()
    {
        QTest::addColumn<QString>("tab"); // a menu command, a detail list, or the home page
        QTest::addColumn<QSize>("size");
        const QStringList tabs {
            u"系统导航"_s,     u"会员类别"_s,     u"会员信息"_s,     u"计时消费"_s,
            u"商品服务信息"_s, u"员工信息"_s,     u"门店信息"_s,     u"短信模板"_s,
            u"通讯录"_s,       u"会员操作流水"_s, u"会员财务状况"_s, u"会员消费状况"_s,
            u"会员积分状况"_s, u"库存状况"_s,     u"card journal"_s, u"points details"_s,
            u"stock movements"_s,
        };
        for (const QSize size : { QSize(800, 500), QSize(910, 535), QSize(1366, 768) }) {
            for (const QString &tab : tabs)
                QTest::addRow("%s at %dx%d", qPrintable(tab), size.width(), size.height())
                    << tab << size;
        }
    }
    void everyTabFitsTheWindow()
    {
        QFETCH(QString, tab);
        QFETCH(QSize, size);
        Desk desk;
        CMainFrame *frame = desk.frame.get();
        frame->resize(size);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QTRY_COMPARE(frame->size(), size);

        if (tab == u"card journal"_s)
            reports::openLiushuiView(*frame, u"M1"_s, QString(), frame);
        else if (tab == u"points details"_s)
            reports::openHyjifenMxView(*frame, u"M1"_s);
        else if (tab == u"stock movements"_s)
            goods::openKucunMxView(*frame, desk.shop.addGoods(u"大米"_s), 0, frame);
        else if (tab != u"系统导航"_s)
            QVERIFY(frame->runCommand(tab));
        QWidget *page = nullptr;
        if (tab == u"系统导航"_s) {
            page = frame->mdiArea()->findChild<CDaohangView *>();
        } else {
            QVERIFY(frame->mdiArea()->activeSubWindow());
            page = frame->mdiArea()->activeSubWindow()->widget();
        }
        QVERIFY(page);
        // Captions set as the list opened are laid out as the events are handled.
        QStringList faults;
        QTRY_VERIFY2(
            (faults = test::layoutFaults(*page, *frame->mdiArea()->viewport())).isEmpty(),
            qPrintable(faults.join(u"; ")));
    }

    // The dialogs of the service's pages (服务中心, 导入2.0会员) need the service and stay out.
    void everyDialogFitsItself_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("member"); // the long member looked up once the dialog shows
        const QStringList ofMembers { u"会员充值"_s, u"会员续卡"_s, u"会员消费"_s, u"积分兑换"_s,
                                      NewTiming };
        for (const QString &c : ofMembers
                 + QStringList { u"进货单"_s, u"退货单"_s, u"发送短信"_s, u"更换操作员"_s,
                                 u"权限设置"_s, u"修改密码"_s, u"系统初始化"_s, u"小票配置"_s,
                                 u"青禾坊会员云签本2.0"_s })
            QTest::addRow("%s", qPrintable(c)) << c << false;
        for (const QString &c : ofMembers)
            QTest::addRow("%s with a long member", qPrintable(c)) << c << true;
    }
    void everyDialogFitsItself()
    {
        QFETCH(QString, command);
        QFETCH(bool, member);
        // CTest gives this test its screen (CMakeLists.txt): the smallest a shop's till has.
        QCOMPARE(QGuiApplication::primaryScreen()->availableSize(), QSize(1024, 768));
        Desk desk;
        // As the program opens it: a dialog shows centred over it and grows to the right.
        desk.frame->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(desk.frame.get()));
        if (member)
            desk.shop.addMember(
                desk.shop.addCardType(LongType), LongCard,
                { { "ming", LongFirm }, { "dianhua", LongPhone }, { "dizhi", LongAddress } });
        QStringList faults;
        bool seen = false;
        desk.seams.scriptDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<ui::Dialog *>(d);
            if (dialog && !dialog->initialise())
                return int(QDialog::Rejected);
            seen = true;
            d->show();
            if (member) {
                auto *panel = d->findChild<members::MemberPanel *>();
                panel->card->setText(LongCard);
                QTest::keyClick(panel->card, Qt::Key_Return);
                if (panel->dizhi->text() != LongAddress)
                    faults << u"the member not shown"_s;
                QCoreApplication::processEvents(); // the layout, as the member's texts left it
            }
            for (const QSize size : { d->size(), d->minimumSizeHint() }) {
                d->resize(size);
                QTest::qWait(20);
                QStringList found = test::layoutFaults(*d, *d) + screenFaults(*d);
                // A new timing leaves its price and amount empty until its goods are picked.
                if (command != NewTiming)
                    found += figureFaults(*d);
                for (const QString &f : std::as_const(found))
                    faults << u"%1x%2: "_s.arg(size.width()).arg(size.height()) + f;
            }
            return int(QDialog::Rejected);
        });
        if (command == NewTiming)
            cashdesk::openTiming(theApp.m_session, desk.frame.get(), QString(), QString());
        else
            desk.frame->runCommand(command);
        QVERIFY(seen);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
    }
};

QTEST_MAIN(TestSmallWindows)
#include "tst_smallwindows.moc"
