// IOrvanePlugin: the interface every plug-in object implements, and the entry
// point every plug-in library exports.
//
// A plug-in library exports the C function DllGetClassObject (the typedef
// DllGetClassObjectFn in com/com.h). The host asks it for the class ID that the
// plug-in's manifest names and for IID_IClassFactory, then calls the factory's
// CreateInstance with no outer object and IID_IOrvanePlugin. The factory hands
// back an object holding one reference, which the host keeps. See
// ombrix/pluginclassfactory.h for a ready-made factory and ombrix/comobject.h
// for the IUnknown part of the object.
//
// Threads: the host calls every method below on its user-interface thread,
// except canShutdown, which runs on the thread that asked for the shutdown,
// and onDefaultAction for a protocol-handler activation, which runs on the
// thread that delivered it. The host does not look at any HRESULT these
// methods return. An exception that escapes a method is caught by the host,
// logged with the plug-in's name, and costs the other plug-ins nothing.
//
// Building a plug-in:
//   - Standard-library objects (strings, vectors, maps, shared pointers) cross
//     this boundary, so a plug-in must be built with the same compiler, the
//     same C++ standard library and the same ABI settings as the host.
//   - Build with -fvisibility=hidden and export only the entry points
//     (OMBRIX_PLUGIN_EXPORT below); every other symbol stays private to the
//     library, so two plug-ins never bind to each other's code.
//   - Build with -fno-optimize-sibling-calls. The host tells which plug-in
//     made a call from the call's return address; a tail call from a plug-in
//     into the runtime would return into the plug-in's caller and hide it.
//   - A plug-in is identified by its library file: two copies of one library
//     under two file names are two plug-ins.
//   The CMake helper ombrix_plugin(target) sets all of this.
//
// Plug-in libraries stay loaded until the process ends.
#pragma once

#include <cstdint>
#include <memory>

#include "com/bstr.h"
#include "com/com.h"

struct IOmbrix;
class IOrvaneContext;
struct OrvaneSelectionContextStruct;

// Marks a C entry point of a plug-in or context-provider library as exported.
#define OMBRIX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

constexpr IID IID_IOrvanePlugin = makeGuid("{E5889E05-B3B7-44C2-AE65-194A3CDA0F52}");

struct IOrvanePlugin : public IUnknown {
    // 3. Called once, right after creation. `runtime` stays valid until the
    //    plug-in has been destroyed; the host takes no reference for the
    //    plug-in (AddRef it to keep one). `context` holds the values of the
    //    context providers the manifest names and outlives the plug-in.
    virtual HRESULT STDMETHODCALLTYPE initPlugin(IOmbrix* runtime, IOrvaneContext* context) = 0;
    // 4. Called after initPlugin, later, as a task of its own.
    virtual HRESULT STDMETHODCALLTYPE startPlugin() = 0;
    // 5. The plug-in is being shut down. `*completesLater` is false on entry; set
    //    it to true to finish later and then call IOmbrix::destroyComplete.
    virtual HRESULT STDMETHODCALLTYPE destroy(bool* completesLater) = 0;
    // 6 and 7. The user logged out / in.
    virtual HRESULT STDMETHODCALLTYPE loggedOut() = 0;
    virtual HRESULT STDMETHODCALLTYPE loggedIn() = 0;
    // 8. Set `*ok` to false to veto an exit or sign-out; leave it alone to agree.
    virtual HRESULT STDMETHODCALLTYPE canShutdown(bool* ok) = 0;
    // 9. A text some plug-in sent to all (the sender hears it too). The host
    //    owns the BSTR; copy what you keep.
    virtual HRESULT STDMETHODCALLTYPE onBroadcast(BSTR message) = 0;
    // 10. The plug-in's own IOmbrix::delegateLocal, handed back on the UI thread.
    virtual HRESULT STDMETHODCALLTYPE onDelegateLocal(BSTR text, int32_t first, int32_t second) = 0;
    // 11. A default action on a selection context. Set `*handled` to true to
    //    end the search: the plug-ins after this one are not asked. Keeping
    //    `context` keeps the selection alive.
    virtual HRESULT STDMETHODCALLTYPE onDefaultAction(std::shared_ptr<OrvaneSelectionContextStruct> context, BSTR text,
                                                      bool* handled) = 0;
    // 12. The client's application state changed.
    virtual HRESULT STDMETHODCALLTYPE onAppStateChanged(int32_t state) = 0;

protected:
    ~IOrvanePlugin() = default;
};
