// The values IOmbrix keeps encrypted: the two process-wide values and the
// record of six texts.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "impl/runtime/iombriximpl.h"
#include "impl/container/plugincontainer.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "qel/qellogger.h"
#include "ryx/threadutils.h"
#include "testsupport.h"

namespace {

IOmbrix* makeRuntime(const std::shared_ptr<PluginContainer>& container)
{
    auto* impl = new IOmbrixImpl(QELLogger_getLogger("Ombrix"), RYXCoreUtils::ThreadUtils::getCurrentThreadId(),
                                 container, std::make_shared<PluginEventDispatcher>(), nullptr);
    IOmbrix* runtime = nullptr;
    EXPECT_EQ(impl->QueryInterface(IID_IOmbrix, reinterpret_cast<void**>(&runtime)), S_OK);
    return runtime;
}

class SecureValues : public ::testing::Test {
protected:
    void TearDown() override { runtime->Release(); }
    std::shared_ptr<PluginContainer> container = std::make_shared<PluginContainer>();
    IOmbrix* runtime = makeRuntime(container);
};

TEST_F(SecureValues, EachValueComesBackAsItWasSet)
{
    EXPECT_EQ(runtime->getSecureValue1(), L"");
    EXPECT_EQ(runtime->getSecureValue2(), L"");
    const std::wstring texts[] = {L"x",
                                  L"fifteen bytes!!",    // one block of cipher text
                                  L"sixteen bytes!!!",   // a full block of padding
                                  L"Grüße, ✓ and 𝄞",  // several bytes a character
                                  std::wstring(1000, L'k'),
                                  L""};
    for (const std::wstring& text : texts) {
        runtime->setSecureValue1(text);
        runtime->setSecureValue2(L"second " + text);
        EXPECT_EQ(runtime->getSecureValue1(), text);
        EXPECT_EQ(runtime->getSecureValue2(), L"second " + text);
    }
    // A text is returned up to its first zero.
    runtime->setSecureValue1(std::wstring(L"ab\0cd", 5));
    EXPECT_EQ(runtime->getSecureValue1(), L"ab");
}

TEST_F(SecureValues, TheTwoValuesBelongToTheProcess)
{
    runtime->setSecureValue1(L"shared one");
    runtime->setSecureValue2(L"shared two");
    IOmbrix* other = makeRuntime(container);
    EXPECT_EQ(other->getSecureValue1(), L"shared one");
    EXPECT_EQ(other->getSecureValue2(), L"shared two");
    other->setSecureValue1(L"");
    EXPECT_EQ(runtime->getSecureValue1(), L"");
    other->setSecureValue2(L"");
    other->Release();
}

TEST_F(SecureValues, TheRecordComesBackFieldForField)
{
    EXPECT_EQ(runtime->getSecureRecord().fields, (std::array<std::string, 6>{}));
    // Empty members between filled ones stay empty.
    SecureRecord record{{"user", "", "pass word", "", "", "Grüße"}};
    runtime->setSecureRecord(record);
    EXPECT_EQ(runtime->getSecureRecord().fields, record.fields);

    SecureRecord next{{"", "b", "", "d", std::string("e\0f", 3), ""}};
    runtime->setSecureRecord(next);  // all six are replaced
    EXPECT_EQ(runtime->getSecureRecord().fields, (std::array<std::string, 6>{"", "b", "", "d", "e", ""}));

    // Each runtime object keeps its own record.
    IOmbrix* other = makeRuntime(container);
    EXPECT_EQ(other->getSecureRecord().fields, (std::array<std::string, 6>{}));
    other->Release();
}

}  // namespace

// Plug-ins of different authors use the values from threads of their own:
// every value read is one that some thread set, and a record is read whole,
// never half of one record and half of another.
TEST(SecureValuesAcrossThreads, EveryValueReadIsOneThatWasSetAndARecordIsReadWhole)
{
    auto container = std::make_shared<PluginContainer>();
    IOmbrix* runtime = makeRuntime(container);
    const int rounds = ombrix_test::scaledRepeats(2000, 300);
    auto token = [](int writer, int round) {
        std::string text = "w";
        text += std::to_string(writer);
        text += '-';
        text += std::to_string(round);
        return text;
    };
    auto known = [](const std::string& value) { return value.empty() || value[0] == 'w'; };

    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 2; ++writer) {
        threads.emplace_back([&, writer] {
            for (int round = 0; round < rounds; ++round) {
                std::string value = token(writer, round);
                runtime->setSecureValue1(std::wstring(value.begin(), value.end()));
                runtime->setSecureValue2(std::wstring(value.begin(), value.end()));
                SecureRecord record;
                for (auto& field : record.fields) field = value;
                runtime->setSecureRecord(record);
            }
        });
    }
    for (int reader = 0; reader < 3; ++reader) {
        threads.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                std::wstring one = runtime->getSecureValue1();
                std::wstring two = runtime->getSecureValue2();
                if (!known(std::string(one.begin(), one.end())) || !known(std::string(two.begin(), two.end()))) ++bad;
                SecureRecord record = runtime->getSecureRecord();
                for (const auto& field : record.fields)
                    if (field != record.fields[0] || !known(field)) ++bad;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(bad.load(), 0);
    // The last value of each writer stands, whole.
    std::wstring last = runtime->getSecureValue1();
    EXPECT_TRUE(last == L"w0-" + std::to_wstring(rounds - 1) || last == L"w1-" + std::to_wstring(rounds - 1));
    runtime->Release();
}
