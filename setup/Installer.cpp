#include "Installer.h"

#include "DesktopEntry.h"
#include "FileChanges.h"
#include "ProgramGroups.h"
#include "SetupStrings.h"
#include "UserUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <vector>

#include <sys/stat.h>

namespace {

// The files to install, in copy order; the first is the program the menu item starts, the
// second the viewer that the desktop entry names.
const char* const kFiles[] = {"fax", "pagora", "liblumetra.so"};
constexpr char kViewerEntry[] = "halvane-pagora";

// A copy of a program file under a temporary name in the target folder.
struct StagedCopy {
    QString temporary;
    QString target;
};

// Copies `source` byte for byte to a temporary file in `folder`, with the source's permissions
// and writable by its owner, also when the source lies on a read-only medium. The temporary
// name is empty when the copy failed.
QString CopyToTemporary(const QString& source, const QString& folder, const QString& name)
{
    QFile in(source);
    struct stat status {};
    if (!in.open(QIODevice::ReadOnly) || fstat(in.handle(), &status) != 0)
        return {};
    QTemporaryFile out(folder + "/." + name + ".XXXXXX");
    out.setAutoRemove(true);
    if (!out.open())
        return {};
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 16);
        if (block.isEmpty() || out.write(block) != block.size())
            return {};
    }
    if (!out.flush() || fchmod(out.handle(), (status.st_mode | S_IRUSR | S_IWUSR) & 0777) != 0)
        return {};
    out.setAutoRemove(false);
    return out.fileName();
}

// Puts the program files into the target folder: all are copied to temporary names, then
// renamed over the old files. A copy is what fails (a missing or unreadable source, a full
// disk); a rename within one folder needs neither and replaces the old file at once. On a
// failure the temporary copies are removed and `failedSource` names the file.
bool CopyPrograms(const QString& sourceFolder, const QString& targetFolder, FileChanges& files,
                  QString& failedSource)
{
    std::vector<StagedCopy> staged;
    const auto discard = [&staged] {
        for (const StagedCopy& copy : staged)
            QFile::remove(copy.temporary);
    };
    for (const char* name : kFiles) {
        const QString temporary = CopyToTemporary(sourceFolder + '/' + name, targetFolder, name);
        if (temporary.isEmpty()) {
            failedSource = sourceFolder + '/' + name;
            discard();
            return false;
        }
        staged.push_back({temporary, targetFolder + '/' + name});
    }
    for (const StagedCopy& copy : staged) {
        if (std::rename(QFile::encodeName(copy.temporary).constData(), QFile::encodeName(copy.target).constData()) != 0) {
            failedSource = copy.target;
            discard();
            return false;
        }
        files.Note("wrote", copy.target);
    }
    return true;
}

// A message followed by the list of changes, one per line.
QString WithChanges(const char* message, const QStringList& changes)
{
    return changes.isEmpty() ? QString(message) : QString(message) + "\n\n" + changes.join('\n');
}

} // namespace

QString DefaultTargetFolder()
{
    return QDir::homePath() + "/Pelorin";
}

int Install(const QString& sourceFolder, const QString& targetFolder, ProgramGroups& groups,
            const ShowMessageFn& showMessage)
{
    const bool targetExisted = QFileInfo::exists(targetFolder);
    QDir().mkpath(targetFolder);
    FileChanges programs;
    QString failedSource;
    if (!CopyPrograms(sourceFolder, targetFolder, programs, failedSource)) {
        if (!targetExisted)
            QDir().rmdir(targetFolder);
        showMessage(MessageKind::Failure, QString(kCopyFailedMessage).arg(failedSource));
        return 1;
    }

    const QString group = QuoteCommandArgument(kGroupName);
    if (!groups.Execute(QStringLiteral("[CreateGroup(%1)]").arg(group)))
        showMessage(MessageKind::Failure, kCreateGroupFailed);
    if (!groups.Execute(QStringLiteral("[ShowGroup(%1, 1)]").arg(group)))
        showMessage(MessageKind::Failure, kShowGroupFailed);
    const QString program = QuoteCommandArgument(targetFolder + '/' + kFiles[0]);
    if (!groups.Execute(QStringLiteral("[AddItem(%1, %2)]").arg(program, QuoteCommandArgument(kItemTitle))))
        showMessage(MessageKind::Failure, kAddItemFailed);
    FileChanges viewer;
    if (!WriteEntry(viewer, groups.DataHome(), kViewerEntry, targetFolder + '/' + kFiles[1])
        || !WriteMimePackage(viewer, groups.DataHome()))
        showMessage(MessageKind::Failure, kViewerEntryFailed);
    FileChanges units;
    if (!WriteUserUnits(units, groups.DataHome(), targetFolder + '/' + kFiles[0]))
        showMessage(MessageKind::Failure, kUnitsFailed);

    showMessage(MessageKind::Success, WithChanges(kInstalledMessage, programs.Lines() + groups.Changes().Lines()
                                                                         + viewer.Lines() + units.Lines()));
    return 0;
}

int Uninstall(const QString& targetFolder, ProgramGroups& groups, const ShowMessageFn& showMessage)
{
    bool whole = true;
    FileChanges programs;
    for (const char* name : kFiles) {
        const QString path = targetFolder + '/' + name;
        if (!programs.Remove(path, targetFolder)) {
            showMessage(MessageKind::Failure, QString(kRemoveFailedMessage).arg(path));
            whole = false;
        }
    }
    // The folder goes when it is empty; the faxes that fax keeps in it stay.
    if (QDir().rmdir(targetFolder))
        programs.Note("removed", targetFolder + '/');
    else if (QFileInfo(targetFolder).isDir())
        programs.Note("kept", targetFolder + "/ (other files are in it)");

    if (!groups.Execute(QStringLiteral("[DeleteItem(%1)]").arg(QuoteCommandArgument(kItemTitle)))) {
        showMessage(MessageKind::Failure, kDeleteItemFailed);
        whole = false;
    }
    if (!groups.Execute(QStringLiteral("[DeleteGroup(%1)]").arg(QuoteCommandArgument(kGroupName)))) {
        showMessage(MessageKind::Failure, kDeleteGroupFailed);
        whole = false;
    }
    FileChanges viewer;
    if (!RemoveEntry(viewer, groups.DataHome(), kViewerEntry) || !RemoveMimePackage(viewer, groups.DataHome())) {
        showMessage(MessageKind::Failure, kViewerEntryNotRemoved);
        whole = false;
    }
    FileChanges units;
    if (!RemoveUserUnits(units, groups.DataHome())) {
        showMessage(MessageKind::Failure, kUnitsNotRemoved);
        whole = false;
    }

    const QStringList changes = programs.Lines() + groups.Changes().Lines() + viewer.Lines() + units.Lines();
    showMessage(whole ? MessageKind::Success : MessageKind::Failure,
                WithChanges(whole ? kUninstalledMessage : kUninstallIncompleteMessage, changes));
    return whole ? 0 : 1;
}
