#include "keyset.h"

#include <QHash>

#include <stdexcept>

namespace tavelro {

namespace {

    // A slot keeps the place of its key in the low bits (a terabyte of keys) and the top of the
    // key's hash above them, so that most slots of other keys are passed without reading bytes.
    constexpr int PlaceBits = 40;
    constexpr std::uint64_t PlaceMask = (std::uint64_t(1) << PlaceBits) - 1;

    std::uint64_t hashOf(QByteArrayView bytes)
    {
        return qHash(bytes, QHashSeed::globalSeed());
    }

    std::uint64_t tagOf(std::uint64_t hash) { return hash >> PlaceBits << PlaceBits; }

    // The key stored at `place`: its length (seven bits a byte, low first), then its bytes.
    QByteArrayView keyAt(const QByteArray &bytes, qsizetype place)
    {
        qsizetype length = 0;
        int shift = 0;
        unsigned char c;
        do {
            c = static_cast<unsigned char>(bytes.at(place++));
            length |= qsizetype(c & 0x7f) << shift;
            shift += 7;
        } while (c & 0x80);
        return QByteArrayView(bytes.constData() + place, length);
    }

} // namespace

std::size_t KeySet::find(const QByteArray &bytes, std::uint64_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    const std::uint64_t tag = tagOf(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = m_slots[i];
        if (slot == 0)
            return i;
        if ((slot & ~PlaceMask) == tag && keyAt(m_bytes, qsizetype(slot & PlaceMask) - 1) == QByteArrayView(bytes))
            return i;
    }
}

bool KeySet::contains(QStringView key) const
{
    if (m_count == 0)
        return false;
    const QByteArray bytes = key.toUtf8();
    return m_slots[find(bytes, hashOf(bytes))] != 0;
}

void KeySet::insert(QStringView key)
{
    // Kept at most three quarters full, so that a probe ends soon at an empty slot.
    if ((m_count + 1) * 4 > qsizetype(m_slots.size()) * 3)
        grow();
    const QByteArray bytes = key.toUtf8();
    const std::uint64_t hash = hashOf(bytes);
    const std::size_t i = find(bytes, hash);
    if (m_slots[i] != 0)
        return;
    const qsizetype place = m_bytes.size();
    if (std::uint64_t(place) + 1 > PlaceMask)
        throw std::length_error("key set full");
    for (qsizetype length = bytes.size(); ; length >>= 7) {
        m_bytes.append(char((length & 0x7f) | (length > 0x7f ? 0x80 : 0)));
        if (length <= 0x7f)
            break;
    }
    m_bytes.append(bytes);
    m_slots[i] = tagOf(hash) | (std::uint64_t(place) + 1);
    ++m_count;
}

void KeySet::grow()
{
    std::vector<std::uint64_t> old(std::max<std::size_t>(1024, m_slots.size() * 2), 0);
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const std::uint64_t slot : old) {
        if (slot == 0)
            continue;
        const std::uint64_t hash = hashOf(keyAt(m_bytes, qsizetype(slot & PlaceMask) - 1));
        std::size_t i = hash & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

} // namespace tavelro
