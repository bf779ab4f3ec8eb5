// PluginContainer: the protocol handler, which turns a "-URI" parameter into a default action.
#include "impl/container/plugincontainer.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "impl/container/internal/plugincontainerhelpers.h"
#include "impl/logsource.h"
#include "impl/wipingtext.h"
#include "ombrix/orvaneselectioncontext.h"
#include "orvaneutils/commandlinehelper.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/cleartext.h"
#include "qel/qellogger.h"

using namespace containerdetail;

OMBRIX_LOG_SOURCE(ombrixlog::kPluginContainer);

void PluginContainer::registerCommandLineListener()
{
    OMBRIX_ASSERT_UI_THREAD();
    std::shared_ptr<PluginContainer> self = shared_from_this();
    orvaneutils::CommandLineHelper::listenForCommandLineParameter(
        std::weak_ptr<orvaneutils::CommandLineObserver>(self), L"-URI");
}

namespace {

// The schemes whose content reaches plug-ins encrypted (compared exactly).
bool isSecureScheme(const std::wstring& scheme)
{
    static const wchar_t* const kSchemes[] = {L"tel",          L"halvotel",           L"halvotelconf", L"sip",
                                              L"clicktocall", L"clicktocallwithedit", L"halvovdi"};
    return std::any_of(std::begin(kSchemes), std::end(kSchemes), [&](const wchar_t* s) { return scheme == s; });
}

}  // namespace

// Every plain copy of the URI and of its content lives in a wiping string, so
// none is left in freed memory on any path (the string properties handed to
// plug-ins are theirs). Neither is ever logged; the scheme may be.
void PluginContainer::OnCommandLineReceived(const qel::SecureString& value, std::shared_ptr<void>)
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::OnCommandLineReceived";
    if (!m_loggedIn.load()) {
        OMBRIX_LOG(s_logger, 2, kFunction, "Protocol handler activation while logged out, no action will be taken: ");
        return;
    }
    OMBRIX_LOG(s_logger, 4, kFunction, "Protocol Handler Activated.");

    containerdetail::WipingWideText uri;
    {
        qel::ClearText clear;
        value.getValue(clear);
        uri = containerdetail::toWipingWide(clear.c_str());
    }
    size_t colon = uri.find(L':');
    if (uri.empty() || colon == std::wstring::npos || colon == 0) {
        OMBRIX_LOG(s_logger, 2, kFunction, "Invalid protocol handler uri received, no action will be taken: ");
        return;
    }
    std::wstring scheme(uri.data(), colon);
    size_t begin = colon + 1;
    while (begin < uri.size() && uri[begin] == L'/') ++begin;
    size_t end = uri.size();
    if (end > begin && uri[end - 1] == L'/') --end;

    auto context = std::make_shared<OrvaneSelectionContextStruct>();
    auto item = std::make_unique<OrvaneSelectionItem>();
    item->setStringProperty(L"URI", uri.c_str());
    item->setStringProperty(L"URISchemeName", scheme.c_str());
    {
        containerdetail::WipingWideText content(uri.data() + begin, end - begin);
        if (isSecureScheme(scheme)) {
            containerdetail::WipingNarrowText narrow = containerdetail::toWipingNarrow(content);
            item->setSecureProperty(L"URISchemeContent", qel::SecureString(narrow.data(), narrow.size()));
        } else {
            item->setStringProperty(L"URISchemeContent", content.c_str());
        }
    }
    context->items.push_back(item.get());
    item.release();  // the context owns it now

    OMBRIX_LOG(s_logger, 4, kFunction, L"Firing default action for protocol handler uri : " + scheme);
    fireDefaultAction(std::move(context), nullptr);
}
