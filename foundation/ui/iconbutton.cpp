/*
 * CIconButton is a push button drawn by hand. It is flat with mouse tracking by default, and keeps
 * a hover flag that the move, enter, leave, focus and change events set and clear. paintEvent
 * reads that flag together with pressed, focus and default state. From them it picks a background
 * and caption colour from the colour slots, the border, and whether the alternate icon stands in
 * for the main one. Colour slots left unset fall back to the palette.
 */
#include "iconbutton.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The gap from the left edge to the icon when there is a caption, and from the icon to the
// caption.
constexpr int IconMargin = 3;
// The focus rectangle stands inside the edge: the two lines of a raised button, the one line a
// flat button shows under the mouse. An icon-only button is barely larger than its icon, so the
// flat one's rectangle goes round the icon rather than over it.
constexpr int FocusInset = 3;
constexpr int FlatFocusInset = 1;

// A one-pixel edge, one colour on the top and left lines and another on the bottom and right.
void drawEdge(QPainter &painter, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    painter.setPen(topLeft);
    // The top and left lines stop one pixel short, so the corner pixels take the bottom-right
    // colour.
    painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    painter.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    painter.setPen(bottomRight);
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

void drawFrame(QPainter &painter, const QRect &r, const QColor &color)
{
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    // A stroked QRect covers one pixel more each way than its size, so shrinking it by one keeps
    // the frame inside r.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

} // namespace

CIconButton::CIconButton(QWidget *parent)
    : CIconButton(QString(), parent)
{
}

CIconButton::CIconButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setFlat(true);
    // Needed so move events arrive with no button held, which is how a flat button notices hover.
    setMouseTracking(true);
}

void CIconButton::SetIcon(int id, int idOut)
{
    setIcon(tavelro::ui::iconById(id));
    const QSize size = tavelro::ui::iconSizeById(id);
    // An invalid size keeps the icon size the button had before.
    if (size.isValid())
        setIconSize(size);
    // An idOut of 0 leaves no alternate icon, so the main icon is always shown.
    m_iconOut = idOut ? tavelro::ui::iconById(idOut) : QIcon();
    update();
}

void CIconButton::SetFlat(bool flat, bool repaint)
{
    // trackHover ignores raised buttons, so any hover left over from the flat state is cleared
    // here.
    if (!flat)
        m_bMouseOnButton = false;
    setFlat(flat);
    if (repaint)
        update();
}

int CIconButton::SetColor(int index, const QColor &color, bool repaint)
{
    // An index outside m_colors returns 3 and changes nothing; 0 means the colour was stored.
    if (index < 0 || index >= int(m_colors.size()))
        return 3;
    m_colors[size_t(index)] = color;
    if (repaint)
        update();
    return 0;
}

QColor CIconButton::color(int index) const
{
    const QColor &set = m_colors[size_t(index)];
    if (set.isValid())
        return set;
    // An unset slot falls back by parity: even slots (backgrounds) to Button, odd slots (captions)
    // to ButtonText. For example, slot 4 gives Button and slot 3 gives ButtonText.
    return palette().color(index % 2 == 0 ? QPalette::Button : QPalette::ButtonText);
}

void CIconButton::DrawBackground(QPainter &painter, const QRect &rect)
{
    // Hover or press picks slot 0 and takes precedence over focus (slot 4); otherwise slot 2 is
    // used.
    int slot = 2;
    if (m_bMouseOnButton || isDown())
        slot = 0;
    else if (hasFocus())
        slot = 4;
    painter.fillRect(rect, color(slot));
}

void CIconButton::DrawBorder(QPainter &painter, const QRect &rect)
{
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    // Swapping the colours while pressed makes the edge look sunken.
    if (isDown())
        drawEdge(painter, rect, dark, light);
    else
        drawEdge(painter, rect, light, dark);
}

void CIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    const bool pressed = isDown();
    const bool focused = hasFocus();
    const bool raised = !isFlat();

    QRect r = rect();
    // The black outer frame marks a raised button that has focus or is the default; everything
    // else is then drawn one pixel inside it.
    if (raised && (focused || isDefault())) {
        drawFrame(painter, r, Qt::black);
        r.adjust(1, 1, -1, -1);
    }

    DrawBackground(painter, r);

    // A pressed raised button shows a flat dark frame and a pressed flat one shows a sunken edge.
    // A flat button shows a raised edge only under the mouse.
    if (pressed) {
        if (raised)
            drawFrame(painter, r, pal.color(QPalette::Dark));
        else
            DrawBorder(painter, r);
    } else if (raised) {
        drawEdge(painter, r, pal.color(QPalette::Light), pal.color(QPalette::Shadow));
        drawEdge(painter, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Midlight),
                 pal.color(QPalette::Dark));
    } else if (m_bMouseOnButton) {
        DrawBorder(painter, r);
    }

    const QPoint pressShift = pressed ? QPoint(1, 1) : QPoint();
    QRect captionArea = r;
    // The alternate icon shows only at rest, neither hovered nor pressed.
    const QIcon shown = (!m_bMouseOnButton && !pressed && !m_iconOut.isNull()) ? m_iconOut : icon();
    if (!shown.isNull()) {
        const QSize size = iconSize();
        // An icon-only button centres its icon. For example, a 40-pixel width and a 16-pixel icon
        // give x = left + 12.
        const int x
            = text().isEmpty() ? r.left() + (r.width() - size.width()) / 2 : r.left() + IconMargin;
        const int y = r.top() + (r.height() - size.height()) / 2;
        shown.paint(&painter, QRect(QPoint(x, y) + pressShift, size), Qt::AlignCenter,
                    isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // The caption starts after the icon width and margin, so a 16-pixel icon moves it to left
        // + 19.
        captionArea.setLeft(r.left() + size.width() + IconMargin);
    }

    if (!text().isEmpty()) {
        const QRect area = captionArea.translated(pressShift);
        constexpr int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
        // A disabled caption is drawn light, one pixel down and right, and then dark on top, which
        // gives an embossed look.
        if (!isEnabled()) {
            painter.setPen(pal.color(QPalette::Light));
            painter.drawText(area.translated(1, 1), flags, text());
            painter.setPen(pal.color(QPalette::Dark));
        } else {
            // The caption uses colour slot 1 while hovered or pressed and slot 3 otherwise.
            painter.setPen(color(m_bMouseOnButton || pressed ? 1 : 3));
        }
        painter.drawText(area, flags, text());
    }

    // Every button shows that the keyboard is on it: a flat one's background alone does not,
    // since its focus colour is the button face it has anyway.
    if (focused) {
        // Every other pixel, as the classic focus rectangle.
        QPen dotted(pal.color(QPalette::ButtonText), 0);
        dotted.setDashPattern({ 1, 1 });
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        const int inset = raised ? FocusInset : FlatFocusInset;
        // The extra -1 allows for the stroked rectangle's added pixel, so the dots sit the full
        // inset from every side.
        painter.drawRect(r.adjusted(inset, inset, -inset - 1, -inset - 1));
    }
}

void CIconButton::setHover(bool over)
{
    // Every mouse move calls this, so an unchanged state must not schedule a repaint.
    if (m_bMouseOnButton == over)
        return;
    m_bMouseOnButton = over;
    update();
}

void CIconButton::trackHover(bool inside, Qt::MouseButtons buttons)
{
    if (!isFlat())
        return;
    if (!inside) {
        setHover(false);
        return;
    }
    // A drag that started elsewhere does not light the button up.
    if ((buttons & Qt::LeftButton) && !m_bMouseOnButton)
        return;
    setHover(true);
}

void CIconButton::mouseMoveEvent(QMouseEvent *event)
{
    QPushButton::mouseMoveEvent(event);
    // During a press, Qt keeps sending moves to this widget even when the mouse is outside, so the
    // position is tested against the rect.
    trackHover(rect().contains(event->position().toPoint()), event->buttons());
}

void CIconButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    // The enter event's buttons are read from the application's state.
    trackHover(true, QGuiApplication::mouseButtons());
}

void CIconButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    setHover(false);
}

void CIconButton::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    setHover(false);
}

void CIconButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // A button that is disabled, or whose window loses activation, stops showing hover.
    if ((event->type() == QEvent::EnabledChange && !isEnabled())
        || (event->type() == QEvent::ActivationChange && !isActiveWindow()))
        setHover(false);
}
