/*
 * Hands each notification call to the engine, which calls every implementer before the method
 * returns.
 */
#include "impl/facade/iorvanenotificationmanagerimpl.h"

namespace N = IOrvaneNotificationManagerNamespace;

// The pointer is taken by value, so this call holds a reference of its own and the notification
// outlives the whole broadcast, even if an implementer makes the caller drop its pointer.
HRESULT IOrvaneNotificationManagerImpl::showNotification(std::shared_ptr<void> notification, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::showNotificationSpec, notification, value);
}

HRESULT IOrvaneNotificationManagerImpl::removeNotification(intptr_t value)
{
    OMBRIX_FACADE_CALL(N::removeNotificationSpec, value);
}

HRESULT IOrvaneNotificationManagerImpl::updateNotification(intptr_t value)
{
    OMBRIX_FACADE_CALL(N::updateNotificationSpec, value);
}

HRESULT IOrvaneNotificationManagerImpl::getTestNotificationHeader(uintptr_t header)
{
    OMBRIX_FACADE_CALL(N::getTestNotificationHeaderSpec, header);
}

HRESULT IOrvaneNotificationManagerImpl::getTestNotificationContent(uintptr_t content)
{
    OMBRIX_FACADE_CALL(N::getTestNotificationContentSpec, content);
}
