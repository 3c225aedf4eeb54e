#include "Installer.h"

#include "ProgramGroups.h"
#include "SetupStrings.h"
#include "ViewerEntry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

// The owner, group and other bits of a file mode as Qt permissions; QFile::permissions()
// is no help here, since it adds what the current user may do to what the mode says.
QFileDevice::Permissions ModePermissions(mode_t mode)
{
    return QFileDevice::Permissions::fromInt(int((mode & 0700) << 6 | (mode & 070) << 1 | (mode & 07)));
}

// The files to install, in copy order; the first is the program the menu item starts, the
// second the viewer that the desktop entry names.
const char* const kFiles[] = {"fax", "pagora", "liblumetra.so"};

// Copies `source` over `target` byte for byte. The copy is written beside the target and
// then renamed over it, so a running or read-only old file is replaced as well. The copy
// keeps the source's permissions and is writable by its owner, also when the source lies
// on a read-only medium.
bool CopyProgramFile(const QString& source, const QString& target)
{
    QFile in(source);
    struct stat status {};
    if (!in.open(QIODevice::ReadOnly) || fstat(in.handle(), &status) != 0)
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 16);
        if (block.isEmpty() || out.write(block) != block.size())
            return false;
    }
    return out.setPermissions(ModePermissions(status.st_mode | S_IRUSR | S_IWUSR)) && out.commit();
}

} // namespace

QString DefaultTargetFolder()
{
    return QDir::homePath() + "/Pelorin";
}

int Install(const QString& sourceFolder, const QString& targetFolder, ProgramGroups& groups,
            const ShowMessageFn& showMessage)
{
    QDir().mkpath(targetFolder);
    for (const char* name : kFiles) {
        const QString source = sourceFolder + '/' + name;
        if (!CopyProgramFile(source, targetFolder + '/' + name)) {
            showMessage(MessageKind::Failure, QString(kCopyFailedMessage).arg(source));
            return 1;
        }
    }

    const QString group = QuoteCommandArgument(kGroupName);
    if (!groups.Execute(QStringLiteral("[CreateGroup(%1)]").arg(group)))
        showMessage(MessageKind::Failure, kCreateGroupFailed);
    if (!groups.Execute(QStringLiteral("[ShowGroup(%1, 1)]").arg(group)))
        showMessage(MessageKind::Failure, kShowGroupFailed);
    const QString program = QuoteCommandArgument(targetFolder + '/' + kFiles[0]);
    if (!groups.Execute(QStringLiteral("[AddItem(%1, %2)]").arg(program, QuoteCommandArgument(kItemTitle))))
        showMessage(MessageKind::Failure, kAddItemFailed);
    if (!WriteViewerEntry(groups.DataHome(), targetFolder + '/' + kFiles[1]))
        showMessage(MessageKind::Failure, kViewerEntryFailed);

    showMessage(MessageKind::Success, kInstalledMessage);
    return 0;
}
