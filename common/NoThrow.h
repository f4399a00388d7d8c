// The exports of our DLLs are called by programs that know nothing of C++ exceptions: none may
// leave one. Each export runs its body through CallNoThrow, which turns an exception into the
// export's error result.
#pragma once

namespace velto {

template <typename R, typename F>
R CallNoThrow(R onException, F&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return onException;
    }
}

template <typename F>
void CallNoThrow(F&& body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

}  // namespace velto
