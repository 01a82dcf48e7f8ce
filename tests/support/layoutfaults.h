#pragma once
// What a window laid out at some size does wrong, as the operator would see it: controls drawn over
// one another, captions cut short, controls out of the visible area. Empty when it looks right.

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace tavelro::test {

inline QString widgetName(const QWidget *w)
{
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()),
                                            text.left(12));
}

// The size a caption needs to be read whole at its width.
inline QSize neededSize(const QWidget *w)
{
    const QSize hint = w->sizeHint();
    if (auto *label = qobject_cast<const QLabel *>(w); label && label->wordWrap())
        return { 0, label->heightForWidth(label->width()) };
    return hint;
}

// The visible children of `page` (not its windows) are checked against each other and against
// `shown`, the part of the screen through which the page is seen (the work area's viewport, or the
// page itself).
inline QStringList layoutFaults(const QWidget &page, const QWidget &shown)
{
    QStringList faults;
    QList<const QWidget *> children;
    for (const QWidget *w : page.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isWindow() && w->isVisibleTo(&page) && !w->geometry().isEmpty())
            children.append(w);
    }
    const QRect area = shown.rect();
    for (qsizetype i = 0; i < children.size(); ++i) {
        const QWidget *w = children[i];
        for (qsizetype j = i + 1; j < children.size(); ++j) {
            if (w->geometry().intersects(children[j]->geometry()))
                faults << widgetName(w) + QStringLiteral(" over ") + widgetName(children[j]);
        }
        if (qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w)) {
            const QSize needed = neededSize(w);
            if (w->width() < needed.width() || w->height() < needed.height())
                faults << QStringLiteral("%1 cut: %2x%3 of %4x%5")
                              .arg(widgetName(w))
                              .arg(w->width())
                              .arg(w->height())
                              .arg(needed.width())
                              .arg(needed.height());
        }
        const QRect seen(w->mapTo(&shown, QPoint(0, 0)), w->size());
        if (!area.contains(seen))
            faults << widgetName(w) + QStringLiteral(" out of sight");
    }
    return faults;
}

} // namespace tavelro::test
