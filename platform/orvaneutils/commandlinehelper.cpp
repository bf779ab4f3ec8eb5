#include "orvaneutils/commandlinehelper.h"

#include <algorithm>

namespace orvaneutils {

namespace {
struct Registry {
    std::mutex mutex;
    std::vector<CommandLineHelper::Registration> entries;
};
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}
bool sameOwner(const std::weak_ptr<CommandLineObserver>& a, const std::weak_ptr<CommandLineObserver>& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}
}  // namespace

void CommandLineHelper::listenForCommandLineParameter(std::weak_ptr<CommandLineObserver> observer,
                                                      const std::wstring& parameter)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto& e = r.entries;
    e.erase(std::remove_if(e.begin(), e.end(),
                           [&](const Registration& reg) {
                               return reg.observer.expired() ||
                                      (reg.parameter == parameter && sameOwner(reg.observer, observer));
                           }),
            e.end());
    e.push_back(Registration{std::move(observer), parameter});
}

std::vector<CommandLineHelper::Registration> CommandLineHelper::registrations()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<Registration> live;
    for (auto& reg : r.entries)
        if (!reg.observer.expired()) live.push_back(reg);
    return live;
}

}  // namespace orvaneutils
