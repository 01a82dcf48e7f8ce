#include "daohangview.h"
#include "mainframe.h"
#include "tavelroapp.h"

#include "foundation/ui/icons.h"

#include <QButtonGroup>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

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

struct Picture
{
    int group;
    QStringView label;
    QStringView command; // the menu command the picture runs
    int x, y; // percent of the page
};

constexpr Picture pictures[] = {
    { CDaohangView::Guanli, u"会员类型", u"会员类别", 30, 27 },
    { CDaohangView::Guanli, u"会员管理", u"会员信息", 55, 27 },
    { CDaohangView::Guanli, u"会员充值", u"会员充值", 75, 8 },
    { CDaohangView::Guanli, u"会员续卡", u"会员续卡", 75, 30 },
    { CDaohangView::Guanli, u"积分兑换", u"积分兑换", 75, 51 },
    { CDaohangView::Duanxin, u"发送短信", u"发送短信", 30, 27 },
    { CDaohangView::Duanxin, u"发件箱", u"服务中心", 55, 28 },
    { CDaohangView::Duanxin, u"发送记录", u"服务中心", 75, 28 },
    { CDaohangView::Chaxun, u"消费积分", u"会员积分状况", 33, 27 },
    { CDaohangView::Chaxun, u"财务状况", u"会员财务状况", 55, 28 },
    { CDaohangView::Chaxun, u"操作明细", u"会员操作流水", 75, 28 },
    { CDaohangView::Xitong, u"权限设置", u"权限设置", 33, 27 },
    { CDaohangView::Xitong, u"修改密码", u"修改密码", 55, 28 },
    { CDaohangView::Xitong, u"访问官网", u"访问官网", 75, 28 },
};

// The diagrams' arrows, by index into pictures.
constexpr std::pair<int, int> arrows[]
    = { { 0, 1 }, { 1, 2 }, { 1, 3 }, { 1, 4 }, { 5, 6 }, { 6, 7 } };

constexpr QSize TabSize(157, 40);
constexpr QSize PictureSize(80, 80);
constexpr int IconSide = 52;

QPoint place(const QRect &area, int x, int y)
{
    // Whole pixels per percent first, as the page has always been laid out.
    return { area.left() + area.width() / 100 * x, area.top() + area.height() / 100 * y };
}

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

    for (int i = 0; i < int(std::size(pictures)); ++i) {
        const Picture &pic = pictures[i];
        auto *button = new QToolButton(this);
        button->setText(pic.label.toString());
        button->setIcon(tavelro::ui::commandIcon(pic.command.toString()));
        button->setIconSize({ IconSide, IconSide });
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFixedSize(PictureSize);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this, [this, i] { OnPicture(i); });
        m_pictures.append(button);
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
    runCommand(m_group == Weixin ? QStringLiteral("微信平台") : pictures[index].command.toString());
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
        m_pictures[i]->setVisible(pictures[i].group == shown);
    update();
}

void CDaohangView::layoutPictures()
{
    const QRect area = rect();
    for (const Tab &t : tabs)
        m_tabs->button(t.group)->move(place(area, t.x, t.y));
    for (int i = 0; i < m_pictures.size(); ++i)
        m_pictures[i]->move(place(area, pictures[i].x, pictures[i].y));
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
    for (const auto &[from, to] : arrows) {
        if (pictures[from].group != shown)
            continue;
        const QRect a = m_pictures[from]->geometry();
        const QRect b = m_pictures[to]->geometry();
        // From the right edge of one picture to the left edge of the next, with a small gap.
        drawArrow(p, QPointF(a.right() + 8, a.center().y()), QPointF(b.left() - 8, b.center().y()));
    }
}
