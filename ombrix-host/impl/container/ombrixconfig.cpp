#include "impl/container/ombrixconfig.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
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
#include "impl/runtime/uirules.h"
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
    void clear() { m_messages.clear(); }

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

// While a configuration's manifests are read (one ManifestFolder lives), a
// manifest beside the previous one is opened relative to their folder:
// resolving a whole path again is the largest part of opening a manifest,
// and a configuration's manifests mostly share one folder. The folder is held
// open only while the manifests are read.
class ManifestFolder {
public:
    ManifestFolder() : m_outer(t_current) { t_current = this; }
    ~ManifestFolder()
    {
        if (m_fd >= 0) ::close(m_fd);
        t_current = m_outer;
    }
    ManifestFolder(const ManifestFolder&) = delete;
    ManifestFolder& operator=(const ManifestFolder&) = delete;

    // Opens an absolute path with `flags`, as ::open would.
    static int open(const std::string& path, int flags)
    {
        ManifestFolder* self = t_current;
        size_t slash = path.rfind('/');
        if (!self || path.empty() || path[0] != '/' || slash == std::string::npos || slash + 1 == path.size())
            return ::open(path.c_str(), flags);
        std::string_view folder(path.data(), slash + 1);
        if (folder != self->m_folder) {
            // A folder seen once is not worth opening: the next manifest may
            // lie elsewhere.
            if (self->m_fd >= 0) ::close(self->m_fd);
            self->m_fd = -1;
            self->m_folder.assign(folder);
            self->m_tried = false;
            return ::open(path.c_str(), flags);
        }
        if (self->m_fd < 0 && !self->m_tried) {
            self->m_tried = true;
            self->m_fd = ::open(self->m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (self->m_fd < 0) return ::open(path.c_str(), flags);
        return ::openat(self->m_fd, path.c_str() + slash + 1, flags);
    }

private:
    static thread_local ManifestFolder* t_current;
    ManifestFolder* m_outer;
    std::string m_folder;
    int m_fd = -1;
    bool m_tried = false;
};

thread_local ManifestFolder* ManifestFolder::t_current = nullptr;

// Reads a whole file. Only regular files are read: opening is non-blocking and
// anything else (a pipe, a device, a folder) is refused, so a path cannot
// stall the start-up thread. The parser takes at most INT_MAX bytes.
bool readRegularFile(const std::string& path, std::string& out)
{
    int fd = ManifestFolder::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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

// One parser context per thread, reset for every document: making one (with
// its dictionary and input tables) costs about as much as parsing a manifest.
// Its name dictionary grows with the documents' names, so it is made anew now
// and then. Null when none can be made.
xmlParserCtxt* threadParserContext()
{
    constexpr unsigned kDocumentsPerContext = 256;
    thread_local std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxt*)> context(nullptr, &xmlFreeParserCtxt);
    thread_local unsigned parsed = 0;
    if (!context || ++parsed % kDocumentsPerContext == 0) context.reset(xmlNewParserCtxt());
    return context.get();
}

}  // namespace

// What a manifest says, in document order: the text of each element that
// counts (the root's name, classid and dll children, the iid children of its
// implements and the dll children of its contextProviders). An element's text
// is that of its own text and CDATA children: nothing of elements below it,
// nothing of entity references (they are never expanded) or comments.
struct ManifestFields {
    enum Field { Name, ClassId, Dll, Iid, Provider, None };
    std::vector<std::pair<Field, std::string>> entries;
};

namespace {

// Reads a manifest while it is parsed, without building its tree: a manifest
// is read once, and building and freeing the tree cost about half its parse.
// Installed on a parser context's handler for one parse; what the default
// handler does with the prolog (the document, the DTD's declarations) is kept,
// so the parser accepts and refuses exactly what it does with a tree, and
// reports the same messages.
class ManifestReader {
public:
    explicit ManifestReader(ManifestFields& out) : m_out(out) {}

    void install(xmlParserCtxt* context)
    {
        m_context = context;
        m_saved = *context->sax;
        xmlSAXHandler* sax = context->sax;
        sax->startElementNs = &ManifestReader::onStart;
        sax->endElementNs = &ManifestReader::onEnd;
        // Both text callbacks the same: the parser then never asks which
        // blanks are ignorable.
        sax->characters = sax->ignorableWhitespace = &ManifestReader::onText;
        sax->cdataBlock = &ManifestReader::onText;
        // Set, so that the parser takes the same paths (and says the same)
        // as with a tree, and does nothing with them.
        sax->reference = [](void*, const xmlChar*) {};
        sax->comment = [](void*, const xmlChar*) {};
        sax->processingInstruction = [](void*, const xmlChar*, const xmlChar*) {};
        context->_private = this;
        clear();
    }
    void uninstall()
    {
        *m_context->sax = m_saved;
        m_context->_private = nullptr;
    }
    // Forgets what an attempt read (a parse that is made again).
    void clear()
    {
        m_out.entries.clear();
        m_depth = 0;
        m_textDepth = 0;
        m_open = ManifestFields::None;
        m_parent = ManifestFields::None;
        m_text.clear();
    }

private:
    // The reader of the document's own context; an entity's content is
    // parsed in a context of its own and is no text of the document.
    static ManifestReader* of(void* user)
    {
        auto* context = static_cast<xmlParserCtxt*>(user);
        auto* self = context ? static_cast<ManifestReader*>(context->_private) : nullptr;
        return self && self->m_context == context ? self : nullptr;
    }
    static bool named(const xmlChar* name, const char* expected)
    {
        return xmlStrEqual(name, reinterpret_cast<const xmlChar*>(expected));
    }
    static void onStart(void* user, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, int,
                        const xmlChar**, int, int, const xmlChar**)
    {
        ManifestReader* self = of(user);
        if (!self) return;
        using F = ManifestFields;
        ++self->m_depth;
        // An element whose prefix is bound to no namespace goes by its whole
        // name ("p:name"), as in a tree: it is none of those read.
        const xmlChar* name = prefix && !uri ? reinterpret_cast<const xmlChar*>("") : localName;
        // The element whose text is read stays open while elements below it
        // come and go: only its own text children count.
        ManifestFields::Field read = F::None;
        if (self->m_depth == 2) {
            self->m_parent = named(name, "name")               ? F::Name
                             : named(name, "classid")          ? F::ClassId
                             : named(name, "dll")              ? F::Dll
                             : named(name, "implements")       ? F::Iid
                             : named(name, "contextProviders") ? F::Provider
                                                               : F::None;
            if (self->m_parent == F::Name || self->m_parent == F::ClassId || self->m_parent == F::Dll)
                read = self->m_parent;
        } else if (self->m_depth == 3) {
            if ((self->m_parent == F::Iid && named(name, "iid")) ||
                (self->m_parent == F::Provider && named(name, "dll")))
                read = self->m_parent;
        }
        if (read == F::None) return;
        self->m_open = read;
        self->m_textDepth = self->m_depth;
        self->m_text.clear();
    }
    static void onEnd(void* user, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        ManifestReader* self = of(user);
        if (!self) return;
        using F = ManifestFields;
        if (self->m_textDepth && self->m_depth == self->m_textDepth) {
            self->m_out.entries.emplace_back(self->m_open, self->m_text);
            self->m_textDepth = 0;
            self->m_open = F::None;
        }
        if (self->m_depth == 2) self->m_parent = F::None;
        --self->m_depth;
    }
    static void onText(void* user, const xmlChar* text, int length)
    {
        ManifestReader* self = of(user);
        if (!self || !self->m_textDepth || self->m_depth != self->m_textDepth) return;
        self->m_text.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    }

    ManifestFields& m_out;
    xmlParserCtxt* m_context = nullptr;
    xmlSAXHandler m_saved{};
    int m_depth = 0;
    int m_textDepth = 0;  // the depth of the element whose text is read, 0 for none
    ManifestFields::Field m_open = ManifestFields::None;
    ManifestFields::Field m_parent = ManifestFields::None;
    std::string m_text;
};

// Documents up to this size that sit in a buffer of ours are parsed where
// they lie. libxml2's copy of a memory document asks its (empty) source for
// more at every step within the last 250 bytes (INPUT_CHUNK), that is through
// the whole of a manifest; its input in place never does. Only documents that
// libxml2 2.9 never shrinks qualify: it shrinks an input once more than two
// chunks lie behind the read position, and an input in place that has shrunk
// asks its absent source for more and loses the end of the document.
// That is 2.9's input handling, which later series changed: with any other
// series every document is parsed from libxml2's own copy.
#if LIBXML_VERSION >= 20900 && LIBXML_VERSION < 21000
constexpr size_t kInPlaceLimit = 2 * INPUT_CHUNK;
#else
constexpr size_t kInPlaceLimit = 0;
#endif

// Parses data[0, size), which must be followed by a zero byte, without a copy.
// Null with `retry` set when the document needs an encoding conversion: an
// input in place converts only its first line, so such a document is parsed
// again from a copy, and whatever this attempt said is dropped.
xmlDoc* parseInPlace(xmlParserCtxt* context, const char* data, size_t size, bool& retry)
{
    retry = false;
    xmlInitParser();
    xmlCtxtReset(context);
    xmlParserInputBuffer* buffer =
        xmlParserInputBufferCreateStatic(data, static_cast<int>(size), XML_CHAR_ENCODING_NONE);
    xmlParserInput* input = buffer ? xmlNewIOInputStream(context, buffer, XML_CHAR_ENCODING_NONE) : nullptr;
    if (!input) {
        if (buffer) xmlFreeParserInputBuffer(buffer);
        retry = true;
        return nullptr;
    }
    inputPush(context, input);
    // What xmlCtxtReadMemory does once its input is made, but for the name:
    // the document's URL (a URI made from the path) would cost a tenth of a
    // manifest's parse, and nothing reads it; records name the file themselves.
    xmlCtxtUseOptions(context, kParseOptions);
    xmlParseDocument(context);
    xmlDoc* doc = context->myDoc;
    context->myDoc = nullptr;
    if (!context->wellFormed && !context->recovery) {
        if (doc) xmlFreeDoc(doc);
        doc = nullptr;
    }
    bool converted = false;
    for (int i = 0; i < context->inputNr; ++i)
        if (context->inputTab[i] && context->inputTab[i]->buf && context->inputTab[i]->buf->encoder) converted = true;
    // The context keeps no pointer into the caller's buffer.
    while (xmlParserInput* done = inputPop(context))
        xmlFreeInputStream(done);
    if (converted) {
        if (doc) xmlFreeDoc(doc);
        retry = true;
        return nullptr;
    }
    return doc;
}

// `url` names the document in records; `function` is the operation they are
// attributed to. `terminated`: a zero byte follows the text, in memory of
// ours that does not change while the document is parsed. With a `reader`,
// the document is read by it while it is parsed and the document returned
// has no tree (it is only there to say that the text was well formed).
xmlDoc* parseMemory(const char* data, size_t size, const char* url, const char* function, bool terminated = false,
                    ManifestReader* reader = nullptr)
{
    if (!data || size > static_cast<size_t>(INT_MAX)) {
        t_failureReason = "no document text or text too large";
        return nullptr;
    }
    if (size == 0) {  // libxml2 refuses it without a word
        t_failureReason = "the document is empty";
        return nullptr;
    }
    xmlParserCtxt* context = threadParserContext();
    if (!context && reader) {
        t_failureReason = "no parser could be made";
        return nullptr;
    }
    ParserMessages messages;
    struct Installed {
        ManifestReader* reader;
        ~Installed()
        {
            if (reader) reader->uninstall();
        }
    } installed{reader};
    if (reader) reader->install(context);
    xmlDoc* doc = nullptr;
    bool retry = true;
    if (context && terminated && size <= kInPlaceLimit) doc = parseInPlace(context, data, size, retry);
    if (retry) {
        messages.clear();
        if (reader) reader->clear();
        doc = context ? xmlCtxtReadMemory(context, data, static_cast<int>(size), url, nullptr, kParseOptions)
                      : xmlReadMemory(data, static_cast<int>(size), url, nullptr, kParseOptions);
    }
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

xmlDoc* readDocument(const std::string& path, const char* function, ManifestReader* reader = nullptr)
{
    // One buffer per thread for every file: the parser copies what it needs.
    thread_local std::string text;
    if (!readRegularFile(path, text)) return nullptr;
    return parseMemory(text.data(), text.size(), path.c_str(), function, true, reader);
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

// An element's GUID text, parsed as parseGuid does; false when the element
// holds no text (it counts as absent). A GUID in braces is 38 ASCII
// characters, which are read without a wide string of their own.
bool textGuid(const std::string& text, const char* what, const std::string& manifest, GUID& out)
{
    constexpr size_t kGuidText = 38;
    if (text.size() == kGuidText) {
        wchar_t wide[kGuidText + 1];
        size_t n = 0;
        while (n < kGuidText && static_cast<unsigned char>(text[n]) < 0x80 && text[n]) {
            wide[n] = static_cast<wchar_t>(text[n]);
            ++n;
        }
        wide[n] = 0;
        if (n == kGuidText && SUCCEEDED(CLSIDFromString(wide, &out))) return true;
    }
    std::wstring wideText = orvaneutils::toWideString(text);
    if (wideText.empty()) return false;
    out = parseGuid(wideText, what, manifest);
    return true;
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
    {
        ManifestFolder manifests;
        processConfigFile(firstChildOfRoot(doc.get()));
        doc.reset();
        loadThirdPartyPlugins();
    }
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
            std::wstring text = wideElementText(path);
            if (text.empty()) continue;
            metadata = processPluginMetadata(resolveManifestPath(text, m_configDir));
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
    ManifestFields fields;
    ManifestReader reader(fields);
    if (m_manifestPathFilter && !m_manifestPathFilter(narrow))
        t_failureReason = "the path is not allowed here";
    else
        doc.reset(readDocument(narrow, __func__, &reader));
    if (!doc) {
        OMBRIX_LOG(s_logger, 2, __func__, "Error while loading manifest file " + narrow);
        logFailureReason(__func__);
        return nullptr;
    }
    // A path without a backslash has its folder up to the last '/'.
    std::wstring folder = path.find(L'\\') == std::wstring::npos ? path.substr(0, path.rfind(L'/') + 1)
                                                                   : orvaneutils::FileUtils::getDirectory(path);
    doc.reset();
    return processManifest(fields, std::move(folder), narrow);
}

std::shared_ptr<OrvanePluginMetadata> OmbrixConfig::loadManifestFromMemory(const char* data, size_t size,
                                                                           const std::wstring& manifestDir)
{
    ManifestFields fields;
    ManifestReader reader(fields);
    DocumentPtr doc(parseMemory(data, size, kMemoryLabel, "processPluginMetadata", false, &reader));
    if (!doc) {
        OMBRIX_LOG(s_logger, 2, "processPluginMetadata",
                   std::string("Error while loading manifest file ") + kMemoryLabel);
        logFailureReason("processPluginMetadata");
        return nullptr;
    }
    std::wstring dir = manifestDir;
    if (!dir.empty() && dir.back() != L'/') dir += L'/';
    doc.reset();
    return processManifest(fields, std::move(dir), kMemoryLabel);
}

std::shared_ptr<OrvanePluginMetadata> OmbrixConfig::processManifest(const ManifestFields& fields,
                                                                    std::wstring manifestDir,
                                                                    const std::string& source)
{
    auto metadata = std::make_shared<OrvanePluginMetadata>();
    metadata->pluginID = s_nextPluginId++;
    // Kept for the plug-in's life: room for exactly the interfaces named.
    auto isIid = [](const auto& entry) { return entry.first == ManifestFields::Iid; };
    const auto& entries = fields.entries;
    metadata->implements.reserve(static_cast<size_t>(std::count_if(entries.begin(), entries.end(), isIid)));
    metadata->manifestDir = std::move(manifestDir);

    // Empty elements count as absent: they neither set nor clear a value.
    std::wstring name, dll;
    CLSID classid = GUID_NULL;
    for (const auto& [field, text] : fields.entries) {
        switch (field) {
        case ManifestFields::Name:
        case ManifestFields::Dll: {
            std::wstring wideText = orvaneutils::toWideString(text);
            if (!wideText.empty()) (field == ManifestFields::Name ? name : dll) = std::move(wideText);
            break;
        }
        case ManifestFields::ClassId: {
            GUID guid;
            if (textGuid(text, "a classid", source, guid)) classid = guid;
            break;
        }
        case ManifestFields::Iid: {
            GUID guid;
            if (textGuid(text, "an iid", source, guid)) metadata->implements.push_back(guid);
            break;
        }
        case ManifestFields::Provider: {
            std::wstring wideText = orvaneutils::toWideString(text);
            if (wideText.empty()) break;
            metadata->contextProviders.push_back(orvaneutils::toLowercase(wideText));
            // File names are case-sensitive here: the loader needs them as written.
            metadata->contextProviderFiles.push_back(std::move(wideText));
            break;
        }
        case ManifestFields::None:
            break;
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
    std::vector<UiRule> rules;
    for (xmlNode* condition = first; condition; condition = condition->next) {
        if (!isElement(condition, "condition")) continue;
        rules.push_back({attributeMap(condition), processActions(condition->children)});
    }
    UiRules::storeFileRules(*m_conditionMethodMap, *m_actionMethodMap, method, rules);
}

std::optional<UiRuleAttributes> OmbrixConfig::processActions(xmlNode* first)
{
    for (xmlNode* action = first; action; action = action->next)
        if (isElement(action, "action")) return attributeMap(action);
    return std::nullopt;
}
