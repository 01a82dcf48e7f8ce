#pragma once
// The XML of a workbook's part, passed on to QXmlStreamReader in a form whose every token is
// short. The reader holds a token whole until its end: a text up to the next markup, a comment,
// a processing instruction, a name, an attribute's value. A workbook of a few mebibytes unpacks
// to any number of them, of hundreds of mebibytes each, in places the workbook connection never
// reads. So on the way:
// - comments, processing instructions (all but the declaration at the start) and the text of
//   every element other than <t> and <v> are left out: the connection reads no other text, and
//   the reader passes over comments and instructions in a text;
// - a <t> or <v> element's text is passed on exactly up to one character more than a cell
//   holds (kCellChars), so that a longer one is seen to be longer, and is never cut to look
//   like a text a cell holds;
// - a name or an attribute's value is cut after a length no name or value the connection reads
//   comes near, and a run of blanks inside a tag becomes one.
// A document type (which a workbook's part never has), a tag of more than a mebibyte after
// that, or elements nested deeper than any workbook nests them fail the part. The parts are
// UTF-8: the bytes markup is made of are never part of another character.

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace tavelro::db {

// The most characters a cell holds.
inline constexpr qsizetype kCellChars = 32767;

class XmlBound
{
public:
    // Appends what is passed on of `in`, the part's next bytes, to `out`; false when the part
    // fails (above).
    bool feed(QByteArrayView in, QByteArray &out);
    // Whether the part may end here: not inside markup.
    bool canEnd() const { return m_state == State::Text; }

private:
    enum class State { Text, Lt, Bang, Comment, CData, Pi, Name, Space, AttrName, Value };

    bool inText() const { return !m_open.empty() && m_open.back(); }
    void text(char c, bool cdata, QByteArray &out);
    bool tag(char c, QByteArray &out);
    bool name(char c, QByteArray &out);
    bool space(char c, QByteArray &out);
    bool endOfTag(QByteArray &out);

    State m_state = State::Text;
    bool m_emitted = false; // anything passed on yet
    QByteArray m_held; // "<!..." until it shows what it opens

    // The elements open, each with whether its text is read.
    std::vector<bool> m_open;
    // The text of the innermost element whose text is read.
    qsizetype m_chars = 0;
    bool m_textCut = false;
    bool m_afterCr = false;
    bool m_inEntity = false;

    // The tag being read.
    bool m_endTag = false;
    bool m_emptyTag = false;
    bool m_blankBefore = false;
    qsizetype m_tagBytes = 0;
    qsizetype m_nameBytes = 0;
    bool m_nameCut = false;
    char m_local[2] = {};
    int m_localLength = 0; // of the name after its prefix; 3 for longer than two
    char m_quote = 0;
    qsizetype m_valueBytes = 0;
    bool m_valueCut = false;

    // Comments, sections of character data and instructions.
    int m_dashes = 0;
    qint64 m_brackets = 0;
    bool m_cdataKept = false;
    bool m_keptPi = false;
    qsizetype m_piBytes = 0;
    bool m_question = false;
};

} // namespace tavelro::db
