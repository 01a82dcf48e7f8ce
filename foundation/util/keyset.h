#pragma once
// A set of texts that a million of fit in a few dozen megabytes: the texts lie end to end in one
// buffer as UTF-8, each after its length, and an open hash table holds where each starts with a
// part of its hash. A QSet<QString> of the same texts costs a node, a string header and UTF-16
// per text, some hundred bytes each. Answers are exact: a hash that matches is only a reason to
// compare the bytes.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace tavelro {

class KeySet
{
public:
    bool contains(QStringView key) const;
    // Adds the key unless the set has it.
    void insert(QStringView key);
    qsizetype size() const { return m_count; }

private:
    // Where the table would put the key: the slot that holds it, or the empty one it would take.
    std::size_t find(const QByteArray &bytes, std::uint64_t hash) const;
    void grow();

    QByteArray m_bytes;
    // Per slot: 0 when empty, else the hash's top bits above the key's place in m_bytes plus one.
    std::vector<std::uint64_t> m_slots;
    qsizetype m_count = 0;
};

} // namespace tavelro
