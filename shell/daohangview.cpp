/*
 * Draws the home page: a column of six checkable tabs and, for the selected tab, the registered
 * home pictures joined by arrows. The constructor keeps each picture whose tab label names one of
 * the six tabs, storing its entry, group and button at one shared index that the arrows and click
 * handlers use. Tabs and pictures are placed by percent of the page on every resize, and clicks go
 * through runCommand, which uses a test's runner when one is set.
 */
#include "daohangview.h"
#include "mainframe.h"
#include "tavelroapp.h"

#include "foundation/ui/icons.h"

#include <QButtonGroup>
#include <QHash>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <numeric>

namespace {

// One navigation tab: its Group value, which is also its id in the button group, its caption, and
// where it sits.
struct Tab
{
    int group;
    QStringView label;
    int x, y; // percent of the page
};

constexpr Tab tabs[] = {
    { CDaohangView::Guanli, u"会员管理", 5, 8 },  { CDaohangView::Xiaofei, u"会员消费", 5, 19 },
    { CDaohangView::Weixin, u"微信平台", 5, 30 }, { CDaohangView::Duanxin, u"短信平台", 5, 41 },
    { CDaohangView::Chaxun, u"查询统计", 5, 52 }, { CDaohangView::Xitong, u"系统管理", 5, 63 },
};

// Maps a picture's tab label to its group; 0 means no tab carries that label, and the constructor
// drops such a picture.
int groupOfTab(const QString &label)
{
    for (const Tab &t : tabs) {
        if (t.label == label)
            return t.group;
    }
    return 0;
}

constexpr QSize TabSize(157, 40);
constexpr QSize PictureSize(80, 80);
constexpr int IconSide = 52;

// Integer division makes each percent a whole number of pixels: on a page 950 wide, width / 100 is
// 9, so x = 5 lands at 45 rather than 47.5.
QPoint place(const QRect &area, int x, int y)
{
    // Whole pixels per percent first, as the page has always been laid out.
    return { area.left() + area.width() / 100 * x, area.top() + area.height() / 100 * y };
}

// The head is a filled triangle whose two corners lie 12 pixels from the tip, 150 degrees either
// side of the line's angle; points under a pixel apart give no direction, so nothing is drawn.
void drawArrow(QPainter &p, QPointF from, QPointF to)
{
    const QLineF line(from, to);
    if (line.length() < 1)
        return;
    p.drawLine(line);
    QLineF head = QLineF::fromPolar(12, line.angle() + 150).translated(to);
    QPainterPath tip(to);
    tip.lineTo(head.p2());
    head = QLineF::fromPolar(12, line.angle() - 150).translated(to);
    tip.lineTo(head.p2());
    tip.closeSubpath();
    p.fillPath(tip, p.pen().color());
}

} // namespace

CDaohangView::CDaohangView(QWidget *parent)
    : QWidget(parent)
{
    m_tabs = new QButtonGroup(this);
    for (const Tab &t : tabs) {
        auto *button = new QToolButton(this);
        button->setText(t.label.toString());
        button->setCheckable(true);
        button->setFixedSize(TabSize);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QToolButton { color: white; font: bold 11pt; border: 1px solid #2b5797;"
                           " border-radius: 6px; background: #3a70b8; }"
                           "QToolButton:checked { color: #ffe14d; background: #24508f; }"));
        m_tabs->addButton(button, t.group);
    }
    // A click on the selected tab counts again: the two tabs that act at once act every time.
    connect(m_tabs, &QButtonGroup::idClicked, this, &CDaohangView::OnTab);

    for (const tavelro::ui::HomePicture &pic : tavelro::ui::homePictures()) {
        const int group = groupOfTab(pic.tab);
        if (group == 0)
            continue;
        const int i = m_pictures.size();
        m_pictureEntries.append(pic);
        m_pictureGroups.append(group);
        auto *button = new QToolButton(this);
        button->setText(pic.label);
        button->setIcon(tavelro::ui::commandIcon(pic.command));
        button->setIconSize({ IconSide, IconSide });
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFixedSize(PictureSize);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this, [this, i] { OnPicture(i); });
        m_pictures.append(button);
    }
    // The arrows join pictures of one tab.
    for (int to = 0; to < m_pictureEntries.size(); ++to) {
        const tavelro::ui::HomePicture &pic = m_pictureEntries[to];
        if (pic.arrowFrom.isEmpty())
            continue;
        // The source is found by label within the same group only; each picture there with that
        // label gets its own arrow, and an unmatched arrowFrom gives none.
        for (int from = 0; from < m_pictureEntries.size(); ++from) {
            if (m_pictureGroups[from] == m_pictureGroups[to]
                && m_pictureEntries[from].label == pic.arrowFrom)
                m_arrows.append({ from, to });
        }
    }
    showGroup();
    layoutPictures();
}

QAbstractButton *CDaohangView::tab(int group) const
{
    return m_tabs->button(group);
}

QAbstractButton *CDaohangView::picture(const QString &label) const
{
    for (QToolButton *button : m_pictures) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

int CDaohangView::shownGroup() const
{
    // Pictures registered under 微信平台 are never shown; that tab shows the Guanli pictures and their
    // arrows instead.
    return m_group == Weixin ? int(Guanli) : m_group;
}

void CDaohangView::OnTab(int group)
{
    m_group = group;
    if (group == Xiaofei)
        runCommand(QStringLiteral("会员消费"));
    else if (group == Weixin)
        runCommand(QStringLiteral("微信平台"));
    showGroup();
}

void CDaohangView::OnPicture(int index)
{
    // On the WeChat tab the member pictures are only its backdrop.
    runCommand(m_group == Weixin ? QStringLiteral("微信平台") : m_pictureEntries[index].command);
}

void CDaohangView::mousePressEvent(QMouseEvent *event)
{
    if (m_group == Xiaofei)
        runCommand(QStringLiteral("会员消费"));
    else if (m_group == Weixin)
        runCommand(QStringLiteral("微信平台"));
    QWidget::mousePressEvent(event);
}

void CDaohangView::runCommand(const QString &caption)
{
    if (m_runCommand) {
        m_runCommand(caption);
        return;
    }
    // The view's own top-level window is tried first; when that is not a CMainFrame, the
    // application's main window is used, and with neither the click does nothing.
    auto *frame = qobject_cast<CMainFrame *>(window());
    if (!frame)
        frame = qobject_cast<CMainFrame *>(theApp.m_pMainWnd.data());
    if (frame)
        frame->runCommand(caption);
}

void CDaohangView::showGroup()
{
    m_tabs->button(m_group)->setChecked(true);
    const int shown = shownGroup();
    for (int i = 0; i < m_pictures.size(); ++i)
        m_pictures[i]->setVisible(m_pictureGroups[i] == shown);
    update();
}

void CDaohangView::layoutPictures()
{
    // By percent of the page, as it has always been laid out; on a page too short for that, a
    // tab or picture keeps clear of the one above it in its column rather than cover it.
    constexpr int Gap = 4;
    const QRect area = rect();
    int below = area.top();
    for (const Tab &t : tabs) {
        QPoint at = place(area, t.x, t.y);
        at.setY(std::max(at.y(), below));
        m_tabs->button(t.group)->move(at);
        below = at.y() + TabSize.height() + Gap;
    }
    // Pictures are placed top to bottom by their y percent, stable_sort keeping registration order
    // for equal y, so an upper picture takes its place before the one below is pushed down.
    QList<int> order(m_pictures.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return m_pictureEntries[a].y < m_pictureEntries[b].y;
    });
    // The lowest edge taken so far in each column of a tab's pictures.
    QHash<std::pair<int, int>, int> columnBottom;
    for (int i : order) {
        const tavelro::ui::HomePicture &pic = m_pictureEntries[i];
        QPoint at = place(area, pic.x, pic.y);
        // Columns are told apart by tab group and x percent, so pictures of other tabs at the same
        // spot, hidden while this tab shows, never push each other down.
        int &bottom = columnBottom[{ m_pictureGroups[i], pic.x }];
        at.setY(std::max(at.y(), bottom));
        m_pictures[i]->move(at);
        // With 80-pixel pictures and a gap of 4, a picture at y 100 leaves the column's bottom at
        // 184, so the next one, placed by percent at 150, moves to 184.
        bottom = at.y() + PictureSize.height() + Gap;
    }
}

void CDaohangView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPictures();
}

void CDaohangView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0xe8f1fc));
    background.setColorAt(1, QColor(0xbcd6f5));
    p.fillRect(rect(), background);
    // The tabs' column.
    p.fillRect(QRect(0, 0, width() / 100 * 5 + TabSize.width() + 16, height()), QColor(0x2b5797));

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3a70b8), 3));
    const int shown = shownGroup();
    for (const auto &[from, to] : m_arrows) {
        if (m_pictureGroups[from] != shown)
            continue;
        const QRect a = m_pictures[from]->geometry();
        const QRect b = m_pictures[to]->geometry();
        // From the right edge of one picture to the left edge of the next, with a small gap.
        drawArrow(p, QPointF(a.right() + 8, a.center().y()), QPointF(b.left() - 8, b.center().y()));
    }
}
