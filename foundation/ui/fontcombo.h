#pragma once
// The font list of the receipt settings: the faces installed on this computer, each drawn in
// its own face, sorted, with the faces chosen last standing above the list, newest first, and a
// line under them. The owner reads and sets the chosen face as the current text.

#include <QComboBox>
#include <QHash>
#include <QStringList>

class CFontCombo : public QComboBox
{
    Q_OBJECT
public:
    static constexpr int ItemHeight = 20;

    explicit CFontCombo(QWidget *parent = nullptr);

    // Lists every face (once, without bitmap faces and faces whose name holds a blank) and keeps
    // up to maxRecent chosen faces at the top.
    void FillFonts(int maxRecent);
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
