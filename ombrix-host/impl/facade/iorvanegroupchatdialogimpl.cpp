/*
 * Hands the shared object and the flag to the engine, whose queued event shares ownership beyond
 * this call.
 */
#include "impl/facade/iorvanegroupchatdialogimpl.h"

namespace N = IOrvaneGroupChatDialogNamespace;

HRESULT IOrvaneGroupChatDialogImpl::showGroupChatDialog(std::shared_ptr<void> data, bool flag)
{
    OMBRIX_FACADE_CALL(N::showGroupChatDialogSpec, data, flag);
}
