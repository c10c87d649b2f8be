/*
 * Links the scopes of each thread into a list from the innermost outwards, which IsAbortRequested
 * walks until a predicate answers true.
 */
#include "framework/core/QXAbortScope.h"

namespace {

thread_local QXAbortScope* t_innermost = nullptr;

} // namespace

QXAbortScope::QXAbortScope(std::function<bool()> shouldAbort)
    : m_shouldAbort(std::move(shouldAbort)), m_outer(t_innermost) {
    t_innermost = this;
}

QXAbortScope::~QXAbortScope() {
    // Scopes must end in reverse order of creation, or t_innermost would point to a destroyed one.
    t_innermost = m_outer;
}

bool QXAbortScope::IsAbortRequested() noexcept {
    for (const QXAbortScope* scope = t_innermost; scope; scope = scope->m_outer)
        if (scope->m_shouldAbort && scope->m_shouldAbort())
            return true;
    return false;
}

QXAbortScope::Shield::Shield() : m_hidden(t_innermost) {
    t_innermost = nullptr;
}

QXAbortScope::Shield::~Shield() {
    t_innermost = m_hidden;
}
