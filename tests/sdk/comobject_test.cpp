// ComObject, the IUnknown part of plug-in objects: reference counts checked
// explicitly after every call, as a plug-in's caller sees them.
#include "ombrix/comobject.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr IID IID_IFirst = makeGuid("{0A8C7F2E-1D3B-4C59-8E60-7B2A9D1C4F01}");
constexpr IID IID_ISecond = makeGuid("{0A8C7F2E-1D3B-4C59-8E60-7B2A9D1C4F02}");
constexpr IID IID_IPart = makeGuid("{0A8C7F2E-1D3B-4C59-8E60-7B2A9D1C4F03}");
constexpr IID IID_INotListed = makeGuid("{0A8C7F2E-1D3B-4C59-8E60-7B2A9D1C4F04}");

struct IFirst : public IUnknown {
    virtual int first() = 0;
};
struct ISecond : public IUnknown {
    virtual int second() = 0;
};

int s_destroyed = 0;

class Object final : public ombrix_sdk::ComObject<ombrix_sdk::Interface<IFirst, IID_IFirst>,
                                                  ombrix_sdk::Interface<ISecond, IID_ISecond>> {
public:
    int first() override { return 1; }
    int second() override { return 2; }

    // Answered through the hook, on the object's own count.
    int part = 0;

private:
    ~Object() override { ++s_destroyed; }
    void* queryOtherInterface(REFIID riid) override { return riid == IID_IPart ? &part : nullptr; }
};

// The count after one more AddRef and Release.
ULONG refs(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

}  // namespace

TEST(ComObject, StartsAtOneAnswersItsListAndIsDestroyedByItsLastRelease)
{
    s_destroyed = 0;
    auto* object = new Object();
    IFirst* asFirst = object;
    EXPECT_EQ(refs(asFirst), 1u);

    void* out = nullptr;
    ASSERT_EQ(asFirst->QueryInterface(IID_ISecond, &out), S_OK);
    auto* second = static_cast<ISecond*>(out);
    EXPECT_EQ(second, static_cast<ISecond*>(object));
    EXPECT_EQ(second->second(), 2);
    EXPECT_EQ(refs(asFirst), 2u);

    ASSERT_EQ(second->QueryInterface(IID_IFirst, &out), S_OK);
    EXPECT_EQ(out, asFirst);
    EXPECT_EQ(static_cast<IFirst*>(out)->first(), 1);
    EXPECT_EQ(refs(asFirst), 3u);

    // IUnknown is the same pointer whichever interface is asked.
    void* unknownFromFirst = nullptr;
    void* unknownFromSecond = nullptr;
    ASSERT_EQ(asFirst->QueryInterface(IID_IUnknown, &unknownFromFirst), S_OK);
    ASSERT_EQ(second->QueryInterface(IID_IUnknown, &unknownFromSecond), S_OK);
    EXPECT_EQ(unknownFromFirst, unknownFromSecond);
    EXPECT_EQ(unknownFromFirst, static_cast<IUnknown*>(asFirst));
    EXPECT_EQ(refs(asFirst), 5u);

    ASSERT_EQ(asFirst->QueryInterface(IID_IPart, &out), S_OK);
    EXPECT_EQ(out, &object->part);
    EXPECT_EQ(refs(asFirst), 6u);

    EXPECT_EQ(second->Release(), 5u);
    EXPECT_EQ(asFirst->Release(), 4u);
    EXPECT_EQ(asFirst->Release(), 3u);
    EXPECT_EQ(asFirst->Release(), 2u);
    EXPECT_EQ(asFirst->Release(), 1u);
    EXPECT_EQ(s_destroyed, 0);
    EXPECT_EQ(asFirst->Release(), 0u);
    EXPECT_EQ(s_destroyed, 1);
}

TEST(ComObject, RefusesWhatItDoesNotListWithTheOutPointerNulledAndTheCountUnchanged)
{
    auto* object = new Object();
    IFirst* asFirst = object;

    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(asFirst->QueryInterface(IID_INotListed, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(asFirst->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(asFirst->QueryInterface(IID_IFirst, nullptr), E_POINTER);
    EXPECT_EQ(refs(asFirst), 1u);
    EXPECT_EQ(asFirst->Release(), 0u);
}

// Threads that share the object: no reference is lost or counted twice, and
// the last Release, on whichever thread it happens, destroys the object once.
TEST(ComObject, CountsReferencesFromManyThreads)
{
    s_destroyed = 0;
    IFirst* object = new Object();
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        object->AddRef();  // the thread's own, dropped when it is done
        threads.emplace_back([object] {
            for (int i = 0; i < kRounds; ++i) {
                void* out = nullptr;
                if (object->QueryInterface(IID_ISecond, &out) == S_OK) static_cast<ISecond*>(out)->Release();
                object->AddRef();
                object->Release();
            }
            object->Release();
        });
    }
    object->Release();  // the creation reference: a thread's Release is the last
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(s_destroyed, 1);
}
