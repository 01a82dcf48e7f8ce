#pragma once
// The push button most dialogs use. It has two looks: a raised, captioned button with its icon at
// the left (OK, 配置, 帮助 of the document dialogs: SetFlat(false) and SetIcon) and a flat button
// that shows a raised edge only while the mouse is over it (the small icon buttons beside the
// fields, and the sky-blue "×" of the list windows, which sets its colours with SetColor).
// Clicks, the default button and Enter behave as for any QPushButton. Both looks draw a dotted
// focus rectangle while the button has the keyboard focus.

#include "foundation/ui/icons.h"

#include <QPushButton>

#include <array>

class CIconButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CIconButton(QWidget *parent = nullptr);
    explicit CIconButton(const QString &text, QWidget *parent = nullptr);

    // The icon of resource number `id` (see tavelro::ui::iconById) at its own size; `idOut`, when
    // not 0, is shown instead while the mouse is neither over the button nor pressing it.
    void SetIcon(int id, int idOut = 0);

    // Flat is the look from construction; a raised button never shows the hover edge.
    void SetFlat(bool flat, bool repaint = true);

    // Colour slots: 0 background and 1 text under the mouse or pressed, 2 and 3 otherwise, 4 and
    // 5 with the focus. They follow the palette's button colours until set. Returns 0, or 3 and
    // changes nothing when the index is not 0 to 5.
    int SetColor(int index, const QColor &color, bool repaint = true);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

    virtual void DrawBackground(QPainter &painter, const QRect &rect);
    // The edge of a flat button: sunken while pressed, raised otherwise.
    virtual void DrawBorder(QPainter &painter, const QRect &rect);

private:
    QColor color(int index) const;
    void trackHover(bool inside, Qt::MouseButtons buttons);
    void setHover(bool over);

    QIcon m_iconOut;
    std::array<QColor, 6> m_colors;
    bool m_bMouseOnButton = false;
};
