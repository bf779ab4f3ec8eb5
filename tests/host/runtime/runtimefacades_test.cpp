// The runtime object answers every one of the 33 facade interfaces, in the
// order of its class table, with one identity and one reference count.
#include <gtest/gtest.h>

#include <set>

#include "ombrix-host/ombrix.h"
#include "impl/container/ombrixconfig.h"
#include "ombrix/iombrix.h"
#include "orvaneutils/stringutils.h"
#include "testsupport.h"

namespace {

// Asks one runtime object for each interface in a table and checks that the answers all belong to
// that object. Every answer must lead back to the same IUnknown pointer, add one reference to the
// common count and give it back on release. Interfaces that are refused are collected and reported
// together at the end, so one run names them all. The table's order matters, because the row that
// shares an IID is compared with the pointer remembered from an earlier row.
struct Facade {
    const char* name;
    const char* iid;
};

// The class table: one mixin per row. Rows 8 and 10 share one IID; the
// earlier row answers it.
const Facade kFacades[] = {
    {"IOrvaneToolbar", "{DAA0296E-B57E-427C-BC86-352E23D95432}"},
    {"IOrvaneToolbarEvents", "{CC5A3BE1-C32F-4594-ADC2-43AFCD64A2CA}"},
    {"IOrvaneStatusbar", "{D37013FD-C1BD-4DD0-9F49-101ADC10ED64}"},
    {"IOrvaneStatusbarEvents", "{4AC75523-4C3F-4E3C-BA0A-25DB955042E7}"},
    {"IOrvaneShellMenu", "{8488C14F-3F34-4A35-B9FF-B52D0715DFBC}"},
    {"IOrvaneShellMenuEvents", "{309D16E0-4D98-4281-AE68-A46A4E57C80A}"},
    {"IOrvaneHub", "{526FB3C4-6817-4CD4-A923-EE76207401E9}"},
    {"IOrvaneHubEvents", "{4D2C04BB-CD26-4C99-9368-CA8E4E5BECD6}"},
    {"IOrvaneDiagnostics", "{E3C379ED-0473-490F-9843-15F0FB06058C}"},
    {"IOrvaneDiagnosticsEvents", "{4D2C04BB-CD26-4C99-9368-CA8E4E5BECD6}"},
    {"IOrvaneOptionsWindow", "{0FFC4063-0234-4001-A278-E38E8AF2064D}"},
    {"IOrvaneOptionsWindowTab", "{A62F0A4D-64C7-43EB-8BD2-73C1356CDC60}"},
    {"IOrvaneMessageBox", "{AD65C6F2-6FCE-4209-98DD-A12084E12913}"},
    {"IOrvaneMessageBoxEvents", "{3F3A2DB0-FA7E-4F86-A4A9-4506D0B71BE6}"},
    {"IOrvaneNotificationManager", "{446193DF-27F6-44DB-BC80-923C8C98CF8B}"},
    {"IOrvaneSearchArea", "{D6F0AFAA-7927-4EC2-B8B5-6C1A2204A28F}"},
    {"IOrvaneSearchAreaEvents", "{C42AF1DC-2A5F-438F-9F94-9F81C6E6AEB2}"},
    {"IOrvaneIntegratedConversationWindow", "{2A367A89-1680-4021-8690-3477AACC4D56}"},
    {"IOrvaneIntegratedConversationWindowEvents", "{E55D6090-8EE7-42F5-8B35-2DE44990524D}"},
    {"IOrvaneAddContactWindow", "{798DFC97-5C97-4710-9338-90965FA3BB0A}"},
    {"IOrvaneAddCustomPresenceWindow", "{C392594A-38FE-4B18-A8EF-A28A7A3F4BB7}"},
    {"IOrvaneShowSimpleBrowserWindow", "{D4AF29D4-9E55-43DF-8517-2B6904B843E6}"},
    {"IOrvaneDragAndDropEvents", "{53B52823-3EDF-4705-B574-326F77560BD2}"},
    {"IOrvaneLogin", "{064E7944-F791-4283-ACD5-DE34F4E5D028}"},
    {"IOrvaneResetEvent", "{A36A4766-D2DE-447C-A827-2E23E064EEFF}"},
    {"IOrvaneErrorList", "{6CC2FA08-BAF0-433C-81F4-F212714344F1}"},
    {"IOrvaneCustomMenu", "{9D41D349-4217-ABE2-F639-3C1B2315A27D}"},
    {"IOrvaneCustomMenuEvents", "{148A94D1-2E14-818A-DE64-E5938D94B95A}"},
    {"IOrvaneMultilineEvents", "{A36A6647-D2DE-447C-A872-2E23E064FFEE}"},
    {"IOrvaneOwnerDrawMenuEvents", "{A33876A3-0A41-4D1A-81D5-DE1967D0F87D}"},
    {"IOrvaneGroupChatDialog", "{49D5788B-22BC-4298-959A-B8319FC9CF2F}"},
    {"IOrvaneProximityManager", "{E1151A37-76E9-4E57-9F0C-CF35BB04F2FE}"},
    {"IOrvaneMultilineManager", "{7F3BE449-CFD1-40AF-B7AB-23E6FEAC8DB7}"},
};
// Adding or losing a row without changing this number stops the build, so the table cannot shrink
// unnoticed.
static_assert(std::size(kFacades) == 33);

// Release returns the count left after it, so the pair reads the count and leaves it unchanged.
// The value is exact only while no other thread takes or drops references.
ULONG refCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

TEST(RuntimeFacades, EveryFacadeInterfaceIsAnsweredWithOneIdentity)
{
    ombrix_test::UiLoopScope loop;
    Ombrix* host = rmq_initializeAndStartOmbrix(0, nullptr, std::make_shared<OmbrixConfig>());
    ASSERT_NE(host, nullptr);
    CComPtr<IOmbrix> runtime = host->getIOmbrix();
    void* identity = nullptr;
    // COM requires every query for IUnknown on one object to give the same pointer, which makes
    // this one the object's identity. The query adds a reference that is held until after the
    // loop.
    ASSERT_EQ(runtime->QueryInterface(IID_IUnknown, &identity), S_OK);

    std::set<std::string> missing;
    std::set<void*> pointers;
    void* hubEvents = nullptr;
    for (const Facade& facade : kFacades) {
        SCOPED_TRACE(facade.name);
        IID iid{};
        ASSERT_EQ(CLSIDFromString(orvaneutils::toWideString(facade.iid).c_str(), &iid), S_OK);
        // Taken anew for each row, so a reference leaked by one row does not disturb the
        // comparison for the next.
        ULONG before = refCount(runtime);
        // The pointer starts out non-null so that a null after a refusal proves that
        // QueryInterface cleared it.
        void* answer = reinterpret_cast<void*>(1);
        HRESULT hr = runtime->QueryInterface(iid, &answer);
        if (hr != S_OK) {
            // A refusal must still be a proper one, with E_NOINTERFACE and a null pointer. There
            // is no reference to release, so the round ends here.
            missing.insert(facade.name);
            EXPECT_EQ(hr, E_NOINTERFACE);
            EXPECT_EQ(answer, nullptr);
            continue;
        }
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(refCount(runtime), before + 1);
        // The facade pointer leads back to the same object.
        void* back = nullptr;
        // The cast from an untyped pointer works because every COM interface begins with the three
        // IUnknown methods.
        ASSERT_EQ(static_cast<IUnknown*>(answer)->QueryInterface(IID_IUnknown, &back), S_OK);
        EXPECT_EQ(back, identity);
        static_cast<IUnknown*>(back)->Release();
        // Only the address is kept for the later comparison, and no reference goes with it. This
        // row also passes through the uniqueness check below, so 32 different pointers are
        // expected from the 33 rows.
        if (std::string(facade.name) == "IOrvaneHubEvents") hubEvents = answer;
        if (std::string(facade.name) == "IOrvaneDiagnosticsEvents") EXPECT_EQ(answer, hubEvents);
        else EXPECT_TRUE(pointers.insert(answer).second) << "answered with another facade's pointer";
        // The facade shares the runtime's count, so this release must bring it back to the value
        // read before the query.
        static_cast<IUnknown*>(answer)->Release();
        EXPECT_EQ(refCount(runtime), before);
    }
    std::string list;
    for (const auto& name : missing) list += " " + name;
    EXPECT_TRUE(missing.empty()) << "not answered:" << list;

    static_cast<IUnknown*>(identity)->Release();
    // This is the smart pointer's own Release, which also clears it, so its destructor does not
    // release a second time.
    runtime.Release();
    unInitializeOmbrix(host);
}

}  // namespace
