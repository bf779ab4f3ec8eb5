// A test plug-in's implementation of a facade interface, made from the
// interface's method list (see impl/facade/facademixin.h): the runtime
// mixin's layers stacked on a part whose IUnknown is the plug-in object's,
// with a body of the plug-in's own in place of the facade frame. Each method
// the plug-in receives calls Body::call<description>(part, returnAddress,
// arguments...), the description being the method's FacadeMethod.
#pragma once

#include "com/com.h"

namespace test_plugin {

// One interface of a plug-in object; its IUnknown is the object's.
template <class I>
class InterfacePart : public I {
public:
    using Interface = I;
    explicit InterfacePart(IUnknown& owner) : m_owner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return m_owner.QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_owner.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_owner.Release(); }

protected:
    ~InterfacePart() = default;

private:
    IUnknown& m_owner;
};

// The interface of the runtime's `Mixin` (IOrvaneToolbarImpl, ...), every
// method running Body.
template <class Mixin, class Body>
class FacadePart final : public Mixin::template Layers<InterfacePart<typename Mixin::Interface>, Body> {
    using Layers = typename Mixin::template Layers<InterfacePart<typename Mixin::Interface>, Body>;

public:
    using Layers::Layers;
    static constexpr const IID& iid = Mixin::iid;
};

}  // namespace test_plugin
