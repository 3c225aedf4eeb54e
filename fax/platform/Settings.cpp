#include "Settings.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Settings that leave their file private when they write it: QSettings makes a new file as
// the umask says and keeps the mode of an existing one.
class PrivateSettings : public QSettings {
public:
    explicit PrivateSettings(const QString& path)
        : QSettings(path, QSettings::IniFormat)
    {
    }
    ~PrivateSettings() override
    {
        sync();
        const int fd = open(fileName().toLocal8Bit().constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat status {};
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 07777) != 0600)
            fchmod(fd, 0600);
        close(fd);
    }
};

} // namespace

std::string SettingsFilePath()
{
    // Qt's own INI naming would add ".ini"; the file is named explicitly instead.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (folder + "/Halvane/Pelorin.conf").toStdString();
}

std::unique_ptr<QSettings> OpenSettings()
{
    return std::make_unique<PrivateSettings>(QString::fromStdString(SettingsFilePath()));
}

std::string SettingsFileFault()
{
    const std::string path = SettingsFilePath();
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return errno == ENOENT ? std::string() : std::strerror(errno);
    if (S_ISDIR(status.st_mode))
        return "it is a folder";
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::strerror(errno);
    // Qt keeps a settings file it has read once, with no word of a fault then; a private copy
    // is read afresh.
    QTemporaryFile copy;
    if (!copy.open() || copy.write(file.readAll()) < 0 || !copy.flush())
        return {};
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    settings.allKeys(); // the sections are read, and a fault found, only when asked for
    return settings.status() == QSettings::NoError ? std::string() : "it is no settings file of INI lines";
}
