#pragma once
// The font list of the receipt settings: the faces installed on this computer, each drawn in
// its own face, sorted, with the faces chosen last standing above the list, newest first, and a
// line under them. The owner reads the chosen face as the current text and shows a stored one
// with setFace().

#include <QComboBox>
#include <QHash>
#include <QStringList>

class CFontCombo : public QComboBox
{
    Q_OBJECT
public:
    static constexpr int ItemHeight = 20;

    explicit CFontCombo(QWidget *parent = nullptr);

    // Lists every installed face (once, without bitmap and vertical faces) and keeps up to
    // maxRecent chosen faces at the top.
    void FillFonts(int maxRecent);
    // Shows a stored face: its entry, or, for a face not installed here, an entry of its own;
    // none for an empty name.
    void setFace(const QString &face);
    // The name a font family is listed under; empty for a family that is not listed.
    static QString listedFace(const QString &family);
    // Puts a chosen face at the top, as choosing it from the list does.
    void OnFaceChosen(const QString &face);

    // The faces at the top of the list, newest first.
    QStringList recentFaces() const { return m_recent; }
    // Whether a face is drawn with its name in the normal font first, its own letters being signs.
    bool isSymbolFace(const QString &face) const { return m_symbol.value(face, false); }

private:
    QHash<QString, bool> m_symbol; // every listed face, and whether it is a symbol face
    QStringList m_recent;
    int m_maxRecent = 0;
};
