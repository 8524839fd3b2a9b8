#pragma once

#include <cassert>
#include <utility>

namespace vb {

// A process-wide answer for tests in place of a dialog, set by a guard for as long as the guard
// lives: the answer before it comes back in its destructor, so a failed assertion that leaves a
// test early cannot leave an answer behind for the next one. Guards nest (the newest answers)
// and must end in reverse order, as scoped objects do.
template <typename Answer, typename Tag> class ScopedSeam {
public:
    explicit ScopedSeam(Answer answer) : m_answer(std::move(answer)), m_previous(top()) {
        top() = this;
    }
    ~ScopedSeam() {
        assert(top() == this && "test seam guards must end in reverse order");
        top() = m_previous;
    }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

    // The answer of the newest living guard; null when there is none (the real dialog shows).
    static const Answer* active() { return top() ? &top()->m_answer : nullptr; }

private:
    static ScopedSeam*& top() {
        static ScopedSeam* t = nullptr;
        return t;
    }

    Answer m_answer;
    ScopedSeam* m_previous;
};

} // namespace vb
