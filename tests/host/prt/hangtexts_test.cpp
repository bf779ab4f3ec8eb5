// The hang dialog's texts: the 32 resource documents and the strings the
// session serves for this library, by language.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "impl/prt/hangdetector.h"
#include "impl/prt/prt_resources.h"
#include "obr/cobrapp.h"
#include "orvaneutils/messagebox.h"
#include "orvaneutils/stringutils.h"

namespace {

const std::map<std::string, uint32_t> kLanguageIds = {
    {"AR", 1025}, {"BG", 1026}, {"CA", 1027}, {"CS", 1029}, {"DA", 1030}, {"DE", 1031}, {"EL", 1032},
    {"ZH-CN", 2052}, {"EN", 1033}, {"ES", 1034}, {"FI", 1035}, {"FR", 1036}, {"HE", 1037}, {"HR", 1050},
    {"HU", 1038}, {"ZH-TW", 1028}, {"IT", 1040}, {"JA", 1041}, {"KO", 1042}, {"NB", 1044}, {"NL", 1043},
    {"PL", 1045}, {"PT-BR", 1046}, {"PT-PT", 2070}, {"RU", 1049}, {"SK", 1051}, {"SL", 1060}, {"SR", 2074},
    {"SV", 1053}, {"TH", 1054}, {"TR", 1055}, {"RO", 1048},
};

const std::string kEnglishMessage = "Halvo Orvane appears to be unresponsive. Would you like to end the application?";
const std::string kEnglishCaption = "Halvo Orvane is unresponsive";

std::string attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

std::vector<xmlNode*> children(xmlNode* parent)
{
    std::vector<xmlNode*> out;
    for (xmlNode* n = parent->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) out.push_back(n);
    return out;
}

std::string nameOf(xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

TEST(HangTexts, EveryLanguageHasItsDocumentInTheBindingLayout)
{
    std::vector<std::wstring> names = prt::resourceDocumentNames();
    ASSERT_EQ(32u, names.size());
    std::set<std::string> messages;
    for (const auto& wideName : names) {
        std::string name = orvaneutils::toString(wideName);
        SCOPED_TRACE(name);
        ASSERT_EQ(0u, name.rfind("OBRRES_", 0));
        std::string tag = name.substr(7);
        ASSERT_EQ(1u, kLanguageIds.count(tag));

        std::string document = prt::resourceDocument(wideName);
        ASSERT_EQ("\xEF\xBB\xBF", document.substr(0, 3)) << "no byte-order mark";
        xmlDoc* doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "res.xml", "UTF-8",
                                    XML_PARSE_NONET);
        ASSERT_NE(nullptr, doc);
        xmlNode* root = xmlDocGetRootElement(doc);
        EXPECT_EQ("obr", nameOf(root));
        EXPECT_EQ("20181218", attribute(root, "version"));
        EXPECT_EQ(std::to_string(kLanguageIds.at(tag)), attribute(root, "localid"));
        std::vector<xmlNode*> top = children(root);
        ASSERT_EQ(2u, top.size());
        EXPECT_EQ("obrres", nameOf(top[0]));
        EXPECT_TRUE(children(top[0]).empty());
        EXPECT_EQ("winres", nameOf(top[1]));
        std::vector<xmlNode*> winres = children(top[1]);
        ASSERT_EQ(3u, winres.size());
        EXPECT_EQ("message", nameOf(winres[0]));
        EXPECT_EQ("menu", nameOf(winres[1]));
        EXPECT_EQ("menupop", nameOf(winres[2]));
        std::vector<xmlNode*> texts = children(winres[0]);
        ASSERT_EQ(2u, texts.size());
        EXPECT_EQ("L101", nameOf(texts[0]));
        EXPECT_EQ("L102", nameOf(texts[1]));
        std::string message = attribute(texts[0], "text"), caption = attribute(texts[1], "text");
        EXPECT_NE(std::string::npos, message.find("Halvo Orvane")) << message;
        EXPECT_NE(std::string::npos, caption.find("Halvo Orvane")) << caption;
        if (tag == "EN") {
            EXPECT_EQ(kEnglishMessage, message);
            EXPECT_EQ(kEnglishCaption, caption);
        } else {
            EXPECT_NE(kEnglishMessage, message);
        }
        messages.insert(message);
        xmlFreeDoc(doc);
    }
    EXPECT_GE(messages.size(), 30u) << "translations repeat one another";  // NB and DA may share wording
    EXPECT_TRUE(prt::resourceDocument(L"OBRRES_XX").empty());
}

TEST(HangTexts, TheSessionServesTheLanguageTheHostLoaded)
{
    Qz::CObrApp* session = Qz::CObrApp::GetCurrentSession();
    void* module = prt::ownModuleHandle();
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(kEnglishMessage, session->GetLocalizedString(module, 101));
    EXPECT_EQ(kEnglishCaption, session->GetLocalizedString(module, 102));

    std::wstring german = orvaneutils::getLanguageFileName(1031, L"OBRRES");
    ASSERT_EQ(L"OBRRES_DE", german);
    session->LoadModuleResources(module, orvaneutils::toWideString(prt::resourceDocument(german)), german);
    EXPECT_EQ("Halvo Orvane reagiert anscheinend nicht. Möchten Sie die Anwendung beenden?",
              session->GetLocalizedString(module, 101));

    // The detector's own question uses them.
    std::wstring asked, caption;
    orvaneutils::Prompt::setHook([&](const orvaneutils::PromptRequest& r) {
        asked = r.text;
        caption = r.caption;
        return IDNO;
    });
    HangDetector detector(nullptr);
    EXPECT_NE(IDYES, detector.showHangDialog());
    orvaneutils::Prompt::setHook(nullptr);
    EXPECT_EQ(L"Halvo Orvane reagiert anscheinend nicht. Möchten Sie die Anwendung beenden?", asked);
    EXPECT_EQ(L"Halvo Orvane reagiert nicht", caption);
    session->ReleaseModuleResources(module);
    EXPECT_EQ(kEnglishMessage, session->GetLocalizedString(module, 101));
}

}  // namespace
