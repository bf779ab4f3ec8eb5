// The runtime object's IOrvaneGroupChatDialog: each request is queued for
// every implementer; the queued call keeps the shared object alive until all
// of them have run. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanegroupchatdialog.h"

//    method               delivery  qualified  rules
#define IORVANEGROUPCHATDIALOG_METHODS(M)                 \
    M(showGroupChatDialog, Queued,   -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneGroupChatDialog, IORVANEGROUPCHATDIALOG_METHODS);
