#include "elidedlabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace tavelro::ui {

namespace {

    // The hints in Chinese characters: at the smallest a holder's or type's usual name still
    // shows whole; beyond the preferred width the layout gives a long text no more room than
    // the window has to spare.
    constexpr int MinimumCharacters = 6;
    constexpr int PreferredCharacters = 24;

    // An address imported from a cell of several lines reads on one.
    QString oneLine(QString text)
    {
        static const QRegularExpression breaks(u"[\\r\\n\\x{2028}\\x{2029}]+"_s);
        return text.replace(breaks, u" "_s);
    }

} // namespace

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QRect ElidedLabel::textRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(oneLine(text()), Qt::ElideRight, textRect().width());
}

int ElidedLabel::charactersWide(int characters) const
{
    return fontMetrics().horizontalAdvance(u'中') * characters;
}

QSize ElidedLabel::hintOfWidth(int width) const
{
    const int m = margin();
    return QSize(width, fontMetrics().height()).grownBy(contentsMargins() + QMargins(m, m, m, m));
}

QSize ElidedLabel::sizeHint() const
{
    return hintOfWidth(qBound(charactersWide(MinimumCharacters),
                              fontMetrics().horizontalAdvance(oneLine(text())),
                              charactersWide(PreferredCharacters)));
}

QSize ElidedLabel::minimumSizeHint() const
{
    // The same whatever the text, so that a member looked up never widens the window.
    return hintOfWidth(charactersWide(MinimumCharacters));
}

bool ElidedLabel::event(QEvent *event)
{
    // A tooltip given by hand stays the label's own.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (shownText() != text()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this, rect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRect(),
                          int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

} // namespace tavelro::ui
