// The one guard around code that must not let an exception go further: a
// task of the UI loop, a call into a plug-in, a queued event. What escapes
// `call` is handed to `report` as its text (null for an exception that is no
// std::exception) and stops there; the caller logs it in its own words and
// goes on. True when `call` returned normally.
#pragma once

#include <exception>
#include <utility>

namespace orvaneutils {

template <class Call, class Report>
bool guardCall(Call&& call, Report&& report)
{
    try {
        std::forward<Call>(call)();
        return true;
    } catch (const std::exception& e) {
        report(e.what());
    } catch (...) {
        report(static_cast<const char*>(nullptr));
    }
    return false;
}

}  // namespace orvaneutils
