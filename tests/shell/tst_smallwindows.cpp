// Every list tab and the home page in the main window at the sizes a shop's screen gives it, down
// to a window restored to 800 × 500, and every dialog of the menu and the timing's at its own size
// and at its smallest on a screen of 1024 × 768, empty and, for those of a member, with a member of
// long texts looked up: no control over another, no caption cut, every control in sight, every
// figure read, the dialog and every button within the screen; and the grids of the documents'
// goods on their columns sideways, whatever changes under them.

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
#include "foundation/ui/iconbutton.h"

#include "cashdesk/windows/hyxiaofeidlg.h"
#include "goods/windows/kucunmxview.h"
#include "goods/windows/linegrid.h"
#include "goods/windows/orderdlg.h"
#include "members/windows/memberpanel.h"
#include "reports/windows/hyjifenmxvew.h"
#include "reports/windows/liushuiview.h"

#include <QHeaderView>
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

// The totals under goods lines that stand beside their line column, as the lines are scrolled now.
QStringList totalsBesideColumns(goods::LineGrid &lines)
{
    QStringList faults;
    const ui::Grid *grid = lines.grid();
    const ui::Grid *totals = lines.totals();
    for (int col = goods::LineGrid::IdColumn + 1; col < grid->columnCount(); ++col) {
        const int off = totals->columnViewportPosition(col - 1) - grid->columnViewportPosition(col);
        if (off != 0)
            faults << u"totals %1 px beside line column %2"_s.arg(off).arg(col);
    }
    return faults;
}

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
            for (const QString &f : totalsBesideColumns(*lines))
                faults << f + u" scrolled to %1"_s.arg(scrolled);
        }
        bar->setValue(bar->minimum());
    }
    return faults;
}

// What a grid shows wrong sideways as it is scrolled now: empty grid past its last column, or a
// scroll bar at an end while the first or the last column does not stand at that edge.
QStringList edgeFaults(const ui::Grid &grid)
{
    int first = -1;
    int last = -1;
    for (int col = 0; col < grid.columnCount(); ++col) {
        if (grid.isColumnHidden(col))
            continue;
        if (first < 0)
            first = col;
        last = col;
    }
    if (last < 0)
        return {};
    const int width = grid.viewport()->width();
    const int left = grid.columnViewportPosition(first);
    const int right = grid.columnViewportPosition(last) + grid.columnWidth(last);
    const QScrollBar *bar = grid.horizontalScrollBar();
    QStringList faults;
    if (right < width)
        faults << u"%1 px of empty grid past the last column"_s.arg(width - right);
    if (bar->value() == bar->minimum() && left != 0)
        faults << u"the scroll bar at its left, the first column at %1"_s.arg(left);
    if (bar->value() == bar->maximum() && right > width)
        faults << u"the scroll bar at its right, the last column %1 px past the edge"_s.arg(
            right - width);
    const QString name = grid.model()->headerData(last, Qt::Horizontal).toString();
    for (QString &f : faults)
        f = u"the grid ending in %1: "_s.arg(name) + f;
    return faults;
}

// The grids of a dialog sideways, as they stand and then scrolled fully right: each on its columns
// (see edgeFaults), and every totals row under its lines' columns.
QStringList sidewaysFaults(QDialog &d)
{
    const QList<goods::LineGrid *> lines = d.findChildren<goods::LineGrid *>();
    QList<const ui::Grid *> totals;
    for (const goods::LineGrid *l : lines)
        totals << l->totals();
    QStringList faults;
    for (const bool scrolledRight : { false, true }) {
        const QString where = scrolledRight ? u"scrolled fully right, "_s : QString();
        for (ui::Grid *grid : d.findChildren<ui::Grid *>()) {
            if (!grid->isVisibleTo(&d) || totals.contains(grid))
                continue;
            if (scrolledRight) {
                grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
                QCoreApplication::processEvents();
            }
            for (const QString &f : edgeFaults(*grid))
                faults << where + f;
        }
        for (goods::LineGrid *l : lines) {
            for (const QString &f : totalsBesideColumns(*l))
                faults << where + f;
        }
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

// What changes under a document's grids once they are scrolled fully right.
enum class Step { Widen, Post, AddLine, RemoveLine };

} // namespace

Q_DECLARE_METATYPE(Step)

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

    // A document's grids scrolled fully right stay on their columns (see sidewaysFaults) as the
    // dialog widens, as a posting brings the next, empty document, and as a line brings the lines'
    // vertical scroll bar or takes it away. The goods' names are wider than the lines at the
    // dialog's smallest and at 720 px.
    void gridsStayOnTheirColumns_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QSize>("size"); // empty: the dialog's smallest
        QTest::addColumn<Step>("step");
        QTest::addColumn<QSize>("widened");
        QTest::addRow("会员消费 of 54 lines widened from 647 to 720")
            << u"会员消费"_s << 54 << QSize(647, 640) << Step::Widen << QSize(720, 640);
        QTest::addRow("会员消费 of 54 lines widened past its columns")
            << u"会员消费"_s << 54 << QSize(647, 640) << Step::Widen << QSize(1366, 640);
        QTest::addRow("会员消费 posted at its smallest")
            << u"会员消费"_s << 1 << QSize() << Step::Post << QSize();
        QTest::addRow("进货单 posted at its smallest")
            << u"进货单"_s << 1 << QSize() << Step::Post << QSize();
        // At the smallest width and as tall as the first 12 lines need.
        QTest::addRow("会员消费 given a 13th line")
            << u"会员消费"_s << 1 << QSize() << Step::AddLine << QSize();
        QTest::addRow("进货单 of 13 lines losing one")
            << u"进货单"_s << 13 << QSize() << Step::RemoveLine << QSize();
    }
    void gridsStayOnTheirColumns()
    {
        QFETCH(QString, command);
        QFETCH(int, lines);
        QFETCH(QSize, size);
        QFETCH(Step, step);
        QFETCH(QSize, widened);
        Desk desk;
        theApp.m_session.setStoreId(desk.shop.did);
        theApp.m_session.setOperator(
            { desk.shop.service.adminYgid, desk.shop.service.adminNumber, u"系统管理员"_s });
        desk.shop.addMember(desk.shop.addCardType(u"普通卡"_s), u"K001"_s,
                            { { "ming", u"王小明"_s } });
        for (int i = 1; i <= 54; ++i)
            desk.shop.addGoods(u"有机五常稻花香大米特级精选真空包装家庭实惠装%1号"_s.arg(i));
        desk.seams.answer(platform::IdNo); // no receipt of the sale
        QStringList faults;
        bool scrolled = false;
        bool stepTaken = false;
        desk.seams.scriptDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<ui::Dialog *>(d);
            if (!dialog || !dialog->initialise())
                return int(QDialog::Rejected);
            auto *sale = qobject_cast<CHyxiaofeiDlg *>(d);
            auto *order = qobject_cast<COrderDlg *>(d);
            ui::Grid *grid = sale ? sale->m_grid : order->m_grid;
            ui::Grid *goods = sale ? sale->m_lstGoods : order->m_lstGoods;
            d->show();
            d->resize(size.isValid() ? size : d->minimumSizeHint());
            if (sale) {
                sale->m_edtKahao->setText(u"K001"_s);
                QTest::keyClick(sale->m_edtKahao, Qt::Key_Return);
            }
            for (int row = 0; row < lines; ++row)
                goods->setChecked(row, true);
            (sale ? sale->m_btnAddChecked : order->m_btnAddChecked)->click();
            if (step == Step::AddLine || step == Step::RemoveLine) {
                QTest::qWait(20);
                const int tall = 12 * grid->verticalHeader()->defaultSectionSize();
                d->resize(d->width(), d->height() + tall - grid->viewport()->height());
            }
            QTest::qWait(20);
            for (ui::Grid *g : { grid, goods })
                g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
            QTest::qWait(20);
            scrolled = grid->horizontalScrollBar()->value() > 0;
            const bool barShown = grid->verticalScrollBar()->isVisible();
            switch (step) {
            case Step::Widen:
                d->resize(widened);
                break;
            case Step::Post:
                (sale ? sale->m_btnOk : order->m_btnOk)->click();
                break;
            case Step::AddLine:
                (sale ? sale->m_btnAddRow : order->m_btnAddRow)->click();
                break;
            case Step::RemoveLine:
                grid->setCurrentRow(0);
                (sale ? sale->m_btnDeleteRow : order->m_btnDeleteRow)->click();
                break;
            }
            QTest::qWait(20);
            // A posting leaves the next document without goods; a line added or removed here
            // brings the vertical scroll bar or takes it away.
            stepTaken = step == Step::Widen ? d->width() == widened.width()
                : step == Step::Post        ? grid->text(0, goods::LineGrid::IdColumn).isEmpty()
                                            : grid->verticalScrollBar()->isVisible() != barShown;
            faults = sidewaysFaults(*d);
            return int(QDialog::Rejected);
        });
        desk.frame->runCommand(command);
        QVERIFY(scrolled);
        QVERIFY(stepTaken);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
    }
};

QTEST_MAIN(TestSmallWindows)
#include "tst_smallwindows.moc"
