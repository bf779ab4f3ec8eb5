// The common frame of the container tests: the test thread is the UI thread,
// a fresh journal, a hand-filled configuration, a container, and a log
// capture.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "fakeconfig.h"
#include "impl/container/plugincontainer.h"
#include "qel/qellogger.h"
#include "testplugins.h"
#include "testsupport.h"

namespace ombrix_test {

inline std::string hexOf(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return text;
}

// The current reference count of a COM object (AddRef, then Release's answer).
inline ULONG refCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

inline const char* const kContainerLogger = "Ombrix-plugincontainer";

class ContainerTest : public ::testing::Test {
protected:
    // Stands for the runtime object: the container only passes it on.
    IOmbrix* runtime() { return reinterpret_cast<IOmbrix*>(&m_runtimeStandIn); }
    void start() { container->initializeAndLoadPlugins(runtime(), config); }
    bool logged(int level, const std::string& text) const { return log.contains(kContainerLogger, level, text); }
    size_t loggedCount(int level, const std::string& text) const { return log.count(kContainerLogger, level, text); }

    UiLoopScope loop;
    std::string scratch = scratchDir();
    Journal journal{scratch};
    std::shared_ptr<FakeConfig> config = std::make_shared<FakeConfig>();
    std::shared_ptr<PluginContainer> container = std::make_shared<PluginContainer>();
    qel::LogCapture log;

private:
    char m_runtimeStandIn = 0;
};

}  // namespace ombrix_test
