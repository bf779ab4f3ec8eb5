// The plug-in SDK in one include: the runtime interface, the plug-in
// interface and its class factory, the IUnknown part of a plug-in object
// (ComObject), the plug-in context, the condition evaluator and the
// selection context.
//
// Rules for building a plug-in (details in ombrix/iorvaneplugin.h): the same
// compiler, C++ standard library and ABI settings as the host;
// -fvisibility=hidden with only the entry points exported
// (OMBRIX_PLUGIN_EXPORT); -fno-optimize-sibling-calls, so that the host can
// tell which plug-in called it. The CMake function ombrix_plugin(target) of
// the installed package sets these; `pkg-config --cflags ombrix-plugin` gives
// them as compiler flags.
#pragma once

#include "ombrix/comobject.h"
#include "ombrix/iconditionevaluator.h"
#include "ombrix/iombrix.h"
#include "ombrix/iorvanecontext.h"
#include "ombrix/iorvaneplugin.h"
#include "ombrix/orvaneselectioncontext.h"
#include "ombrix/pluginclassfactory.h"
