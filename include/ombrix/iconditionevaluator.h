// IConditionEvaluator: decides the load conditions that plug-in manifests
// name, for the plug-ins loaded after it is installed (IOmbrix slot 58).
//
// The host calls evaluate once per condition of each manifest it considers,
// on the UI thread during start-up. An answer of "false" (in any letter case)
// keeps the plug-in from loading; any other answer, the empty text included,
// lets it load. The host does not own the evaluator and takes no reference:
// it must live until it is replaced or switched off with a null pointer.
#pragma once

#include <string>

class IConditionEvaluator {
public:
    virtual std::wstring evaluate(const std::wstring& condition) = 0;

protected:
    ~IConditionEvaluator() = default;
};
