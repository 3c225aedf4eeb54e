/*
 * Writes one Ports/COMn key, or removes the whole [Ports] group, in OpenSettings.
 */
#include "TestSettings.h"

#include "Settings.h"

void PointPort(int port, const std::string& device)
{
    OpenSettings()->setValue(QStringLiteral("Ports/COM%1").arg(port), QString::fromStdString(device));
}

void ForgetPorts()
{
    OpenSettings()->remove(QStringLiteral("Ports"));
}
