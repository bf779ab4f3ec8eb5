// IOmbrixImpl: usage-analytics events and their settings.
#include "impl/runtime/iombriximpl.h"

#include <string>
#include <vector>

#include "impl/prt/orvaneanalytics.h"
#include "impl/logsource.h"
#include "impl/runtime/internal/iombriximplhelpers.h"
#include "orvaneutils/stringutils.h"

using namespace runtimedetail;

OMBRIX_LOG_SOURCE(ombrixlog::kIOmbrixImpl);

// ---------------------------------------------------------------- usage analytics

HRESULT IOmbrixImpl::sendAnalyticsEvent(const wchar_t* eventName, const wchar_t* eventType,
                                        std::vector<const wchar_t*> parameters)
{
    // Both names become std::wstring later, which must not be built from null. Null parameters are
    // let through and handled below.
    if (!eventName || !eventType) {
        OMBRIX_LOG(m_logger, 2, "IOmbrixImpl::sendAnalyticsEvent",
                   "sendAnalyticsEvent was given no event name or type; no event is queued");
        return E_POINTER;
    }
    std::vector<std::wstring> texts;
    texts.reserve(parameters.size());
    // A null parameter becomes an empty text instead of being dropped, so later ones keep their
    // place: a, null, b stays three texts.
    for (const wchar_t* parameter : parameters) texts.emplace_back(parameter ? parameter : L"");
    uint32_t version[4] = {0, 0, 0, 0};
    getVersionInfo(version, nullptr);
    std::wstring versionText = std::to_wstring(version[0]) + L"." + std::to_wstring(version[1]) + L"." +
                               std::to_wstring(version[2]) + L"." + std::to_wstring(version[3]);
    // addEvent's first text is the one the upload names eventType.
    m_analytics->addEvent(eventName, eventType, versionText, texts);
    return S_OK;
}

HRESULT IOmbrixImpl::sendAnalyticsEventText(const wchar_t* eventName, const wchar_t* eventType,
                                            const wchar_t* parameter)
{
    // The list has one element even for a null parameter, so the event then carries one empty
    // text.
    return sendAnalyticsEvent(eventName, eventType, std::vector<const wchar_t*>{parameter});
}

HRESULT IOmbrixImpl::sendAnalyticsEventDouble(const wchar_t* eventName, const wchar_t* eventType, double value)
{
    // The local keeps the characters alive during the call; sendAnalyticsEvent copies them before
    // it returns.
    std::wstring text = orvaneutils::toWideString(value);
    return sendAnalyticsEventText(eventName, eventType, text.c_str());
}

HRESULT IOmbrixImpl::sendAnalyticsEventInt(const wchar_t* eventName, const wchar_t* eventType, int32_t value)
{
    std::wstring text = orvaneutils::toWideString(static_cast<int>(value));
    return sendAnalyticsEventText(eventName, eventType, text.c_str());
}

void IOmbrixImpl::setAnalyticsUserName(const wchar_t* userName)
{
    // Null leaves the user name as it was, with a log record naming setAnalyticsUserName, the part
    // after the last colon. An empty text passes and is set.
    if (!givenText(m_logger, userName, "IOmbrixImpl::setAnalyticsUserName")) return;
    m_analytics->setUserName(userName);
}

void IOmbrixImpl::setAnalyticsUrl(const wchar_t* url)
{
    if (!givenText(m_logger, url, "IOmbrixImpl::setAnalyticsUrl")) return;
    m_analytics->setUrl(url);
}

// A size of 0 is raised to 1; 50 stays 50.
void IOmbrixImpl::setAnalyticsBatchSize(uint32_t batchSize) { m_analytics->setBatchSize(batchSize > 1 ? batchSize : 1); }
