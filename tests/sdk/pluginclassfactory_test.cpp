// The SDK's table-driven class factory, as the host drives it: the class
// object for a listed class ID, CreateInstance for the plug-in interface,
// and the refusals, with reference counts checked after each step.
#include "ombrix/pluginclassfactory.h"

#include <gtest/gtest.h>

#include "ombrix/iorvaneplugin.h"

namespace {

constexpr CLSID CLSID_Counted = makeGuid("{5B0E3C71-9A2D-4F68-B1C4-2D7E8F9A0B11}");
constexpr CLSID CLSID_Unknown = makeGuid("{5B0E3C71-9A2D-4F68-B1C4-2D7E8F9A0B12}");
constexpr IID IID_ICounted = makeGuid("{5B0E3C71-9A2D-4F68-B1C4-2D7E8F9A0B13}");

struct ICounted : public IUnknown {
    virtual int live() = 0;
};

// Raised by each Counted constructor and lowered by each destructor. Both tests compare it with
// absolute values (1, then 0), so a test has to release everything it makes or the next one starts
// from a wrong count.
int s_live = 0;

class Counted final : public ombrix_sdk::ComObject<ombrix_sdk::Interface<ICounted, IID_ICounted>> {
public:
    Counted() { ++s_live; }
    int live() override { return s_live; }

private:
    // Private, so a test can neither delete a Counted nor put one on the stack; its life ends
    // through the reference count.
    ~Counted() override { --s_live; }
};

const ombrix_sdk::ClassEntry kClasses[] = {{CLSID_Counted, &ombrix_sdk::createObject<Counted>}};

// Reads the count without changing it: with one reference, AddRef makes it 2 and Release returns
// 1. The object must still be alive.
ULONG refs(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

}  // namespace

TEST(PluginClassFactory, MakesTheListedClassWithOneReferenceForTheCaller)
{
    IClassFactory* factory = nullptr;
    ASSERT_EQ(ombrix_sdk::getClassObject(kClasses, CLSID_Counted, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(refs(factory), 1u);

    ICounted* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ICounted, reinterpret_cast<void**>(&object)), S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(refs(object), 1u);
    EXPECT_EQ(object->live(), 1);

    // A refused interface makes and destroys the object; nothing leaks.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IOrvanePlugin, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // Only the first object is left; a leaked second one would make this 2.
    EXPECT_EQ(s_live, 1);

    // The factory goes first, so the object's own Release below shows that it doesn't depend on
    // the factory.
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(s_live, 0);
}

TEST(PluginClassFactory, RefusesUnknownClassesAggregationAndNullOutPointers)
{
    // A non-null start value, so the null check after the call proves that the call itself cleared
    // the pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(ombrix_sdk::getClassObject(kClasses, CLSID_Unknown, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ombrix_sdk::getClassObject(kClasses, CLSID_Counted, IID_IClassFactory, nullptr), E_POINTER);
    out = reinterpret_cast<void*>(1);
    // The class is listed, but ICounted belongs to its instances, not to the class object asked
    // here.
    EXPECT_EQ(ombrix_sdk::getClassObject(kClasses, CLSID_Counted, IID_ICounted, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(ombrix_sdk::getClassObject(kClasses, CLSID_Counted, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    // Any non-null outer asks for aggregation, and the factory is simply an IUnknown at hand. Its
    // count of 1 at the end also shows that the refused call kept no reference to it.
    IUnknown* outer = factory;
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(outer, IID_ICounted, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_ICounted, nullptr), E_POINTER);
    EXPECT_EQ(s_live, 0);
    EXPECT_EQ(refs(factory), 1u);
    EXPECT_EQ(factory->Release(), 0u);
}
