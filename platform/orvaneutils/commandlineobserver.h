// An observer of a command-line parameter ("-URI" and the like), registered
// with CommandLineHelper::listenForCommandLineParameter.
//
// The helper holds the observer only weakly: an observer that is gone hears
// nothing and needs no unregistering. OnCommandLineReceived runs on the
// thread that delivers the parameter, which need not be the UI thread; the
// value stays encrypted (qel::SecureString) until the observer decrypts it.
// The observer is never destroyed through this interface.
#pragma once

#include <memory>

namespace qel {
class SecureString;
}

namespace orvaneutils {

class CommandLineObserver {
public:
    // `value`: the parameter's value. `context`: a shared reference the helper
    // hands along with it; observers need not read it.
    virtual void OnCommandLineReceived(const qel::SecureString& value, std::shared_ptr<void> context) = 0;

protected:
    ~CommandLineObserver() = default;
};

}  // namespace orvaneutils
