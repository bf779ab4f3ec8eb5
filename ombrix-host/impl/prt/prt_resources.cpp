/*
 * Keeps the hang dialog's wording in one constant table, kTexts, and derives the rest from it. A
 * row's tag with the resource set's prefix forms the language file name, by which find looks up a
 * row, resourceDocument builds its XML and registerHangTexts files its translation. The English
 * row also supplies the defaults. Registration runs during static initialisation and reads kTexts,
 * so the table has to stay defined above kRegistered in this file.
 */
#include "impl/prt/prt_resources.h"

#include <dlfcn.h>

#include <map>

#include "obr/cobrapp.h"
#include "orvaneutils/stringutils.h"

namespace prt {

namespace {

// Joined to a tag with an underscore, as in "OBRRES_DE". find, resourceDocumentNames and
// registerHangTexts each build the name this way, so the three must change together, along with
// the literal in english.
constexpr const wchar_t* kResourceSet = L"OBRRES";
constexpr const char* kDocumentVersion = "20181218";

// The product name stays as in English in every language. Never destroyed: a
// thread may still ask for a text while the process exits.
const std::vector<HangTexts>& kTexts = *new std::vector<HangTexts>{
    {L"AR", 1025, L"يبدو أن Halvo Orvane لا يستجيب. هل تريد إنهاء التطبيق؟", L"Halvo Orvane لا يستجيب"},
    {L"BG", 1026, L"Изглежда, че Halvo Orvane не отговаря. Искате ли да затворите приложението?",
     L"Halvo Orvane не отговаря"},
    {L"CA", 1027, L"Sembla que Halvo Orvane no respon. Voleu tancar l'aplicació?", L"Halvo Orvane no respon"},
    {L"CS", 1029, L"Zdá se, že aplikace Halvo Orvane nereaguje. Chcete aplikaci ukončit?",
     L"Aplikace Halvo Orvane nereaguje"},
    {L"DA", 1030, L"Halvo Orvane ser ikke ud til at svare. Vil du afslutte programmet?", L"Halvo Orvane svarer ikke"},
    {L"DE", 1031, L"Halvo Orvane reagiert anscheinend nicht. Möchten Sie die Anwendung beenden?",
     L"Halvo Orvane reagiert nicht"},
    {L"EL", 1032, L"Το Halvo Orvane φαίνεται να μην αποκρίνεται. Θέλετε να τερματίσετε την εφαρμογή;",
     L"Το Halvo Orvane δεν αποκρίνεται"},
    {L"ZH-CN", 2052, L"Halvo Orvane 似乎没有响应。是否要结束该应用程序？", L"Halvo Orvane 没有响应"},
    {L"EN", 1033, L"Halvo Orvane appears to be unresponsive. Would you like to end the application?",
     L"Halvo Orvane is unresponsive"},
    {L"ES", 1034, L"Parece que Halvo Orvane no responde. ¿Desea cerrar la aplicación?", L"Halvo Orvane no responde"},
    {L"FI", 1035, L"Halvo Orvane ei näytä vastaavan. Haluatko lopettaa sovelluksen?", L"Halvo Orvane ei vastaa"},
    {L"FR", 1036, L"Halvo Orvane semble ne plus répondre. Voulez-vous quitter l'application ?",
     L"Halvo Orvane ne répond pas"},
    {L"HE", 1037, L"נראה ש-Halvo Orvane אינו מגיב. האם ברצונך לסגור את היישום?", L"Halvo Orvane אינו מגיב"},
    {L"HR", 1050, L"Čini se da Halvo Orvane ne reagira. Želite li zatvoriti aplikaciju?", L"Halvo Orvane ne reagira"},
    {L"HU", 1038, L"Úgy tűnik, a Halvo Orvane nem válaszol. Szeretné bezárni az alkalmazást?",
     L"A Halvo Orvane nem válaszol"},
    {L"ZH-TW", 1028, L"Halvo Orvane 似乎沒有回應。是否要結束應用程式？", L"Halvo Orvane 沒有回應"},
    {L"IT", 1040, L"Sembra che Halvo Orvane non risponda. Chiudere l'applicazione?", L"Halvo Orvane non risponde"},
    {L"JA", 1041, L"Halvo Orvane が応答していないようです。アプリケーションを終了しますか?",
     L"Halvo Orvane は応答していません"},
    {L"KO", 1042, L"Halvo Orvane이(가) 응답하지 않는 것 같습니다. 응용 프로그램을 종료하시겠습니까?",
     L"Halvo Orvane이(가) 응답하지 않음"},
    {L"NB", 1044, L"Halvo Orvane ser ikke ut til å svare. Vil du avslutte programmet?", L"Halvo Orvane svarer ikke"},
    {L"NL", 1043, L"Halvo Orvane lijkt niet te reageren. Wilt u de toepassing afsluiten?",
     L"Halvo Orvane reageert niet"},
    {L"PL", 1045, L"Wygląda na to, że aplikacja Halvo Orvane nie odpowiada. Czy chcesz zamknąć aplikację?",
     L"Aplikacja Halvo Orvane nie odpowiada"},
    {L"PT-BR", 1046, L"Parece que o Halvo Orvane não está respondendo. Deseja encerrar o aplicativo?",
     L"O Halvo Orvane não está respondendo"},
    {L"PT-PT", 2070, L"O Halvo Orvane parece não estar a responder. Pretende terminar a aplicação?",
     L"O Halvo Orvane não está a responder"},
    {L"RU", 1049, L"Похоже, Halvo Orvane не отвечает. Завершить работу приложения?", L"Halvo Orvane не отвечает"},
    {L"SK", 1051, L"Zdá sa, že aplikácia Halvo Orvane nereaguje. Chcete aplikáciu ukončiť?",
     L"Aplikácia Halvo Orvane nereaguje"},
    {L"SL", 1060, L"Zdi se, da se Halvo Orvane ne odziva. Ali želite končati aplikacijo?",
     L"Halvo Orvane se ne odziva"},
    {L"SR", 2074, L"Izgleda da Halvo Orvane ne reaguje. Da li želite da zatvorite aplikaciju?",
     L"Halvo Orvane ne reaguje"},
    {L"SV", 1053, L"Halvo Orvane verkar inte svara. Vill du avsluta programmet?", L"Halvo Orvane svarar inte"},
    {L"TH", 1054, L"ดูเหมือนว่า Halvo Orvane จะไม่ตอบสนอง คุณต้องการปิดแอปพลิเคชันหรือไม่?",
     L"Halvo Orvane ไม่ตอบสนอง"},
    {L"TR", 1055, L"Halvo Orvane yanıt vermiyor gibi görünüyor. Uygulamayı sonlandırmak istiyor musunuz?",
     L"Halvo Orvane yanıt vermiyor"},
    {L"RO", 1048, L"Se pare că Halvo Orvane nu răspunde. Doriți să închideți aplicația?", L"Halvo Orvane nu răspunde"},
};

// Escapes a text for use between double quotes in the XML: a "<" becomes "&lt;" and a double quote
// "&quot;". Apostrophes, as in the French message, pass unchanged because they cannot end a
// double-quoted value. Going byte by byte does not split a character, since in UTF-8 the bytes of
// a multi-byte character never equal one of these ASCII signs.
std::string attribute(const wchar_t* text)
{
    std::string out;
    for (char c : orvaneutils::toString(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Compares the whole name, case included, so "OBRRES_DE" finds the German row while "OBRRES_de" or
// a bare "DE" gives null. The pointer leads into kTexts, which is constant and never destroyed, so
// callers may keep it.
const HangTexts* find(const std::wstring& languageFileName)
{
    for (const auto& t : kTexts)
        if (languageFileName == std::wstring(kResourceSet) + L"_" + t.tag) return &t;
    return nullptr;
}

const HangTexts& english()
{
    // Looked up once, on the first call, and then kept. The result is dereferenced without a test,
    // so the table must keep its "EN" row; without it, registration while the library loads would
    // follow a null pointer.
    static const HangTexts* en = find(L"OBRRES_EN");
    return *en;
}

// Registered while the library loads, so the texts are there before the host
// first asks.
[[maybe_unused]] const bool kRegistered = (registerHangTexts(), true);

}  // namespace

void* ownModuleHandle()
{
    // dladdr finds the loaded object that contains the given address. Passing this function's own
    // address therefore yields the library it was linked into, whatever file name that was loaded
    // under. dladdr returns 0 on failure, and the handle is then null.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ownModuleHandle), &info) == 0) return nullptr;
    return info.dli_fbase;
}

const std::vector<HangTexts>& hangTexts() { return kTexts; }

// Builds the names from the same prefix and tags that find compares, so each name returned here is
// accepted by resourceDocument.
std::vector<std::wstring> resourceDocumentNames()
{
    std::vector<std::wstring> names;
    for (const auto& t : kTexts) names.push_back(std::wstring(kResourceSet) + L"_" + t.tag);
    return names;
}

std::string resourceDocument(const std::wstring& languageFileName)
{
    const HangTexts* t = find(languageFileName);
    if (!t) return "";
    // The three bytes of the UTF-8 byte-order mark; they have to come before any markup.
    std::string doc = "\xEF\xBB\xBF";
    doc += "<obr version=\"";
    doc += kDocumentVersion;
    // For "OBRRES_DE" this writes localid="1031", the row's language identifier in decimal.
    doc += "\" localid=\"" + std::to_string(t->languageId) + "\">";
    doc += "<obrres/>";
    doc += "<winres><message>";
    // The element names are "L" plus the string id, written out as literals. They have to stay in
    // step with kHangMessageId (101) and kHangCaptionId (102), under which registerHangTexts files
    // the same two texts.
    doc += "<L101 text=\"" + attribute(t->message) + "\"/>";
    doc += "<L102 text=\"" + attribute(t->caption) + "\"/>";
    doc += "</message><menu/><menupop/></winres>";
    doc += "</obr>";
    return doc;
}

// Builds fresh maps on each call and hands them to the session together with this library's module
// handle. English appears twice, as the defaults and as the translation "OBRRES_EN".
void registerHangTexts()
{
    std::map<uint32_t, std::wstring> defaults = {{kHangMessageId, english().message},
                                                 {kHangCaptionId, english().caption}};
    std::map<std::wstring, std::map<uint32_t, std::wstring>> translations;
    for (const auto& t : kTexts)
        translations[std::wstring(kResourceSet) + L"_" + t.tag] = {{kHangMessageId, t.message},
                                                                   {kHangCaptionId, t.caption}};
    Qz::CObrApp::GetCurrentSession()->RegisterStrings(ownModuleHandle(), defaults, translations);
}

}  // namespace prt
