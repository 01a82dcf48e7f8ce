#include "xmlbound.h"

#include <cstring>

namespace tavelro::db {

namespace {

    // No name or value the workbook connection reads is longer (a sheet's name, a format code,
    // a part's path); longer ones are cut, consistently, so a start and an end tag still match.
    constexpr qsizetype NameBytes = 1024;
    constexpr qsizetype ValueBytes = 32 * 1024;
    // A character reference is a few bytes; one running on past this is left to fail the reader.
    constexpr qsizetype EntityBytes = 64;
    constexpr qsizetype TagBytes = 1024 * 1024;
    constexpr qsizetype DeclarationBytes = 4096;
    constexpr std::size_t Depth = 256;

    bool isBlank(char c)
    {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }

    bool continues(char c)
    {
        return (uchar(c) & 0xC0) == 0x80;
    }

} // namespace

void XmlBound::text(char c, bool cdata, QByteArray &out)
{
    // Counted are the starts of characters as the reader makes them: a reference is one, and a
    // line end written as CR LF is one. A character beyond the basic plane counts one here and
    // two there, which only lets more of it through.
    bool start;
    if (m_inEntity) {
        start = false;
        m_inEntity = c != ';';
    } else {
        start = !continues(c) && !(c == '\n' && m_afterCr);
        m_inEntity = !cdata && c == '&';
    }
    m_afterCr = c == '\r';
    if (start && ++m_chars > kCellChars + 1)
        m_textCut = true;
    if (!m_textCut)
        out += c;
}

bool XmlBound::tag(char c, QByteArray &out)
{
    out += c;
    return ++m_tagBytes <= TagBytes;
}

bool XmlBound::name(char c, QByteArray &out)
{
    // The element's local name tells whether its text is read; an attribute's name tells nothing.
    if (m_state == State::Name) {
        if (c == ':')
            m_localLength = 0;
        else if (m_localLength < 2)
            m_local[m_localLength++] = c;
        else
            m_localLength = 3;
    }
    if (++m_nameBytes > NameBytes && !continues(c))
        m_nameCut = true;
    return m_nameCut || tag(c, out);
}

bool XmlBound::space(char c, QByteArray &out)
{
    if (isBlank(c)) {
        const bool first = !m_blankBefore;
        m_blankBefore = true;
        return !first || tag(' ', out);
    }
    m_blankBefore = false;
    if (c == '>')
        return endOfTag(out);
    m_emptyTag = c == '/';
    if (c == '"' || c == '\'') {
        m_state = State::Value;
        m_quote = c;
        m_valueBytes = 0;
        m_valueCut = false;
        m_inEntity = false;
    } else if (c != '/' && c != '=') {
        m_state = State::AttrName;
        m_nameBytes = 0;
        m_nameCut = false;
        return name(c, out);
    }
    return tag(c, out);
}

bool XmlBound::endOfTag(QByteArray &out)
{
    const bool ok = tag('>', out);
    m_state = State::Text;
    if (m_endTag) {
        // A tag that closes another than it opened is the reader's to find.
        if (!m_open.empty())
            m_open.pop_back();
    } else if (!m_emptyTag) {
        if (m_open.size() >= Depth)
            return false;
        const bool read = m_localLength == 1 && (m_local[0] == 't' || m_local[0] == 'v');
        m_open.push_back(read);
        if (read) {
            m_chars = 0;
            m_textCut = false;
            m_afterCr = false;
            m_inEntity = false;
        }
    }
    return ok;
}

bool XmlBound::feed(QByteArrayView in, QByteArray &out)
{
    const qsizetype before = out.size();
    const char *p = in.data();
    const char *const end = p + in.size();
    for (; p < end; ++p) {
        const char c = *p;
        switch (m_state) {
        case State::Text:
            if (c == '<') {
                m_state = State::Lt;
            } else if (inText() && !m_textCut) {
                text(c, false, out);
            } else {
                // Nothing of it is passed on: straight to the next markup.
                const void *lt = std::memchr(p, '<', std::size_t(end - p));
                p = lt ? static_cast<const char *>(lt) - 1 : end - 1;
            }
            break;
        case State::Lt:
            m_tagBytes = 0;
            if (c == '!') {
                m_held = "<!";
                m_state = State::Bang;
            } else if (c == '?') {
                m_keptPi = !m_emitted && out.size() == before;
                if (m_keptPi)
                    out += "<?";
                m_piBytes = 2;
                m_question = false;
                m_state = State::Pi;
            } else {
                m_endTag = c == '/';
                m_emptyTag = false;
                m_blankBefore = false;
                m_nameBytes = 0;
                m_nameCut = false;
                m_localLength = 0;
                m_state = State::Name;
                if (!tag('<', out) || (m_endTag ? !tag(c, out) : !name(c, out)))
                    return false;
            }
            break;
        case State::Bang: {
            static const QByteArray comment("<!--");
            static const QByteArray cdata("<![CDATA[");
            m_held += c;
            if (m_held == comment) {
                m_dashes = 0;
                m_state = State::Comment;
            } else if (m_held == cdata) {
                m_cdataKept = inText();
                if (m_cdataKept)
                    out += cdata;
                m_brackets = 0;
                m_state = State::CData;
            } else if (!comment.startsWith(m_held) && !cdata.startsWith(m_held)) {
                return false; // a document type, or no XML
            }
            break;
        }
        case State::Comment:
            if (c == '>' && m_dashes >= 2)
                m_state = State::Text;
            m_dashes = c == '-' ? m_dashes + 1 : 0;
            break;
        case State::CData:
            // Brackets wait to show whether they end the section.
            if (c == ']') {
                ++m_brackets;
                break;
            }
            if (c == '>' && m_brackets >= 2) {
                m_brackets -= 2;
                m_state = State::Text;
            }
            for (; m_brackets > 0 && m_cdataKept && !m_textCut; --m_brackets)
                text(']', true, out);
            m_brackets = 0;
            if (m_state == State::CData && m_cdataKept)
                text(c, true, out);
            else if (m_state == State::Text && m_cdataKept)
                out += "]]>";
            break;
        case State::Pi:
            if (m_keptPi) {
                out += c;
                if (++m_piBytes > DeclarationBytes)
                    return false;
            }
            if (c == '>' && m_question)
                m_state = State::Text;
            m_question = c == '?';
            break;
        case State::Space:
            if (!space(c, out))
                return false;
            break;
        case State::Name:
        case State::AttrName:
            // An element's name ends where an attribute's does: what does not belong there is
            // the reader's to refuse.
            if (isBlank(c) || c == '=' || c == '/' || c == '>' || c == '"' || c == '\'') {
                m_state = State::Space;
                if (!space(c, out))
                    return false;
            } else if (!name(c, out)) {
                return false;
            }
            break;
        case State::Value:
            if (c == m_quote) {
                m_state = State::Space;
                if (!tag(c, out))
                    return false;
                break;
            }
            if (m_inEntity) {
                m_inEntity = c != ';';
                if (m_valueBytes >= ValueBytes + EntityBytes)
                    m_valueCut = true;
            } else {
                if (m_valueBytes >= ValueBytes && !continues(c))
                    m_valueCut = true;
                m_inEntity = c == '&';
            }
            if (!m_valueCut) {
                ++m_valueBytes;
                if (!tag(c, out))
                    return false;
            }
            break;
        }
    }
    m_emitted = m_emitted || out.size() > before;
    return true;
}

} // namespace tavelro::db
