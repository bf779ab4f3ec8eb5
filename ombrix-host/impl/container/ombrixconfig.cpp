#include "impl/container/ombrixconfig.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "impl/logsource.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

OMBRIX_LOG_SOURCE(ombrixlog::kOmbrixConfig);

namespace {

const QELLoggerHandle s_logger = QELLogger_getLogger("Ombrix-Config");

// Handed out in parsing order to every manifest that parses, by every
// configuration object of the process; never reset. Only the start-up thread
// reads files, so a plain integer does.
uint32_t s_nextPluginId = 0;

// Records are attributed to the operations the system names, whichever entry
// point (file or memory) led there.
const char* const kLoadPlugins = "loadPluginsFromConfig";
const char* const kLoadUIRules = "loadUIRulesFromConfig";
const char* const kMemoryLabel = "(memory)";

constexpr size_t kModeListReserve = 32;
constexpr size_t kImplementsReserve = 10;

// No network, no entity substitution, no DTD loading (none of XML_PARSE_NOENT,
// XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR). libxml2's own messages reach the log
// only (ParserMessages below), never stderr.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
// Messages of a document that parsed all the same (a namespace prefix not
// declared, an entity not defined): the first few are logged as warnings.
constexpr size_t kLoggedWarnings = 3;
// A GUID text quoted in a record is cut after this many characters.
constexpr size_t kQuotedText = 80;

struct DocumentDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
typedef std::unique_ptr<xmlDoc, DocumentDeleter> DocumentPtr;

// Why the last read or parse on this thread failed, for the record after the
// one that names the file.
thread_local std::string t_failureReason;

// libxml2 reports through handlers of the calling thread, and its default
// ones write to stderr, some messages (encoding errors among them) whatever
// the parse options say. While a document is parsed, these handlers collect
// its messages; the thread's own handlers (another library's, perhaps) are
// put back afterwards.
class ParserMessages {
public:
    struct Message {
        int level = XML_ERR_ERROR;
        int line = 0;
        int column = 0;
        std::string text;
    };

    ParserMessages()
        : m_structured(xmlStructuredError),
          m_structuredContext(xmlStructuredErrorContext),
          m_generic(xmlGenericError),
          m_genericContext(xmlGenericErrorContext)
    {
        xmlSetStructuredErrorFunc(this, &ParserMessages::onStructured);
        xmlSetGenericErrorFunc(this, &ParserMessages::onGeneric);
    }
    ~ParserMessages()
    {
        xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
        xmlSetGenericErrorFunc(m_genericContext, m_generic);
    }
    ParserMessages(const ParserMessages&) = delete;
    ParserMessages& operator=(const ParserMessages&) = delete;

    const std::vector<Message>& messages() const { return m_messages; }

    // Why the document did not parse: the first fatal message (else the first
    // error), with the first position the parser gave from there on.
    std::string reason() const
    {
        size_t first = m_messages.size();
        for (size_t i = 0; i < m_messages.size() && first == m_messages.size(); ++i)
            if (m_messages[i].level == XML_ERR_FATAL) first = i;
        for (size_t i = 0; i < m_messages.size() && first == m_messages.size(); ++i)
            if (m_messages[i].level >= XML_ERR_ERROR) first = i;
        if (first == m_messages.size()) return "not a well-formed document";
        for (size_t i = first; i < m_messages.size(); ++i)
            if (m_messages[i].line > 0) return positioned(m_messages[i].line, m_messages[i].column, m_messages[first].text);
        return m_messages[first].text;
    }

    static std::string positioned(int line, int column, const std::string& text)
    {
        return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + text;
    }

private:
    // One line, without the trailing break libxml2 puts on its messages.
    static std::string oneLine(const char* message)
    {
        std::string text;
        for (const char* c = message ? message : ""; *c; ++c) {
            if (*c == '\n' || *c == '\r') {
                if (!text.empty() && text.back() != ' ') text += ' ';
            } else {
                text += *c;
            }
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    static void onStructured(void* context, xmlErrorPtr error)
    {
        if (!error) return;
        auto* self = static_cast<ParserMessages*>(context);
        self->m_messages.push_back({error->level, error->line, error->int2, oneLine(error->message)});
    }
    static void onGeneric(void* context, const char* format, ...)
    {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        std::string line = oneLine(text);
        if (!line.empty()) static_cast<ParserMessages*>(context)->m_messages.push_back({XML_ERR_ERROR, 0, 0, line});
    }

    xmlStructuredErrorFunc m_structured;
    void* m_structuredContext;
    xmlGenericErrorFunc m_generic;
    void* m_genericContext;
    std::vector<Message> m_messages;
};

// Reads a whole file. Only regular files are read: opening is non-blocking and
// anything else (a pipe, a device, a folder) is refused, so a path cannot
// stall the start-up thread. The parser takes at most INT_MAX bytes.
bool readRegularFile(const std::string& path, std::string& out)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        t_failureReason = orvaneutils::toString(orvaneutils::errorCodeAsString(errno));
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        t_failureReason = "not a regular file";
        return false;
    }
    constexpr size_t kLimit = static_cast<size_t>(INT_MAX);
    size_t expected = static_cast<size_t>(st.st_size);
    bool ok = expected <= kLimit;
    if (!ok) t_failureReason = "the file is too large";
    // One byte more than the size, so that a single read normally reaches the end.
    if (ok) out.resize(expected + 1);
    size_t got = 0;
    while (ok) {
        if (got == out.size()) {
            if (got > kLimit) {
                t_failureReason = "the file is too large";
                ok = false;
                break;
            }
            out.resize(std::min(out.size() * 2, kLimit + 1));
        }
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            t_failureReason = orvaneutils::toString(orvaneutils::errorCodeAsString(errno));
            ok = false;
            break;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
        if (got == expected && got < out.size()) break;  // the size fstat gave, and room to spare: the end
    }
    ::close(fd);
    out.resize(ok ? got : 0);
    return ok;
}

// `url` names the document in records; `function` is the operation they are
// attributed to.
xmlDoc* parseMemory(const char* data, size_t size, const char* url, const char* function)
{
    if (!data || size > static_cast<size_t>(INT_MAX)) {
        t_failureReason = "no document text or text too large";
        return nullptr;
    }
    if (size == 0) {  // libxml2 refuses it without a word
        t_failureReason = "the document is empty";
        return nullptr;
    }
    ParserMessages messages;
    // One parser context per thread, reset for every document: making one
    // (with its dictionary and input tables) costs about as much as parsing a
    // manifest. Its name dictionary grows with the documents' names, so it is
    // made anew now and then.
    constexpr unsigned kDocumentsPerContext = 256;
    thread_local std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxt*)> context(nullptr, &xmlFreeParserCtxt);
    thread_local unsigned parsed = 0;
    if (!context || ++parsed % kDocumentsPerContext == 0) context.reset(xmlNewParserCtxt());
    xmlDoc* doc = context ? xmlCtxtReadMemory(context.get(), data, static_cast<int>(size), url, nullptr, kParseOptions)
                          : xmlReadMemory(data, static_cast<int>(size), url, nullptr, kParseOptions);
    if (!doc) {
        t_failureReason = messages.reason();
        return nullptr;
    }
    size_t logged = 0;
    for (const auto& m : messages.messages()) {
        if (logged++ == kLoggedWarnings) break;
        std::string where = m.line > 0 ? ParserMessages::positioned(m.line, m.column, m.text) : m.text;
        OMBRIX_LOG(s_logger, 3, function, std::string("The XML parser reported for ") + url + ": " + where);
    }
    return doc;
}

xmlDoc* readDocument(const std::string& path, const char* function)
{
    // One buffer per thread for every file: the parser copies what it needs.
    thread_local std::string text;
    if (!readRegularFile(path, text)) return nullptr;
    return parseMemory(text.data(), text.size(), path.c_str(), function);
}

// The record right after the one that names the file: why it was refused.
void logFailureReason(const char* function) { OMBRIX_LOG(s_logger, 2, function, "Reason: " + t_failureReason); }

// A text quoted in a record, cut short when long.
std::string quoted(const std::string& text)
{
    if (text.size() <= kQuotedText) return "\"" + text + "\"";
    return "\"" + text.substr(0, kQuotedText) + "...\"";
}

// The first child of the root element (each reader walks the root's direct
// children; the root's own name is never compared).
xmlNode* firstChildOfRoot(xmlDoc* doc)
{
    xmlNode* root = xmlDocGetRootElement(doc);
    return root ? root->children : nullptr;
}

bool isElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

// The text of a node list's text and CDATA nodes, in order. Entity references
// add nothing: they are never expanded.
std::string textOf(const xmlNode* first)
{
    std::string text;
    for (const xmlNode* node = first; node; node = node->next)
        if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content)
            text += reinterpret_cast<const char*>(node->content);
    return text;
}

std::string elementText(const xmlNode* element) { return textOf(element->children); }

// The same as wide text; empty when the element holds none.
std::wstring wideElementText(const xmlNode* element)
{
    const xmlNode* only = element->children;
    if (only && !only->next && only->type == XML_TEXT_NODE)  // the usual case, without a copy
        return orvaneutils::toWideString(reinterpret_cast<const char*>(only->content));
    return orvaneutils::toWideString(elementText(element));
}

const xmlAttr* findAttribute(const xmlNode* element, const char* name)
{
    for (const xmlAttr* attr = element->properties; attr; attr = attr->next)
        if (xmlStrEqual(attr->name, reinterpret_cast<const xmlChar*>(name))) return attr;
    return nullptr;
}

std::string attributeValue(const xmlAttr* attr) { return textOf(attr->children); }

UiRuleAttributes attributeMap(const xmlNode* element)
{
    UiRuleAttributes map;
    for (const xmlAttr* attr = element->properties; attr; attr = attr->next)
        map[orvaneutils::toWideString(reinterpret_cast<const char*>(attr->name))] =
            orvaneutils::toWideString(attributeValue(attr));
    return map;
}

// A text CLSIDFromString rejects is stored as the null GUID, and said: a
// plug-in whose class ID is lost cannot be created, one whose interface ID is
// lost hears nothing of that interface.
GUID parseGuid(const std::wstring& text, const char* element, const std::string& manifest)
{
    GUID guid = GUID_NULL;
    if (FAILED(CLSIDFromString(text.c_str(), &guid))) {
        guid = GUID_NULL;
        OMBRIX_LOG(s_logger, 2, "processManifest",
                   "The manifest " + manifest + " has " + element + " that is not a GUID in braces: " +
                       quoted(orvaneutils::toString(text)) + "; the null GUID is stored.");
    }
    return guid;
}

// The folder of the file a path names. A relative path was opened from the
// current directory like any file name, so its folder is taken from there.
std::wstring absoluteFolderOf(const std::wstring& path)
{
    std::wstring folder = orvaneutils::FileUtils::getDirectory(path);
    if (!folder.empty() && folder[0] == L'/') return folder;
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    std::wstring base = ec ? L"/" : orvaneutils::toWidePath(cwd.string());
    return orvaneutils::FileUtils::getAbsolutePath(folder.empty() ? L"." : folder, base);
}

// A folder made absolute and normalised, ending in '/'.
std::wstring normalisedFolder(const std::wstring& folder)
{
    std::wstring result = orvaneutils::FileUtils::getAbsolutePath(folder, L"/");
    if (result.empty() || result.back() != L'/') result += L'/';
    return result;
}

// A manifest path against the configuration's folder (normalised, ending in
// '/'). A plain relative path ("manifests/x.xml": no backslash, no empty, "."
// or ".." segment) only needs the folder in front; it is by far the usual
// form, and start-up reads hundreds of them.
std::wstring resolveManifestPath(const std::wstring& path, const std::wstring& folder)
{
    bool plain = !path.empty() && path[0] != L'/' && path.find(L'\\') == std::wstring::npos;
    for (size_t start = 0; plain && start <= path.size();) {
        size_t end = std::min(path.find(L'/', start), path.size());
        std::wstring_view segment(path.data() + start, end - start);
        if (segment.empty() || segment == L"." || segment == L"..") plain = false;
        start = end + 1;
    }
    return plain ? folder + path : orvaneutils::FileUtils::getAbsolutePath(path, folder);
}

}  // namespace

OmbrixConfig::OmbrixConfig()
    : m_conditionMethodMap(std::make_shared<UiRuleMap>()),
      m_actionMethodMap(std::make_shared<UiRuleMap>()),
      m_productModes(std::make_shared<OrvaneProductModeMap>()),
      m_corePlugins(std::make_shared<OrvanePluginVector>()),
      m_folderPlugins(std::make_shared<OrvanePluginVector>())
{
}

OmbrixConfig::~OmbrixConfig() = default;

void OmbrixConfig::setManifestPathFilter(ManifestPathFilter filter) { m_manifestPathFilter = std::move(filter); }

// ---------------------------------------------------------------------------
// Plug-in configuration and manifests

int OmbrixConfig::loadPluginsFromConfig(const std::wstring& path)
{
    std::string narrow = orvaneutils::toNarrowPath(path);
    return loadPlugins(path, [&narrow] { return readDocument(narrow, kLoadPlugins); }, absoluteFolderOf(path));
}

int OmbrixConfig::loadPluginsFromMemory(const char* data, size_t size, const std::wstring& baseDir)
{
    return loadPlugins(orvaneutils::toWideString(kMemoryLabel),
                       [data, size] { return parseMemory(data, size, kMemoryLabel, kLoadPlugins); }, baseDir);
}

int OmbrixConfig::loadPlugins(const std::wstring& label, const std::function<xmlDoc*()>& read,
                              const std::wstring& baseDir)
{
    if (QELLog_isDebugEnabled(s_logger)) OMBRIX_LOG(s_logger, 5, kLoadPlugins, L"Loading plugin config: " + label);
    LIBXML_TEST_VERSION
    DocumentPtr doc(read());
    if (!doc) {
        OMBRIX_LOG(s_logger, 2, kLoadPlugins, L"Error while loading configuration file: " + label);
        logFailureReason(kLoadPlugins);
        return 1;
    }
    m_configDir = normalisedFolder(baseDir);
    processConfigFile(firstChildOfRoot(doc.get()));
    doc.reset();
    loadThirdPartyPlugins();
    if (QELLog_isDebugEnabled(s_logger)) OMBRIX_LOG(s_logger, 5, kLoadPlugins, "Loading plugin config completed.");
    return 0;
}

void OmbrixConfig::processConfigFile(xmlNode* first)
{
    for (xmlNode* node = first; node; node = node->next) {
        if (isElement(node, "product-mode")) {
            const xmlAttr* nameAttr = findAttribute(node, "name");
            if (!nameAttr) continue;
            std::wstring name = orvaneutils::toLowercase(orvaneutils::toWideString(attributeValue(nameAttr)));
            if (QELLog_isDebugEnabled(s_logger)) OMBRIX_LOG(s_logger, 5, __func__, L"Found product mode '" + name);
            // A second mode of the same name keeps the first list; its
            // manifests were parsed all the same and their IDs stay used.
            OrvanePluginList list = processProductMode(node->children, false);
            m_productModes->emplace(name, list);
        } else if (isElement(node, "default")) {
            std::string text = elementText(node);
            if (!text.empty()) m_defaultProductMode = orvaneutils::toLowercase(orvaneutils::toWideString(text));
        } else if (isElement(node, "core-plugins")) {
            if (QELLog_isDebugEnabled(s_logger)) OMBRIX_LOG(s_logger, 5, __func__, "Found core plugins section");
            m_corePlugins = processProductMode(node->children, true);
        }
    }
    if (m_productModes->find(m_defaultProductMode) == m_productModes->end())
        OMBRIX_LOG(s_logger, 3, __func__, L"Default product mode '" + m_defaultProductMode + L"' does not exists ");
}

OrvanePluginList OmbrixConfig::processProductMode(xmlNode* first, bool isCore)
{
    OrvanePluginList list = std::make_shared<OrvanePluginVector>();
    list->reserve(kModeListReserve);
    for (xmlNode* plugin = first; plugin; plugin = plugin->next) {
        if (!isElement(plugin, "plugin")) continue;
        std::shared_ptr<OrvanePluginMetadata> metadata;
        for (xmlNode* path = plugin->children; path; path = path->next) {
            if (!isElement(path, "path")) continue;
            std::string text = elementText(path);
            if (text.empty()) continue;
            metadata = processPluginMetadata(resolveManifestPath(orvaneutils::toWideString(text), m_configDir));
        }
        if (!metadata) continue;
        if (const xmlAttr* conditions = findAttribute(plugin, "conditions")) {
            std::string text = attributeValue(conditions);
            if (QELLog_isDebugEnabled(s_logger))
                OMBRIX_LOG(s_logger, 5, __func__, "Found exclusion rules for this plugin '" + text);
            orvaneutils::split(orvaneutils::toWideString(text), metadata->conditions, L',');
        }
        metadata->isCore = isCore;
        list->push_back(metadata);
    }
    return list;
}

std::shared_ptr<OrvanePluginMetadata> OmbrixConfig::processPluginMetadata(const std::wstring& path)
{
    std::string narrow = orvaneutils::toNarrowPath(path);
    DocumentPtr doc;
    if (m_manifestPathFilter && !m_manifestPathFilter(narrow))
        t_failureReason = "the path is not allowed here";
    else
        doc.reset(readDocument(narrow, __func__));
    if (!doc) {
        OMBRIX_LOG(s_logger, 2, __func__, "Error while loading manifest file " + narrow);
        logFailureReason(__func__);
        return nullptr;
    }
    return processManifest(firstChildOfRoot(doc.get()), orvaneutils::FileUtils::getDirectory(path), narrow);
}

std::shared_ptr<OrvanePluginMetadata> OmbrixConfig::loadManifestFromMemory(const char* data, size_t size,
                                                                           const std::wstring& manifestDir)
{
    DocumentPtr doc(parseMemory(data, size, kMemoryLabel, "processPluginMetadata"));
    if (!doc) {
        OMBRIX_LOG(s_logger, 2, "processPluginMetadata",
                   std::string("Error while loading manifest file ") + kMemoryLabel);
        logFailureReason("processPluginMetadata");
        return nullptr;
    }
    std::wstring dir = manifestDir;
    if (!dir.empty() && dir.back() != L'/') dir += L'/';
    return processManifest(firstChildOfRoot(doc.get()), dir, kMemoryLabel);
}

std::shared_ptr<OrvanePluginMetadata> OmbrixConfig::processManifest(xmlNode* first, const std::wstring& manifestDir,
                                                                    const std::string& source)
{
    auto metadata = std::make_shared<OrvanePluginMetadata>();
    metadata->pluginID = s_nextPluginId++;
    metadata->implements.reserve(kImplementsReserve);
    metadata->manifestDir = manifestDir;

    // Empty elements count as absent: they neither set nor clear a value.
    std::wstring name, dll;
    CLSID classid = GUID_NULL;
    for (xmlNode* node = first; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (isElement(node, "name")) {
            std::wstring text = wideElementText(node);
            if (!text.empty()) name = std::move(text);
        } else if (isElement(node, "classid")) {
            std::wstring text = wideElementText(node);
            if (!text.empty()) classid = parseGuid(text, "a classid", source);
        } else if (isElement(node, "dll")) {
            std::wstring text = wideElementText(node);
            if (!text.empty()) dll = std::move(text);
        } else if (isElement(node, "implements")) {
            for (xmlNode* iid = node->children; iid; iid = iid->next) {
                if (!isElement(iid, "iid")) continue;
                std::wstring text = wideElementText(iid);
                if (!text.empty()) metadata->implements.push_back(parseGuid(text, "an iid", source));
            }
        } else if (isElement(node, "contextProviders")) {
            for (xmlNode* provider = node->children; provider; provider = provider->next) {
                if (!isElement(provider, "dll")) continue;
                std::wstring text = wideElementText(provider);
                if (text.empty()) continue;
                metadata->contextProviders.push_back(orvaneutils::toLowercase(text));
                // File names are case-sensitive here: the loader needs them as written.
                metadata->contextProviderFiles.push_back(std::move(text));
            }
        }
    }

    if (name.empty() || dll.empty()) {
        OMBRIX_LOG(s_logger, 2, __func__,
                "Skipping creating the metadata for this plugin because something is wrong with the manifest file.");
        const char* missing = name.empty() && dll.empty() ? "neither a name nor a dll" : name.empty() ? "no name" : "no dll";
        OMBRIX_LOG(s_logger, 2, __func__, "The manifest " + source + " has " + missing + " element with text.");
        return nullptr;
    }
    metadata->name = std::move(name);
    metadata->dll = std::move(dll);
    metadata->classid = classid;
    // Only IDs up to 255 fit a qualified object ID; the entry is kept anyway.
    if (metadata->pluginID >= 256)
        OMBRIX_LOG(s_logger, 2, __func__, L"Found a pluginID greater than 255!!!! " + metadata->dll);
    return metadata;
}

void OmbrixConfig::loadThirdPartyPlugins()
{
    std::vector<std::wstring> files;
    orvaneutils::FileUtils::getFilesFromDirectory(
        orvaneutils::FileUtils::getAbsolutePath(L"thirdparty\\*", m_configDir), L".xml", files);
    for (const std::wstring& file : files) {
        std::shared_ptr<OrvanePluginMetadata> metadata = processPluginMetadata(file);
        if (metadata) m_folderPlugins->push_back(metadata);
    }
}

OrvanePluginList OmbrixConfig::getPluginsForProductMode(std::wstring productMode)
{
    auto result = std::make_shared<OrvanePluginVector>();
    auto it = m_productModes->find(productMode);
    if (it == m_productModes->end()) return result;
    result->reserve(it->second->size() + m_folderPlugins->size());
    result->insert(result->end(), it->second->begin(), it->second->end());
    result->insert(result->end(), m_folderPlugins->begin(), m_folderPlugins->end());
    return result;
}

OrvanePluginList OmbrixConfig::getAllPlugins()
{
    auto result = std::make_shared<OrvanePluginVector>();
    for (const auto& mode : *m_productModes) {
        for (const auto& entry : *mode.second) {
            bool seen = false;
            for (const auto& kept : *result)
                if (kept->name == entry->name) {
                    seen = true;
                    break;
                }
            if (!seen) result->push_back(entry);
        }
    }
    return result;
}

std::shared_ptr<UiRuleMap> OmbrixConfig::getConditionMethodMap() { return m_conditionMethodMap; }
std::shared_ptr<UiRuleMap> OmbrixConfig::getActionMethodMap() { return m_actionMethodMap; }
std::shared_ptr<OrvaneProductModeMap> OmbrixConfig::getProductModes() { return m_productModes; }
std::wstring OmbrixConfig::getDefaultProductMode() { return m_defaultProductMode; }
OrvanePluginList OmbrixConfig::getCorePlugins() { return m_corePlugins; }
OrvanePluginList OmbrixConfig::getFolderPlugins() { return m_folderPlugins; }

bool OmbrixConfig::hasProductMode(std::wstring productMode)
{
    return m_productModes->find(orvaneutils::toLowercase(productMode)) != m_productModes->end();
}

// ---------------------------------------------------------------------------
// UI rules

int OmbrixConfig::loadUIRulesFromConfig(const std::wstring& path)
{
    std::string narrow = orvaneutils::toNarrowPath(path);
    return loadUIRules(path, [&narrow] { return readDocument(narrow, kLoadUIRules); });
}

int OmbrixConfig::loadUIRulesFromMemory(const char* data, size_t size)
{
    return loadUIRules(orvaneutils::toWideString(kMemoryLabel),
                       [data, size] { return parseMemory(data, size, kMemoryLabel, kLoadUIRules); });
}

int OmbrixConfig::loadUIRules(const std::wstring& label, const std::function<xmlDoc*()>& read)
{
    LIBXML_TEST_VERSION
    if (QELLog_isDebugEnabled(s_logger)) OMBRIX_LOG(s_logger, 5, kLoadUIRules, L"Loading UI rules config: " + label);
    DocumentPtr doc(read());
    if (!doc) {
        OMBRIX_LOG(s_logger, 2, kLoadUIRules, L"Error while loading UI configuration file: " + label);
        logFailureReason(kLoadUIRules);
        return 1;
    }
    processUIConfigFile(firstChildOfRoot(doc.get()));
    if (QELLog_isDebugEnabled(s_logger)) OMBRIX_LOG(s_logger, 5, kLoadUIRules, "Loading UI rules completed.");
    return 0;
}

void OmbrixConfig::processUIConfigFile(xmlNode* first)
{
    for (xmlNode* node = first; node; node = node->next) {
        if (!isElement(node, "message")) continue;
        const xmlAttr* nameAttr = findAttribute(node, "name");
        if (!nameAttr) {
            OMBRIX_LOG(s_logger, 4, __func__, "Found a message without a specified method in the UI config file.");
            continue;
        }
        processMessage(orvaneutils::toWideString(attributeValue(nameAttr)), node->children);
    }
}

void OmbrixConfig::processMessage(const std::wstring& method, xmlNode* first)
{
    if (m_conditionMethodMap->count(method)) {
        OMBRIX_LOG(s_logger, 3, __func__,
                L"Method " + method +
                    L" seems to appear more than once in the UE configuration file, skipping second occurrence.");
        return;
    }
    for (xmlNode* condition = first; condition; condition = condition->next) {
        if (!isElement(condition, "condition")) continue;
        (*m_conditionMethodMap)[method].push_back(attributeMap(condition));
        processActions(method, condition->children);
    }
}

void OmbrixConfig::processActions(const std::wstring& method, xmlNode* first)
{
    for (xmlNode* action = first; action; action = action->next) {
        if (!isElement(action, "action")) continue;
        (*m_actionMethodMap)[method].push_back(attributeMap(action));
        return;
    }
    // Keeps entry i of the action list paired with condition i.
    (*m_actionMethodMap)[method].push_back(makeNoActionPlaceholder());
}
