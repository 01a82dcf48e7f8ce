#pragma once
// The mechanism behind every seam of this folder: one replaceable function, the real one unless a
// test has put another in its place.

#include <utility>

namespace tavelro::platform {

template <typename Fn>
class Seam
{
public:
    explicit Seam(Fn real)
        : m_real(std::move(real))
        , m_current(m_real)
    {
    }

    template <typename... Args>
    decltype(auto) operator()(Args &&...args) const
    {
        return m_current(std::forward<Args>(args)...);
    }

    // Puts `replacement` in place, or the real function again when it is empty; returns the
    // function that was in place, so a test can restore it.
    Fn replace(Fn replacement)
    {
        Fn previous = std::move(m_current);
        m_current = replacement ? std::move(replacement) : m_real;
        return previous;
    }

private:
    Fn m_real;
    Fn m_current;
};

} // namespace tavelro::platform
