/*
 * Maps port 1 to 4 to its [Ports] COMn setting, by default /dev/ttyS0 to /dev/ttyS3.
 */
#include "ComPorts.h"

#include "Settings.h"

std::string ComPortDevice(int port)
{
    if (port < 1 || port > 4)
        return {};
    const QString fallback = QStringLiteral("/dev/ttyS%1").arg(port - 1);
    const QString key = QStringLiteral("Ports/COM%1").arg(port);
    return OpenSettings()->value(key, fallback).toString().toStdString();
}
