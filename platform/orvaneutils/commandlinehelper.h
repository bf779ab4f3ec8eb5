// Registry of observers of command-line parameters ("-URI" and the like).
// The delivery of values to observers is built with the protocol handler.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform_export.h"

namespace orvaneutils {

class CommandLineObserver;

class OMBRIX_PLATFORM_API CommandLineHelper {
public:
    struct Registration {
        std::weak_ptr<CommandLineObserver> observer;
        std::wstring parameter;
    };
    // From now on the observer hears of the parameter while it lives. A second
    // registration of the same observer for the same parameter replaces the first.
    static void listenForCommandLineParameter(std::weak_ptr<CommandLineObserver> observer,
                                              const std::wstring& parameter);
    // The live registrations, for delivery and tests.
    static std::vector<Registration> registrations();
};

}  // namespace orvaneutils
