// The configuration, manifest and UI rules readers over real files. Every case
// runs in its own process (ctest), so plug-in IDs start at 0 in each.
#include "impl/container/ombrixconfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testsupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Loads plug-in configurations, manifests and UI rules through OmbrixConfig, from files and from
// memory, and compares the lists and maps it returns and the records it logs with what each
// document should give. The fixture opens the log before the configuration object exists, so
// failures that only show as a record can be counted too. Plug-in IDs come from one counter for
// the whole process, so a test that expects exact IDs depends on every manifest parsed before it,
// also those of other OmbrixConfig objects.
const char* const kLogger = "Ombrix-Config";

std::wstring wide(const std::string& s) { return orvaneutils::toWideString(s); }
// Ends in a slash, so callers append a file name directly; messages and manifestDir are compared
// with paths built this way.
std::string configDir() { return ombrix_test::fixturesDir() + "config/"; }

// Records of the configuration logger at `level` whose message is exactly `message`.
size_t exactCount(const qel::LogCapture& log, int level, const std::string& message)
{
    // Compares whole messages, so a record that merely contains the text does not count. The
    // expected texts must match to the character, trailing blanks and unclosed quotes included.
    size_t n = 0;
    for (const auto& r : log.records())
        if (r.logger == kLogger && r.level == level && r.message == message) ++n;
    return n;
}

std::vector<std::wstring> names(const OrvanePluginList& list)
{
    // The list is a pointer to a vector of entry pointers; neither the list nor an entry may be
    // null here.
    std::vector<std::wstring> out;
    for (const auto& e : *list) out.push_back(e->name);
    return out;
}

std::vector<uint32_t> ids(const OrvanePluginList& list)
{
    std::vector<uint32_t> out;
    for (const auto& e : *list) out.push_back(e->pluginID);
    return out;
}

class OmbrixConfigTest : public ::testing::Test {
protected:
    // The tests count level 5 records of the configuration logger, which would not be there to
    // count at the general level of 4.
    void SetUp() override { qel::setLogLevels("*=4,Ombrix-Config=5"); }
    // Declared before config, so it is there when config is built and still there when config is
    // destroyed.
    qel::LogCapture log;
    OmbrixConfig config;
};

// ---------------------------------------------------------------------------
// Plug-in configuration

TEST_F(OmbrixConfigTest, ReadsModesCoreAndFolderPluginsInParsingOrder)
{
    // The result is 0 although some manifests below fail: a bad manifest costs only its own
    // plug-in, and just an unreadable configuration file fails the load.
    ASSERT_EQ(config.loadPluginsFromConfig(wide(configDir() + "main.xml")), 0);

    // IDs follow parsing order: Full (alpha 0, beta 1, noname 2), full (gamma 3,
    // dropped), lite (beta 4, alpha 5 then gamma 6 of the same plugin), the
    // first core section (gamma 7, replaced), the second (core 8), then the
    // thirdparty folder in name order (first 9, second 10).
    auto modes = config.getProductModes();
    // Full and full fold to one lower-case key and the first section stays, so gamma with ID 3
    // shows up nowhere in the lists below.
    ASSERT_EQ(modes->size(), 2u);
    auto full = modes->at(L"full");
    EXPECT_THAT(names(full), ElementsAre(L"Alpha", L"Beta"));
    EXPECT_THAT(ids(full), ElementsAre(0u, 1u));
    auto lite = modes->at(L"lite");
    EXPECT_THAT(names(lite), ElementsAre(L"Beta", L"Gamma"));
    // ID 5 went to alpha, whose place gamma took when the same plug-in named a second manifest.
    // The gap shows that an ID is spent on parsing, not on being kept.
    EXPECT_THAT(ids(lite), ElementsAre(4u, 6u));
    EXPECT_FALSE(lite->at(1)->isCore);

    auto core = config.getCorePlugins();
    EXPECT_THAT(names(core), ElementsAre(L"Core"));
    // A repeated core section works the other way round from a repeated mode: the later one
    // replaces the earlier, so 7 is gone and 8 remains.
    EXPECT_THAT(ids(core), ElementsAre(8u));
    EXPECT_TRUE(core->at(0)->isCore);
    EXPECT_EQ(core->at(0)->dll, L"core.so");
    EXPECT_EQ(core.get(), config.getCorePlugins().get()) << "the core list itself, not a copy";

    auto folder = config.getFolderPlugins();
    EXPECT_THAT(names(folder), ElementsAre(L"First", L"Second"));
    // The folder's broken.xml yields neither an entry nor an ID, so the two good manifests follow
    // the core plug-in's 8 without a gap.
    EXPECT_THAT(ids(folder), ElementsAre(9u, 10u));
    EXPECT_EQ(folder->at(0)->manifestDir, wide(configDir() + "thirdparty/"));

    EXPECT_EQ(config.getDefaultProductMode(), L"full");
    EXPECT_EQ(log.count(kLogger, 3, ""), 0u) << "the default names an existing mode";

    // The missing manifest, the nameless one and the broken folder manifest.
    EXPECT_EQ(exactCount(log, 2, "Error while loading manifest file " + configDir() + "manifests/missing.xml"), 1u);
    EXPECT_EQ(exactCount(log, 2,
                         "Skipping creating the metadata for this plugin because something is wrong with the manifest "
                         "file."),
              1u);
    EXPECT_EQ(exactCount(log, 2, "Error while loading manifest file " + configDir() + "thirdparty/broken.xml"), 1u);
    // Right after each of them, what was wrong; and every class or interface
    // ID that is not a GUID, each time its manifest is parsed (alpha twice,
    // gamma three times).
    EXPECT_EQ(exactCount(log, 2, "Reason: No such file or directory"), 1u);
    EXPECT_EQ(exactCount(log, 2, "The manifest " + configDir() + "manifests/noname.xml has no name element with text."),
              1u);
    EXPECT_EQ(exactCount(log, 2, "Reason: line 1, column 55: Opening and ending tag mismatch: dll line 1 and manifest"),
              1u);
    EXPECT_EQ(exactCount(log, 2,
                         "The manifest " + configDir() +
                             "manifests/alpha.xml has an iid that is not a GUID in braces: \"not a guid\"; the null GUID "
                             "is stored."),
              2u);
    EXPECT_EQ(exactCount(log, 2,
                         "The manifest " + configDir() +
                             "manifests/gamma.xml has a classid that is not a GUID in braces: \"{broken}\"; the null "
                             "GUID is stored."),
              3u);
    // The counts above add up to the total, 1+1+1+1+1+1+2+3 = 11, so an error record not listed
    // here fails the test. A new faulty manifest in the fixtures changes this number.
    EXPECT_EQ(log.count(kLogger, 2, ""), 11u);

    EXPECT_EQ(exactCount(log, 5, "Loading plugin config: " + configDir() + "main.xml"), 1u);
    // Both spellings are logged in lower case, and the section that is dropped is logged as well,
    // hence two.
    EXPECT_EQ(exactCount(log, 5, "Found product mode 'full"), 2u);
    EXPECT_EQ(exactCount(log, 5, "Found product mode 'lite"), 1u);
    // Two again: the section that is later replaced is read and reported like the one that stays.
    EXPECT_EQ(exactCount(log, 5, "Found core plugins section"), 2u);
    EXPECT_EQ(exactCount(log, 5, "Found exclusion rules for this plugin 'a,b"), 1u);
    EXPECT_EQ(exactCount(log, 5, "Loading plugin config completed."), 1u);
}

TEST_F(OmbrixConfigTest, ManifestFieldsAreStoredAsTheManifestGivesThem)
{
    ASSERT_EQ(config.loadPluginsFromConfig(wide(configDir() + "main.xml")), 0);
    auto alpha = config.getProductModes()->at(L"full")->at(0);

    EXPECT_EQ(alpha->name, L"Alpha");
    EXPECT_EQ(alpha->dll, L"../plugins/alpha.so") << "stored as written";
    EXPECT_EQ(alpha->manifestDir, wide(configDir() + "manifests/"));
    EXPECT_EQ(alpha->classid, makeGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
    // Both implements sections append; the malformed iid stores the null GUID
    // and the empty one counts as absent.
    EXPECT_THAT(alpha->implements, ElementsAre(makeGuid("{DAA0296E-B57E-427C-BC86-352E23D95432}"), GUID_NULL,
                                               makeGuid("{DAA0296E-B57E-427C-BC86-352E23D95433}")));
    // One provider is kept in two forms: in lower case here, and in the manifest's own spelling in
    // the list below.
    EXPECT_THAT(alpha->contextProviders, ElementsAre(L"provider.dll"));
    EXPECT_THAT(alpha->contextProviderFiles, ElementsAre(L"Provider.DLL"));
    // The exclusion rules are logged as the one text a,b and stored as two conditions, split at
    // the comma.
    EXPECT_THAT(alpha->conditions, ElementsAre(L"a", L"b"));
    // Loading the configuration only gathers metadata; no library is opened and no plug-in object
    // is made at this stage.
    EXPECT_EQ(alpha->module, nullptr);
    EXPECT_EQ(alpha->instance, nullptr);

    auto gamma = config.getProductModes()->at(L"lite")->at(1);
    EXPECT_EQ(gamma->classid, GUID_NULL) << "a class ID that does not parse";
    EXPECT_THAT(gamma->conditions, IsEmpty());
}

TEST_F(OmbrixConfigTest, QueriesByModeAndAcrossModes)
{
    ASSERT_EQ(config.loadPluginsFromConfig(wide(configDir() + "main.xml")), 0);

    // The mode's entries, then the folder plug-ins; the mode is looked up as given.
    auto full = config.getPluginsForProductMode(L"full");
    EXPECT_THAT(names(full), ElementsAre(L"Alpha", L"Beta", L"First", L"Second"));
    // The stored keys are in lower case and this lookup does not fold its argument, so a miss
    // gives an empty list, without even the folder plug-ins. A caller has to pass the folded name,
    // although hasProductMode() below accepts any case.
    EXPECT_THAT(*config.getPluginsForProductMode(L"Full"), IsEmpty());
    EXPECT_THAT(*config.getPluginsForProductMode(L"unknown"), IsEmpty());
    EXPECT_TRUE(config.hasProductMode(L"Full"));
    EXPECT_TRUE(config.hasProductMode(L"LITE"));
    EXPECT_FALSE(config.hasProductMode(L"unknown"));

    // Emptying the returned list must change neither the stored mode, which keeps its 2 entries,
    // nor the next answer, which has 2 of the mode and 2 of the folder again.
    full->clear();
    EXPECT_EQ(config.getProductModes()->at(L"full")->size(), 2u) << "a new list each time";
    EXPECT_EQ(config.getPluginsForProductMode(L"full")->size(), 4u);

    // Map order (full, lite), first entry of each name: lite's Beta (ID 4) is a
    // duplicate of full's (ID 1); no core or folder entries.
    auto all = config.getAllPlugins();
    EXPECT_THAT(names(all), ElementsAre(L"Alpha", L"Beta", L"Gamma"));
    EXPECT_THAT(ids(all), ElementsAre(0u, 1u, 6u));
    EXPECT_EQ(all->at(0).get(), config.getProductModes()->at(L"full")->at(0).get()) << "the same entries, shared";
}

TEST_F(OmbrixConfigTest, UnreadableConfigurationStoresNothingAndLeavesTheFolderUnread)
{
    // Three ways to fail: text that is not well formed, a file that is not there, and a folder in
    // place of a file.
    for (const std::string file : {"broken.xml", "missing.xml", "manifests"}) {
        SCOPED_TRACE(file);
        // A new object for each name, so the empty lists below cannot be blamed on, or hidden by,
        // an earlier pass.
        OmbrixConfig fresh;
        log.clear();
        EXPECT_EQ(fresh.loadPluginsFromConfig(wide(configDir() + file)), 1);
        EXPECT_EQ(exactCount(log, 2, "Error while loading configuration file: " + configDir() + file), 1u);
        EXPECT_THAT(*fresh.getProductModes(), IsEmpty());
        EXPECT_THAT(*fresh.getCorePlugins(), IsEmpty());
        EXPECT_THAT(*fresh.getFolderPlugins(), IsEmpty());
        EXPECT_EQ(log.count(kLogger, 2, "Error while loading manifest file"), 0u) << "thirdparty/broken.xml unread";
        EXPECT_EQ(exactCount(log, 5, "Loading plugin config completed."), 0u);
    }
    // No manifest was parsed, so no ID was used.
    auto entry = config.loadManifestFromMemory("<m><name>n</name><dll>d</dll></m>", 34, L"/");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->pluginID, 0u);
}

TEST_F(OmbrixConfigTest, DefaultProductModeWarning)
{
    struct Case {
        const char* xml;
        const wchar_t* expectedDefault;
        bool warned;
    };
    // The default may stand before the modes, both names are folded to lower case before they are
    // compared, and the last default wins. In the final case x is replaced by Y, which becomes y
    // and matches the mode, so no warning comes; with Missing, the folded name missing matches
    // nothing and is warned about.
    const Case cases[] = {
        {"<c><product-mode name='x'/></c>", L"", true},
        {"<c><product-mode name=''/></c>", L"", false},
        {"<c><product-mode name='x'/><default/></c>", L"", true},
        {"<c><product-mode name='x'/><default>Missing</default></c>", L"missing", true},
        {"<c><default>X</default><product-mode name='X'/></c>", L"x", false},
        {"<c><default>x</default><default>Y</default><product-mode name='y'/></c>", L"y", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        OmbrixConfig fresh;
        log.clear();
        // The base is a scratch folder and not the fixtures folder, so the fixtures' thirdparty
        // manifests add no records here.
        ASSERT_EQ(fresh.loadPluginsFromMemory(c.xml, std::strlen(c.xml), wide(ombrix_test::scratchDir())), 0);
        EXPECT_EQ(fresh.getDefaultProductMode(), c.expectedDefault);
        std::string warning = "Default product mode '" + orvaneutils::toString(c.expectedDefault) + "' does not exists ";
        EXPECT_EQ(exactCount(log, 3, warning), c.warned ? 1u : 0u);
        // The total is checked besides the exact text, so a warning with other words fails the
        // case as well.
        EXPECT_EQ(log.count(kLogger, 3, ""), c.warned ? 1u : 0u);
    }
}

TEST_F(OmbrixConfigTest, The257thManifestGetsID256AndIsKept)
{
    const std::string dir = ombrix_test::scratchDir();
    std::string xml = "<c><default>all</default><product-mode name='all'>";
    // Runs from 0 to 256. As this process has parsed nothing before, the loop index, the plug-in's
    // name and its ID all carry the same number.
    for (int i = 0; i < 257; ++i) {
        std::string name = std::string("m") + std::to_string(i) + ".xml";
        ombrix_test::writeFile(dir + "manifests/" + name, "<m><name>P" + std::to_string(i) + "</name><dll>lib" +
                                                               std::to_string(i) + ".so</dll></m>");
        xml += "<plugin><path>manifests/" + name + "</path></plugin>";
    }
    ombrix_test::writeFile(dir + "plugins.xml", xml + "</product-mode></c>");

    ASSERT_EQ(config.loadPluginsFromConfig(wide(dir + "plugins.xml")), 0);
    auto all = config.getProductModes()->at(L"all");
    ASSERT_EQ(all->size(), 257u);
    EXPECT_EQ(all->at(255)->pluginID, 255u);
    // An ID squeezed into one byte would wrap from 256 to 0 and collide with the first plug-in;
    // the full value has to survive.
    EXPECT_EQ(all->at(256)->pluginID, 256u);
    EXPECT_EQ(all->at(256)->name, L"P256");
    // 255 is still within the limit, so only the last manifest is reported, by its library's name,
    // and it is kept all the same.
    EXPECT_EQ(exactCount(log, 2, "Found a pluginID greater than 255!!!! lib256.so"), 1u);
    EXPECT_EQ(log.count(kLogger, 2, ""), 1u);
}

TEST_F(OmbrixConfigTest, RelativeConfigurationPathResolvesManifestsBesideTheFile)
{
    const std::string fixtures = ombrix_test::fixturesDir();
    // Remembered because the working directory belongs to the whole process and not to this test.
    const std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(::chdir(fixtures.c_str()), 0);
    int result = config.loadPluginsFromConfig(L"config/main.xml");
    // Restored before the result is asserted: a failing ASSERT leaves the function at once and
    // would skip this line.
    std::filesystem::current_path(before);

    ASSERT_EQ(result, 0);
    EXPECT_THAT(names(config.getProductModes()->at(L"full")), ElementsAre(L"Alpha", L"Beta"));
    // The stored folder is absolute, so it still holds now that the working directory has changed
    // back.
    EXPECT_EQ(config.getProductModes()->at(L"full")->at(0)->manifestDir, wide(configDir() + "manifests/"));
    EXPECT_EQ(config.getFolderPlugins()->size(), 2u);
}

TEST_F(OmbrixConfigTest, ManifestPathFormsResolveAgainstTheConfigurationFolder)
{
    const std::string dir = configDir();
    // Each form has to end at the same file: dot and dot-dot parts fold away, doubled slashes
    // count as one, and a backslash separates like a slash. For example x/../manifests/./beta.xml
    // becomes manifests/beta.xml. The last form is absolute and does not use the base.
    const std::vector<std::string> paths = {"manifests/beta.xml",         "./manifests/beta.xml",
                                            "manifests//beta.xml",        "manifests\\beta.xml",
                                            "x/../manifests/./beta.xml",  "../config/manifests/beta.xml",
                                            dir + "manifests/beta.xml"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        OmbrixConfig fresh;
        std::string xml = "<c><product-mode name='m'><plugin><path>" + path + "</path></plugin></product-mode></c>";
        // The base may itself be unnormalised; the current directory plays no part.
        ASSERT_EQ(fresh.loadPluginsFromMemory(xml.data(), xml.size(), wide(dir + "thirdparty/..")), 0);
        auto list = fresh.getProductModes()->at(L"m");
        ASSERT_EQ(list->size(), 1u);
        // The base thirdparty/.. folds to the configuration folder itself, so no dot-dot may
        // remain in the stored path.
        EXPECT_EQ(list->at(0)->manifestDir, wide(dir + "manifests/"));
    }
}

TEST_F(OmbrixConfigTest, APipeOrDeviceIsRefusedWithoutBlocking)
{
    // Opening a pipe that nobody writes would block the start-up thread forever.
    const std::string dir = ombrix_test::scratchDir();
    ASSERT_EQ(::mkfifo((dir + "pipe.xml").c_str(), 0600), 0);
    // One path is relative and names the pipe, the other is absolute and names a device whose data
    // never ends, so reading to the end of the file would not return either.
    ombrix_test::writeFile(dir + "plugins.xml",
                           "<c><product-mode name='m'><plugin><path>pipe.xml</path></plugin>"
                           "<plugin><path>/dev/zero</path></plugin></product-mode></c>");
    // A refused file is treated like any bad manifest: the load succeeds, the mode exists, and its
    // list is empty.
    ASSERT_EQ(config.loadPluginsFromConfig(wide(dir + "plugins.xml")), 0);
    EXPECT_THAT(*config.getProductModes()->at(L"m"), IsEmpty());
    EXPECT_EQ(exactCount(log, 2, "Error while loading manifest file " + dir + "pipe.xml"), 1u);
    EXPECT_EQ(exactCount(log, 2, "Error while loading manifest file /dev/zero"), 1u);
    EXPECT_EQ(exactCount(log, 2, "Reason: not a regular file"), 2u);

    // The rules reader gets the same pipe and must also return, here with 1, because the rules
    // file is the document itself and not a part of it.
    EXPECT_EQ(config.loadUIRulesFromConfig(wide(dir + "pipe.xml")), 1);
}

TEST_F(OmbrixConfigTest, RefusedManifestPathIsLoggedAsUnreadable)
{
    // The filter holds a reference to this local vector, while config is a member of the fixture
    // and outlives it. No load may run on config after this test body ends.
    std::vector<std::string> asked;
    config.setManifestPathFilter([&asked](const std::string& path) {
        asked.push_back(path);
        // False refuses the path. The filter sees the resolved path, so the test looks for a part
        // of it and does not compare the whole.
        return path.find("beta") == std::string::npos;
    });
    ASSERT_EQ(config.loadPluginsFromConfig(wide(configDir() + "main.xml")), 0);
    EXPECT_THAT(names(config.getProductModes()->at(L"full")), ElementsAre(L"Alpha"));
    // Twice, because both the full and the lite mode name beta and each mention is tried and
    // refused on its own.
    EXPECT_EQ(exactCount(log, 2, "Error while loading manifest file " + configDir() + "manifests/beta.xml"), 2u);
    // Manifests found in the thirdparty folder pass through the filter too, not just those the
    // configuration names.
    EXPECT_THAT(asked, ::testing::Contains(configDir() + "thirdparty/a-first.xml"));
}

// An input callback that only watches: libxml2 asks it about every URI it
// would open itself.
std::vector<std::string>* g_openedUris = nullptr;
int recordUri(const char* uri)
{
    if (g_openedUris) g_openedUris->push_back(uri ? uri : "");
    // Zero declines the URI, so libxml2 goes on to ask its other callbacks. That is why open, read
    // and close can be null at the registration.
    return 0;
}

TEST_F(OmbrixConfigTest, HostileDocumentsLoadNoEntityAndNoDtd)
{
    std::vector<std::string> opened;
    g_openedUris = &opened;
    xmlInitParser();  // the default callbacks first, so that ours is asked before them
    // libxml2 asks the callbacks from the last registered to the first, and registration returns a
    // negative number when it fails. Without this check an empty list of URIs would prove nothing.
    ASSERT_GE(xmlRegisterInputCallbacks(recordUri, nullptr, nullptr, nullptr), 0);

    // External DTD, external general entity and external parameter entity:
    // none is read, so the path and default stay empty and no DTD default
    // attribute appears.
    EXPECT_EQ(config.loadPluginsFromConfig(wide(configDir() + "hostile.xml")), 0);
    EXPECT_THAT(*config.getProductModes()->at(L"m"), IsEmpty());
    EXPECT_EQ(config.getDefaultProductMode(), L"");
    // hostile.xml lies beside the thirdparty folder, so that folder is read here as well and
    // brings its usual two records.
    EXPECT_EQ(log.count(kLogger, 2, ""), 2u) << "only thirdparty/broken.xml and its reason";
    // Removes the callback registered last, which is ours. It has to go, and the pointer has to be
    // cleared, before the local vector it fills goes out of scope.
    xmlPopInputCallbacks();
    g_openedUris = nullptr;
    EXPECT_THAT(opened, IsEmpty()) << "libxml2 opened " << (opened.empty() ? "" : opened.front());

    // Internal entities are not expanded either, in text or in attributes;
    // a document whose entities would blow up is refused by the parser.
    const char* internal = "<!DOCTYPE m [<!ENTITY e 'Injected'>]><m><name>x&e;y</name><dll>&#97;&amp;&e;.so</dll></m>";
    auto entry = config.loadManifestFromMemory(internal, std::strlen(internal), L"/");
    ASSERT_TRUE(entry);
    // x&e;y loses the entity reference and keeps the text on both sides of it.
    EXPECT_EQ(entry->name, L"xy");
    // Piece by piece: &#97; gives a, &amp; gives &, &e; gives nothing, and .so follows as written.
    EXPECT_EQ(entry->dll, L"a&.so") << "character references and predefined entities still count";

    // The entities b, c, d, f and g each hold ten of the one before, so the single &g; stands for
    // 10 x 10 x 10 x 10 x 10 = 100000 copies of a.
    const char* laughs =
        "<!DOCTYPE m [<!ENTITY a 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
        "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
        "<!ENTITY f '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>]>"
        "<m><name>&g;</name><dll>d.so</dll></m>";
    log.clear();
    // The whole manifest is refused; the reader must not return an entry with a shortened or empty
    // name.
    EXPECT_EQ(config.loadManifestFromMemory(laughs, std::strlen(laughs), L"/"), nullptr);
    EXPECT_EQ(exactCount(log, 2, "Error while loading manifest file (memory)"), 1u);

    const char* rules = "<!DOCTYPE r [<!ENTITY e 'entity'>]><r><message name='m&e;'><condition k='v&e;&amp;'/>"
                        "</message></r>";
    EXPECT_EQ(config.loadUIRulesFromMemory(rules, std::strlen(rules)), 0);
    ASSERT_EQ(config.getConditionMethodMap()->count(L"m"), 1u);
    // In the same way m&e; becomes the key m, and v&e;&amp; becomes v&: the rules reader treats
    // entities as the manifest reader does.
    EXPECT_EQ(config.getConditionMethodMap()->at(L"m").at(0).at(L"k"), L"v&");
}

// ---------------------------------------------------------------------------
// Manifests

TEST_F(OmbrixConfigTest, ManifestEdgeCases)
{
    const GUID one = makeGuid("{11111111-1111-1111-1111-111111111111}");
    const GUID two = makeGuid("{22222222-2222-2222-2222-222222222222}");
    struct Case {
        const char* label;
        std::string xml;
        // False means that the text parses but lacks a usable name or dll: no entry comes back and
        // the skip message is logged once.
        bool kept;
        std::wstring name, dll;
        GUID classid;
    };
    // Only text directly inside an element counts. In a<x>b</x><name>c</name>.so the b and the c
    // are left out, which gives a.so, and the inner name does not replace the manifest's own name
    // A. A value that is present but does not parse still overrides an earlier good one, as the
    // class ID nope does.
    const Case cases[] = {
        {"last occurrence wins, empty counts as absent",
         "<m><name>A</name><name>B</name><name/><dll>one.so</dll><dll>two.so</dll><dll></dll>"
         "<classid>{11111111-1111-1111-1111-111111111111}</classid>"
         "<classid>{22222222-2222-2222-2222-222222222222}</classid><classid/></m>",
         true, L"B", L"two.so", two},
        {"a later class ID that does not parse stores the null GUID",
         "<m><classid>{11111111-1111-1111-1111-111111111111}</classid><classid>nope</classid>"
         "<name>A</name><dll>a.so</dll></m>",
         true, L"A", L"a.so", GUID_NULL},
        {"text is taken untrimmed, comments split nothing, CDATA counts",
         "<m><name> A<!-- c -->B </name><dll><![CDATA[x<y>.so]]></dll>"
         "<classid>{11111111-1111-1111-1111-111111111111}</classid></m>",
         true, L" AB ", L"x<y>.so", one},
        {"namespaces are ignored, the root's name is not compared",
         "<p:any xmlns:p='urn:x'><p:name>N</p:name><dll>d.so</dll></p:any>", true, L"N", L"d.so", GUID_NULL},
        {"UTF-8 text", "<m><name>Pl\xC3\xBCg-in \xE2\x82\xAC</name><dll>d.so</dll></m>", true,
         L"Pl\u00FCg-in \u20AC", L"d.so", GUID_NULL},
        {"a name below another element is not the manifest's", "<m><x><name>A</name></x><dll>d.so</dll></m>", false,
         L"", L"", GUID_NULL},
        {"an element inside one that is read takes nothing from its text",
         "<m><name>A</name><dll>a<x>b</x><name>c</name>.so</dll></m>", true, L"A", L"a.so", GUID_NULL},
        {"an element whose prefix is bound to no namespace is none of those read",
         "<m><name>A</name><p:name>N</p:name><dll>d.so</dll></m>", true, L"A", L"d.so", GUID_NULL},
        {"the markup of an entity is no element of the manifest",
         "<!DOCTYPE m [<!ENTITY e '<name>inner</name>'>]><m><name>A</name><dll>d&e;.so</dll></m>", true, L"A",
         L"d.so", GUID_NULL},
        {"no dll", "<m><name>A</name><dll/></m>", false, L"", L"", GUID_NULL},
        {"root only", "<m/>", false, L"", L"", GUID_NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        auto entry = config.loadManifestFromMemory(c.xml.data(), c.xml.size(), L"/plugins");
        EXPECT_EQ(exactCount(log, 2,
                             "Skipping creating the metadata for this plugin because something is wrong with the "
                             "manifest file."),
                  c.kept ? 0u : 1u);
        ASSERT_EQ(entry != nullptr, c.kept);
        // The assertion above has already matched null with the expectation, so a null entry is
        // the right outcome here and there is nothing more to compare.
        if (!entry) continue;
        EXPECT_EQ(entry->name, c.name);
        EXPECT_EQ(entry->dll, c.dll);
        EXPECT_EQ(entry->classid, c.classid);
        // The folder was handed over without its final slash; the entry stores it with one, so a
        // library's relative path can be appended.
        EXPECT_EQ(entry->manifestDir, L"/plugins/");
        EXPECT_FALSE(entry->isCore);
    }
}

// A manifest file is parsed where it lies when it is small; the same text
// handed over in memory is parsed from libxml2's copy. Both must give the same
// entry and the same records, also where an input in place falls short: past
// the size libxml2 starts to shrink its input (500 bytes), and in encodings
// it converts.
TEST_F(OmbrixConfigTest, ManifestFilesReadAsTheirTextDoesInMemory)
{
    // Elements the reader skips, then what it reads.
    auto manifest = [](size_t size, const std::string& tail) {
        // The size must be at least that of the head and the end together: the subtraction below
        // is unsigned and would wrap to a huge count of blanks.
        std::string text = "<?xml version=\"1.0\"?>\n<manifest>\n";
        std::string end = "<dll>d.so</dll>" + tail + "</manifest>\n";
        while (text.size() + end.size() + 7 <= size) text += "<pad/>\n";
        // Blanks fill what is too short for another 7-byte pad line. For 499 bytes the head takes
        // 33 and the end 44, 60 pad lines take 420, and 2 blanks remain; 500 and 501 bytes get 3
        // and 4. The name therefore lies at the very end of the text.
        return text + std::string(size - text.size() - end.size(), ' ') + end;
    };
    // The byte order mark of little-endian UTF-16, low byte first, which the loop below has to
    // follow.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<m><dll>d.so</dll>\n<name>Sixteen</name></m>")) {
        // An ASCII character is its own low byte with a zero high byte, so < becomes 3C 00. This
        // simple widening holds for ASCII text only.
        utf16 += c;
        utf16 += '\0';
    }
    struct Case {
        const char* label;
        std::string text;
        std::wstring name;  // empty: no entry
    };
    // The sizes step across the 500-byte mark one byte at a time and then go far beyond it. In the
    // Latin-1 case the lone byte E9 is not valid UTF-8, so the name comes out right only if the
    // declared encoding is still in force past the first line.
    const Case cases[] = {
        {"499 bytes", manifest(499, "<name>Tail</name>"), L"Tail"},
        {"500 bytes", manifest(500, "<name>Tail</name>"), L"Tail"},
        {"501 bytes", manifest(501, "<name>Tail</name>"), L"Tail"},
        {"14000 bytes", manifest(14000, "<name>Tail</name>"), L"Tail"},
        {"Latin-1, the name past the first line",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<manifest><dll>d.so</dll>\n<name>Caf\xE9 " +
             std::string(300, 'y') + "</name></manifest>\n",
         L"Caf\u00E9 " + std::wstring(300, L'y')},
        {"UTF-16 with its mark", utf16, L"Sixteen"},
        {"broken near the end", manifest(450, "<name>Tail</nam>"), L""},
        {"a warning on the way", manifest(300, "<name>Tail</name><p:x/>"), L"Tail"},
    };
    const std::string dir = ombrix_test::scratchDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = dir + "manifest.xml";
        ombrix_test::writeFile(file, c.text);
        // The default names the one mode there is, so the configuration adds no level 3 warning of
        // its own to the records being compared.
        ombrix_test::writeFile(dir + "plugins.xml", "<c><default>m</default><product-mode name='m'><plugin><path>" +
                                                        file + "</path></plugin></product-mode></c>");
        // The records of levels 2 and 3, with the file's name as the memory's.
        auto records = [&] {
            std::vector<std::string> out;
            for (const auto& r : log.records()) {
                // Levels 2 and 3 carry what is said about the manifest. The level 5 records tell
                // of loading a configuration file, which the reading from memory does not do.
                if (r.logger != kLogger || r.level < 2 || r.level > 3) continue;
                std::string m = r.message;
                // Replaces every mention of the path. The loop ends because the text put in does
                // not contain the path itself.
                for (size_t at; (at = m.find(file)) != std::string::npos;) m.replace(at, file.size(), "(memory)");
                out.push_back(std::to_string(r.level) + " " + m);
            }
            return out;
        };
        log.clear();
        OmbrixConfig fromFile;
        ASSERT_EQ(fromFile.loadPluginsFromConfig(wide(dir + "plugins.xml")), 0);
        // Taken before the log is cleared for the second reading; the lambda looks at the log as
        // it is when called.
        std::vector<std::string> fileRecords = records();
        log.clear();
        OmbrixConfig fromMemory;
        auto entry = fromMemory.loadManifestFromMemory(c.text.data(), c.text.size(), wide(dir));
        EXPECT_EQ(records(), fileRecords);
        auto list = fromFile.getProductModes()->at(L"m");
        // A manifest that fails leaves the mode in place with an empty list, so at() above finds
        // it in every case.
        ASSERT_EQ(list->size(), c.name.empty() ? 0u : 1u);
        ASSERT_EQ(entry != nullptr, !c.name.empty());
        if (!entry) continue;
        EXPECT_EQ(list->at(0)->name, c.name);
        EXPECT_EQ(entry->name, c.name);
        EXPECT_EQ(list->at(0)->dll, L"d.so");
    }
}

TEST_F(OmbrixConfigTest, EveryParsedManifestTakesAnIdAndOnlyThose)
{
    const std::string good = "<m><name>n</name><dll>d</dll></m>";
    const std::string nameless = "<m><dll>d</dll></m>";
    const std::string broken = "<m><name>n</name>";

    EXPECT_EQ(config.loadManifestFromMemory(good.data(), good.size(), L"/")->pluginID, 0u);
    EXPECT_EQ(config.loadManifestFromMemory(nameless.data(), nameless.size(), L"/"), nullptr);  // ID 1 used
    EXPECT_EQ(config.loadManifestFromMemory(broken.data(), broken.size(), L"/"), nullptr);      // no ID
    EXPECT_EQ(config.loadManifestFromMemory("", 0, L"/"), nullptr);
    // The two are the unfinished text and the empty one. The nameless manifest did parse, so it
    // used ID 1 and was reported with another message. After 0 and 1 the next good manifest gets
    // 2.
    EXPECT_EQ(exactCount(log, 2, "Error while loading manifest file (memory)"), 2u);

    OmbrixConfig other;  // the counter belongs to the process, not to one object
    EXPECT_EQ(other.loadManifestFromMemory(good.data(), good.size(), L"/")->pluginID, 2u);
}

// ---------------------------------------------------------------------------
// UI rules

TEST_F(OmbrixConfigTest, RulesFileFillsPairedConditionAndActionLists)
{
    ASSERT_EQ(config.loadUIRulesFromConfig(wide(configDir() + "uirules.xml")), 0);
    auto conditions = config.getConditionMethodMap();
    auto actions = config.getActionMethodMap();
    EXPECT_EQ(conditions.get(), config.getConditionMethodMap().get()) << "the map itself, not a copy";

    std::vector<std::wstring> methods;
    for (const auto& m : *conditions) methods.push_back(m.first);
    // Unlike product modes, method names keep their case: the two spellings are separate keys, and
    // the capital A sorts before the small a.
    EXPECT_THAT(methods, ElementsAre(L"AddToolbarButton", L"addToolbarButton", L"updateToolbarButton"));

    // The first addToolbarButton message only; the chat condition has no action
    // and keeps its slot with the placeholder, the drop condition's empty
    // action stays an empty map.
    const auto& addConditions = conditions->at(L"addToolbarButton");
    // Conditions and actions are two lists paired by position: the action at index i belongs to
    // the condition at index i. Both need a slot for each condition, or every later pair would
    // shift.
    ASSERT_EQ(addConditions.size(), 4u);
    EXPECT_EQ(addConditions[0], (UiRuleAttributes{{L"toolbarType", L"main"}}));
    EXPECT_EQ(addConditions[1], (UiRuleAttributes{{L"toolbarType", L"chat"}}));
    EXPECT_EQ(addConditions[2], (UiRuleAttributes{{L"commandMetadata", L"drop"}}));
    EXPECT_THAT(addConditions[3], IsEmpty());
    const auto& addActions = actions->at(L"addToolbarButton");
    ASSERT_EQ(addActions.size(), 4u);
    EXPECT_EQ(addActions[0], (UiRuleAttributes{{L"toolbarId", L"-1"}, {L"commandMetadata", L" padded "}}))
        << "only the first action, values untrimmed";
    EXPECT_TRUE(isNoActionPlaceholder(addActions[1]));
    EXPECT_THAT(addActions[2], IsEmpty());
    // An action element without attributes and a condition without any action must stay
    // distinguishable, so the placeholder is not simply an empty map.
    EXPECT_FALSE(isNoActionPlaceholder(addActions[2]));
    EXPECT_TRUE(isNoActionPlaceholder(addActions[3]));

    EXPECT_EQ(conditions->at(L"AddToolbarButton").size(), 1u);
    EXPECT_THAT(actions->at(L"AddToolbarButton"), ElementsAre(IsEmpty()));
    // An empty message stores nothing, so the second one is not a duplicate.
    EXPECT_EQ(conditions->at(L"updateToolbarButton"), (std::vector<UiRuleAttributes>{{{L"tooltipText", L"x"}}}));
    EXPECT_EQ(actions->at(L"updateToolbarButton"), (std::vector<UiRuleAttributes>{{{L"isChecked", L"0"}}}));

    EXPECT_EQ(exactCount(log, 3,
                         "Method addToolbarButton seems to appear more than once in the UE configuration file, "
                         "skipping second occurrence."),
              1u);
    // The skipped second message is the only warning; the empty message and the conditions without
    // an action pass without one.
    EXPECT_EQ(log.count(kLogger, 3, ""), 1u);
    EXPECT_EQ(exactCount(log, 4, "Found a message without a specified method in the UI config file."), 1u);
    EXPECT_EQ(exactCount(log, 5, "Loading UI rules config: " + configDir() + "uirules.xml"), 1u);
    EXPECT_EQ(exactCount(log, 5, "Loading UI rules completed."), 1u);
}

TEST_F(OmbrixConfigTest, UnreadableRulesFileLeavesTheMapsAsTheyWere)
{
    // Good rules go in first so that a failed load has something it could wrongly clear.
    const char* first = "<r><message name='m'><condition a='1'><action b='2'/></condition></message></r>";
    ASSERT_EQ(config.loadUIRulesFromMemory(first, std::strlen(first)), 0);

    for (const std::string file : {"broken.xml", "missing.xml"}) {
        SCOPED_TRACE(file);
        log.clear();
        // The same object is used on purpose, not a fresh one: both failing loads have to leave
        // its earlier rules alone.
        EXPECT_EQ(config.loadUIRulesFromConfig(wide(configDir() + file)), 1);
        EXPECT_EQ(exactCount(log, 2, "Error while loading UI configuration file: " + configDir() + file), 1u);
        EXPECT_EQ(exactCount(log, 5, "Loading UI rules completed."), 0u);
    }
    EXPECT_EQ(config.getConditionMethodMap()->size(), 1u);
    // The action's content is compared and not just the number of keys, so a map that was cleared
    // and partly refilled would be noticed.
    EXPECT_EQ(config.getActionMethodMap()->at(L"m"), (std::vector<UiRuleAttributes>{{{L"b", L"2"}}}));
}

}  // namespace
