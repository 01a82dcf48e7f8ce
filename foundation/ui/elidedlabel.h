#pragma once
// A label of a text whose length nobody at the till chooses (a member's holder, card type, phone
// and address, as a shop's list brings them): it shows on one line as much of the text as the
// layout gives it room for, ends what it cuts with "…", and shows the whole text on hover. It asks
// for the room of a few characters at the least and of a couple of dozen at the most, whatever its
// text, so a long text never widens the window past its screen; it shortens the text again
// whenever the window is resized. text() keeps the whole text, set with setText() as on any
// QLabel; the text is never read as markup.

#include <QLabel>

namespace tavelro::ui {

class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // The text as the label shows it at its width: whole, or cut short and ended with "…".
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
    int charactersWide(int characters) const;
    QSize hintOfWidth(int width) const;
};

} // namespace tavelro::ui
