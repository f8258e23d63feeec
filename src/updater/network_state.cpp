/*
 * Asks NetworkManager over the system D-Bus for its Connectivity property and reports false only
 * when that says none. If the service or property is unavailable, it reports connected.
 */
#include "updater/network_state.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QVariant>

namespace sonavo::updater {

bool NetworkConnected()
{
    QDBusInterface nm(QStringLiteral("org.freedesktop.NetworkManager"),
                      QStringLiteral("/org/freedesktop/NetworkManager"),
                      QStringLiteral("org.freedesktop.NetworkManager"), QDBusConnection::systemBus());
    if (!nm.isValid()) return true;
    const QVariant connectivity = nm.property("Connectivity");
    if (!connectivity.isValid()) return true;
    // NM_CONNECTIVITY_NONE is 1; unknown (0), portal, limited and full count as connected.
    return connectivity.toUInt() != 1;
}

} // namespace sonavo::updater
