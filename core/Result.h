#pragma once

#include "core/VbError.h"

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace vb {

// What an engine or a reader gives back: the value it made, or the error (number and Italian
// text) that kept it from making one. Success reads as success: `if (r)`, `r.ok()`.
template <typename T> class [[nodiscard]] Result {
public:
    Result(const T& value) : m_state(std::in_place_index<0>, value) {}
    Result(T&& value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(VbError error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return m_state.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // The value; asked of a failed result, the error is raised.
    T& value() & {
        raiseIfFailed();
        return std::get<0>(m_state);
    }
    const T& value() const& {
        raiseIfFailed();
        return std::get<0>(m_state);
    }
    T&& value() && {
        raiseIfFailed();
        return std::get<0>(std::move(m_state));
    }

    // Only after checking ok().
    T& operator*() & { return *std::get_if<0>(&m_state); }
    const T& operator*() const& { return *std::get_if<0>(&m_state); }
    T* operator->() { return std::get_if<0>(&m_state); }
    const T* operator->() const { return std::get_if<0>(&m_state); }

    // Only after checking !ok().
    const VbError& error() const {
        assert(!ok());
        return *std::get_if<1>(&m_state);
    }

private:
    void raiseIfFailed() const {
        if (const VbError* e = std::get_if<1>(&m_state))
            throw *e;
    }

    std::variant<T, VbError> m_state;
};

// The outcome of an operation that makes no value.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default; // success; vb::success() says it in words
    Result(VbError error) : m_error(std::move(error)) {}

    bool ok() const noexcept { return !m_error; }
    explicit operator bool() const noexcept { return ok(); }

    // Raises the error of a failed result; nothing else.
    void value() const {
        if (m_error)
            throw *m_error;
    }

    // Only after checking !ok().
    const VbError& error() const {
        assert(!ok());
        return *m_error;
    }

private:
    std::optional<VbError> m_error;
};

inline Result<void> success() {
    return {};
}

} // namespace vb
