// The plug-in context and the selection context types.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "impl/container/orvanecontext.h"
#include "ombrix/orvaneselectioncontext.h"
#include "ombrix/sdk.h"

// Treats the plug-in context as a store from names to pointer-sized integers, then builds one
// selection item by hand, reads its string and secure properties back and hands it to a selection
// context whose end frees it. The tests share no state and need neither a UI loop nor a container.
TEST(OrvaneContextTest, StoresPointerSizedValuesByExactName)
{
    OrvaneContext context;
    EXPECT_EQ(context.get(L"never"), 0u);
    const uintptr_t big = static_cast<uintptr_t>(0x7FFE12345678ull);
    context.set(L"Name", big);
    EXPECT_EQ(context.get(L"Name"), big);
    EXPECT_EQ(context.get(L"name"), 0u);
    context.set(L"Name", 5);
    EXPECT_EQ(context.get(L"Name"), 5u);
    // A null name stores nothing: the 9 is dropped and the lookup still answers 0, as for an
    // unknown name.
    context.set(nullptr, 9);
    EXPECT_EQ(context.get(nullptr), 0u);
}

TEST(SelectionContextTest, PropertiesOrderByCodeUnitsAndItemsDieWithTheContext)
{
    // No smart pointer holds the item; the context that takes it below deletes it, so the test
    // must not.
    auto item = new OrvaneSelectionItem;
    EXPECT_EQ(item->value, -1);
    item->setStringProperty(L"b", L"1");
    item->setStringProperty(L"B", L"2");
    item->setStringProperty(L"\u00e9", L"3");
    item->setStringProperty(L"b", L"replaced");
    item->setStringProperty(L"null", nullptr);
    item->setSecureProperty(L"URISchemeContent", qel::SecureString(std::string("123")));

    std::vector<std::wstring> names;
    for (const auto& [name, value] : item->stringProperties)
        names.push_back(name.str());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"B", L"b", L"null", L"\u00e9"}));
    EXPECT_EQ(item->stringProperties.find(CComBSTR(L"b"))->second.str(), L"replaced");
    EXPECT_EQ(item->stringProperties.find(CComBSTR(L"null"))->second.m_str, nullptr);
    qel::ClearText clear;
    item->secureProperties.find(CComBSTR(L"URISchemeContent"))->second.getValue(clear);
    EXPECT_EQ(clear.view(), "123");

    auto marker = std::make_shared<int>(1);
    std::weak_ptr<int> watch = marker;
    item->data1 = marker;
    // The item now holds the only strong reference, so the marker expires exactly when the item is
    // deleted.
    marker.reset();
    {
        auto context = std::make_shared<OrvaneSelectionContextStruct>();
        ASSERT_NE(context->extraItem, nullptr);
        context->items.push_back(item);
        context->items.push_back(nullptr);
    }
    EXPECT_TRUE(watch.expired());
}
