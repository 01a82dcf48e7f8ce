#include "fontcombo.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

constexpr int TextIndent = 17;

class FaceDelegate : public QStyledItemDelegate
{
public:
    explicit FaceDelegate(CFontCombo *combo)
        : QStyledItemDelegate(combo)
        , m_combo(combo)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(CFontCombo::ItemHeight);
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QString face = index.data(Qt::DisplayRole).toString();
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect,
                          option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QRect text = option.rect.adjusted(TextIndent, 0, 0, 0);
        if (m_combo->isSymbolFace(face)) {
            // A symbol face cannot spell its own name: the name comes first in the normal font.
            painter->setFont(m_combo->font());
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, face);
            text.setLeft(text.left() + QFontMetrics(m_combo->font()).horizontalAdvance(face));
        }
        painter->setFont(QFont(face));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, face);
        // The line that parts the recent faces from the full list.
        if (index.row() == m_combo->recentFaces().size() - 1) {
            const int bottom = option.rect.bottom();
            painter->setPen(option.palette.color(QPalette::Text));
            painter->drawLine(option.rect.left(), bottom - 3, option.rect.right(), bottom - 3);
            painter->drawLine(option.rect.left(), bottom - 1, option.rect.right(), bottom - 1);
        }
        painter->restore();
    }

private:
    CFontCombo *m_combo;
};

} // namespace

CFontCombo::CFontCombo(QWidget *parent)
    : QComboBox(parent)
{
    setItemDelegate(new FaceDelegate(this));
    connect(this, &QComboBox::activated, this,
            [this](int index) { OnFaceChosen(itemText(index)); });
}

void CFontCombo::FillFonts(int maxRecent)
{
    m_symbol.clear();
    m_recent.clear();
    m_maxRecent = maxRecent;
    for (const QString &family : QFontDatabase::families()) {
        const QString face = listedFace(family);
        if (face.isEmpty() || m_symbol.contains(face))
            continue;
        if (QFontDatabase::isBitmapScalable(family) || !QFontDatabase::isScalable(family))
            continue;
        m_symbol.insert(face,
                        QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol));
    }
    QStringList faces = m_symbol.keys();
    faces.sort(Qt::CaseInsensitive);

    clear();
    addItems(faces);

    int widest = 0;
    const QFontMetrics normal(font());
    for (const QString &face : std::as_const(faces)) {
        int width = QFontMetrics(QFont(face)).horizontalAdvance(face);
        if (m_symbol.value(face))
            width += normal.horizontalAdvance(face);
        widest = qMax(widest, width);
    }
    view()->setMinimumWidth(TextIndent + widest + view()->verticalScrollBar()->sizeHint().width()
                            + 2 * view()->frameWidth());
}

QString CFontCombo::listedFace(const QString &family)
{
    // A vertical face (its name led by "@" where the system offers them) sets text from top to
    // bottom, and a receipt prints across.
    if (family.startsWith(u'@'))
        return {};
    // A face that several foundries ship is reported once per foundry, as "Face [foundry]"; the
    // receipt asks for the face by its name alone, so it is listed once.
    QString face = family;
    if (const qsizetype bracket = face.indexOf(u" ["); bracket > 0 && face.endsWith(u']'))
        face.truncate(bracket);
    return face;
}

void CFontCombo::setFace(const QString &face)
{
    if (face.isEmpty()) {
        setCurrentIndex(-1);
        return;
    }
    int at = findText(face, Qt::MatchExactly);
    if (at < 0) {
        // Not installed here (chosen on another workstation, or the default's 宋体): it is
        // listed in its sorted place all the same, so that saving keeps it.
        at = int(m_recent.size());
        while (at < count() && QString::compare(itemText(at), face, Qt::CaseInsensitive) < 0)
            ++at;
        insertItem(at, face);
    }
    setCurrentIndex(at);
}

void CFontCombo::OnFaceChosen(const QString &face)
{
    if (!m_symbol.contains(face) || m_maxRecent <= 0)
        return;
    if (!m_recent.isEmpty() && m_recent.constFirst() == face) {
        setCurrentIndex(0);
        return;
    }
    const qsizetype at = m_recent.indexOf(face);
    if (at > 0) {
        removeItem(int(at));
        m_recent.removeAt(at);
    } else if (m_recent.size() >= m_maxRecent) {
        removeItem(int(m_recent.size() - 1));
        m_recent.removeLast();
    }
    insertItem(0, face);
    m_recent.prepend(face);
    setCurrentIndex(0);
}
