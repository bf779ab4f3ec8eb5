// ShutdownRoad: how a login or the whole run ends.
//
// Three requests end it: an exit, a sign-out (only the non-core plug-ins go;
// the core ones keep running for the next login) and a relaunch (an exit, then
// the client starts again). Every running plug-in may veto first; then the
// plug-ins are logged out and destroyed one per dispatcher task, each step
// behind every event already queued; a plug-in may finish its destruction
// later and report it with IOmbrix::destroyComplete. An exit ends at the first
// destroy-complete notice that finds nothing left to wait for: every plug-in
// object is released, the unloading of the context providers is queued and
// the UI loop's quit is posted. Plug-in libraries stay loaded.
//
// The road has two halves in this file:
// - the requests (the runtime object's IOmbrix slots 3 to 6) work only through
//   the container's road slots (claimShutdownEvent, isCurrentlyLoggingOut,
//   prepareShutdown, ...), so a container of the caller's own, given to
//   rmq_initializeAndStartOmbrix, is honoured;
// - the container's part, one ShutdownRoad per PluginContainer, which owns the
//   claim, the shutdown queue, the pending destructions and the exiting flag,
//   and runs the steps those slots reach.
//
// Threads: everything here is UI-thread code (asserted in debug builds) except
// isCurrentlyLoggingOut and the claim, which any thread may read. The runtime
// object carries a request made on another thread to the UI thread before it
// gets here.
//
// The claim: one shutdown event at a time (two would each find the other
// queued and only renew themselves). A request claims the event before any
// plug-in is asked; a veto and the last step of a sign-out give the claim back.
// The last step of an exit keeps it until the runtime exits, so that a later
// request neither asks the destroyed plug-ins again nor turns the exit into a
// sign-out: it is dropped with "isCurrentlyLoggingOut, nothing to do!" (a
// relaunch joins the exit instead).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "ombrix-host/iplugincontainer.h"
#include "ombrix-host/orvanepluginmetadata.h"
#include "ombrix-host/pluginevent.h"
#include "qel/qellogger.h"
#include "ombrix-host/hostexport.h"

class PluginContainer;
class PluginEventDispatcher;
class OrvanePrt;

class OMBRIX_HOST_API ShutdownRoad {
public:
    // What the requests need of the runtime object. The container is held
    // weakly, as the runtime holds it.
    struct Runtime {
        std::weak_ptr<IPluginContainer> container;
        std::shared_ptr<PluginEventDispatcher> dispatcher;
        std::shared_ptr<OrvanePrt> prt;
        QELLoggerHandle logger = nullptr;
    };

    // ---- the requests; UI thread

    // IOmbrix::requestShutdown, and the exit of a relaunch: the relaunch
    // event is queued only when the exit goes ahead (accepted now, or one
    // already under way that it joins).
    static void requestExit(const Runtime& runtime, bool silent, bool relaunch);
    static void requestSignOut(const Runtime& runtime);
    static void requestRelaunch(const Runtime& runtime);
    // Queues the notice of plug-in `callerId` (-1 for the host). Any thread:
    // it only queues.
    static void destroyComplete(const Runtime& runtime, uint32_t callerId);

    // ---- the container's part

    explicit ShutdownRoad(PluginContainer& container);
    ~ShutdownRoad();
    ShutdownRoad(const ShutdownRoad&) = delete;
    ShutdownRoad& operator=(const ShutdownRoad&) = delete;

    // The claim. Any thread.
    IPluginContainer::PendingShutdown claim(bool signOut);
    IPluginContainer::PendingShutdown pending() const;
    void release();

    // True while the shutdown queue holds a plug-in. Any thread.
    bool isCurrentlyLoggingOut() const { return m_loggingOut.load(std::memory_order_acquire); }
    // Set by every step that finds the queue not empty: true for an exit.
    bool isExiting() const { return m_exiting.load(); }

    // The container's road slots.
    int32_t prepareShutdown(bool* ok);
    bool shutdownNextPlugin(bool logoutOnly);
    void onDestroyComplete(uint32_t pluginId);

    // Drops the references of the destructions that never reported their end
    // (the container is going).
    void releasePending();

private:
    void cleanUpPlugins();
    void exitRuntime();
    void setQueue(std::deque<std::shared_ptr<OrvanePluginMetadata>> queue);
    std::shared_ptr<OrvanePluginMetadata> popQueue();

    // The claim's states; ExitWorkedOff reads as Exit and is never given back.
    enum class Claim : int32_t { None, Exit, SignOut, ExitWorkedOff };

    PluginContainer& m_container;
    std::atomic<Claim> m_claim{Claim::None};
    std::atomic<bool> m_exiting{false};
    std::atomic<bool> m_loggingOut{false};  // mirrors !m_shutdownQueue.empty()
    // UI thread.
    std::deque<std::shared_ptr<OrvanePluginMetadata>> m_shutdownQueue;
    std::vector<std::shared_ptr<OrvanePluginMetadata>> m_pendingDestroyPlugins;
};

// One step of a shutdown: when no other event is waiting, the container shuts
// down its next plug-in; the event then queues its successor at the back of
// the dispatcher's queue until no plug-in is left. So each task shuts down
// at most one plug-in, and events that plug-ins queue meanwhile run first.
// The last step gives back the container's claim (the road keeps an exit's);
// so does a step whose dispatcher has gone, or that is destroyed unrun.
class OMBRIX_HOST_API shutdownPluginEvent final : public PluginEvent {
public:
    shutdownPluginEvent(std::shared_ptr<IPluginContainer> container, std::weak_ptr<PluginEventDispatcher> dispatcher,
                        bool signOut);
    ~shutdownPluginEvent() override;
    shutdownPluginEvent(const shutdownPluginEvent&) = delete;
    shutdownPluginEvent& operator=(const shutdownPluginEvent&) = delete;
    void execute() override;

private:
    std::shared_ptr<IPluginContainer> m_container;
    std::weak_ptr<PluginEventDispatcher> m_dispatcher;
    bool m_signOut;
    bool m_holdsClaim = true;  // false once a successor carries the claim on
};

// A plug-in (or the host, with ID -1) reports a deferred destruction done.
class OMBRIX_HOST_API DestroyCompleteEvent final : public PluginEvent {
public:
    DestroyCompleteEvent(std::shared_ptr<IPluginContainer> container, uint32_t pluginId);
    void execute() override;

private:
    std::shared_ptr<IPluginContainer> m_container;
    uint32_t m_pluginId;
};

// Asks for the client to be started again (orvaneutils::SystemUtils).
class OMBRIX_HOST_API relaunchEvent final : public PluginEvent {
public:
    void execute() override;
};
