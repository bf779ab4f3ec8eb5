// IOmbrixImpl: starting a problem report and the options it writes into the settings file.
#include "impl/runtime/iombriximpl.h"

#include "impl/prt/orvaneprt.h"
#include "impl/logsource.h"
#include "impl/runtime/internal/iombriximplhelpers.h"

using namespace runtimedetail;

OMBRIX_LOG_SOURCE(ombrixlog::kIOmbrixImpl);

// ---------------------------------------------------------------- problem reporting

HRESULT IOmbrixImpl::reportProblem(int32_t mode, int32_t triggerSource)
{
    if (!m_prt) {
        OMBRIX_LOG(m_logger, 2, "IOmbrixImpl::reportProblem",
                   "There is no problem-report launcher; no report is started");
        return E_FAIL;
    }
    m_prt->StartProblemReport(mode, triggerSource);
    return S_OK;
}

void IOmbrixImpl::setEnablePRT(const wchar_t* value)
{
    // A missing text must not count as "off": that would delete the settings file.
    if (!givenText(m_logger, value, "IOmbrixImpl::setEnablePRT")) return;
    if (m_prt) m_prt->setEnablePRT(value);
}

// The options that go straight into the settings file's Config section, one
// line each: the method and its key.
#define OMBRIX_PRT_OPTION(method, key)                                                  \
    void IOmbrixImpl::method(const wchar_t* value)                                      \
    {                                                                                   \
        if (!givenText(m_logger, value, "IOmbrixImpl::" #method)) return;               \
        if (m_prt) m_prt->setPRTConfig(L"Config", key, value);                          \
    }
OMBRIX_PRT_OPTION(setDeleteLogs, L"DeleteLogs")
OMBRIX_PRT_OPTION(setEnablePRTEncryption, L"EnablePRTEncryption")
OMBRIX_PRT_OPTION(setPRTCertificateName, L"PRTCertificateName")
OMBRIX_PRT_OPTION(setLogServerURL, L"LogServerURL")
OMBRIX_PRT_OPTION(setRemotePRTServer, L"RemotePRTServer")
OMBRIX_PRT_OPTION(setProblemReportToolOnPrem, L"ProblemReportToolOnPrem")
OMBRIX_PRT_OPTION(setAutoUploadPRT, L"AutoUploadPRT")
OMBRIX_PRT_OPTION(setDisableCreateDumpFile, L"DisableCreateDumpFile")
OMBRIX_PRT_OPTION(setEnableForensicsContactData, L"EnableForensicsContactData")
#undef OMBRIX_PRT_OPTION

void IOmbrixImpl::addAdditionalPrtPath(const wchar_t* value, const wchar_t* name)
{
    if (!givenText(m_logger, value, "IOmbrixImpl::addAdditionalPrtPath") ||
        !givenText(m_logger, name, "IOmbrixImpl::addAdditionalPrtPath"))
        return;
    if (m_prt) m_prt->setPRTConfig(L"AdditionalPrtPaths", name, value);
}
