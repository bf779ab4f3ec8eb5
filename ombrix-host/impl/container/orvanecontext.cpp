/*
 * Keeps named values for the plug-ins; a null name is ignored on write and reads as 0.
 */
#include "impl/container/orvanecontext.h"

void OrvaneContext::set(const wchar_t* name, uintptr_t value)
{
    if (!name) return;
    m_values[name] = value;
}

uintptr_t OrvaneContext::get(const wchar_t* name)
{
    if (!name) return 0;
    auto it = m_values.find(name);
    return it == m_values.end() ? 0 : it->second;
}
