// What a plug-in configuration and a UI rules file hold, as the host read
// them: product modes, core and folder plug-ins with their manifest data, and
// the rules with their actions. Printing only: nothing is loaded.
#pragma once

#include <iosfwd>

class OmbrixConfig;

namespace ombrix_check {

// The default mode, every product mode's plug-ins, the core plug-ins and the
// "thirdparty" folder's plug-ins.
void printPlugins(std::ostream& out, OmbrixConfig& config);
// Every rule: the method, each condition and what it does to the call.
void printRules(std::ostream& out, OmbrixConfig& config);

}  // namespace ombrix_check
