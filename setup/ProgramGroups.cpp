/*
 * Turns menu command strings into files. Execute parses a command with a regular expression and
 * SplitCommandArguments, then dispatches on verb and argument count to a private method that
 * writes or removes files through the shared FileChanges member, which also keeps the report
 * lines. Paths come from FileId, so the same group name or title always maps to the same files
 * under dataHome and configHome. CreateGroup and ShowGroup set currentGroup, which AddItem needs
 * and DeleteGroup clears, so an item is added only after a group was created or shown
 * successfully.
 */
#include "ProgramGroups.h"

#include "DesktopEntry.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

constexpr char kVendor[] = "halvane";

// The file-name form of a group name or item title: lower-case letters and digits, other
// characters turned into hyphens, prefixed with the vendor.
QString FileId(const QString& name)
{
    QString id;
    // Only ASCII letters and digits survive. After toLower, every other character (spaces and
    // non-ASCII letters alike) becomes a hyphen, so "My Group 2" gives kVendor, a hyphen and
    // "my-group-2", and names differing only in such characters share one id.
    for (const QChar c : name.toLower())
        id += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : QChar('-');
    return QString(kVendor) + '-' + id;
}

// The category that places an item in a group's submenu.
QString GroupCategory(const QString& group)
{
    // The menu file includes entries by this category and AddItem writes it into the item's entry,
    // so both must come from this one function.
    return "X-" + FileId(group);
}

QByteArray DirectoryEntry(const QString& group)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Directory\n"
                          "Name=%1\n"
                          "Icon=folder\n")
        .arg(EscapedValue(group))
        .toUtf8();
}

QByteArray MenuFile(const QString& group)
{
    // The inner Menu merges into the top-level Applications menu. The name is HTML-escaped because
    // the file is XML, and the Directory file name matches DirectoryEntryPath's because both come
    // from FileId.
    return QStringLiteral("<Menu>\n"
                          "  <Name>Applications</Name>\n"
                          "  <Menu>\n"
                          "    <Name>%1</Name>\n"
                          "    <Directory>%2.directory</Directory>\n"
                          "    <Include>\n"
                          "      <Category>%3</Category>\n"
                          "    </Include>\n"
                          "  </Menu>\n"
                          "</Menu>\n")
        .arg(group.toHtmlEscaped(), FileId(group), GroupCategory(group))
        .toUtf8();
}

} // namespace

ProgramGroups::ProgramGroups(QString dataHome, QString configHome)
    : dataHome(std::move(dataHome))
    , configHome(std::move(configHome))
{
}

ProgramGroups ProgramGroups::ForCurrentUser()
{
    return ProgramGroups(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                         QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

bool ProgramGroups::Execute(const QString& command)
{
    // The greedy (.*) runs to the last ")]", so argument text may hold parentheses, and
    // DotMatchesEverything lets it span lines. "[AddItem(/opt/p, Title)]" gives verb "AddItem" and
    // arguments "/opt/p, Title".
    static const QRegularExpression form(QStringLiteral("^\\[(\\w+)\\((.*)\\)\\]$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(command);
    if (!match.hasMatch())
        return false;
    const QString verb = match.captured(1);
    // A malformed argument list, such as one with an unclosed quote, comes back empty and then
    // fails every argument-count check below.
    const QStringList arguments = SplitCommandArguments(match.captured(2));
    // An empty argument, as in "[CreateGroup()]" or "[DeleteItem(a,)]", is refused; QString
    // comparison treats empty and null strings as equal.
    if (arguments.contains(QString()))
        return false;
    if (verb == "CreateGroup" && arguments.size() == 1)
        return CreateGroup(arguments[0]);
    if (verb == "ShowGroup" && arguments.size() == 2)
        return ShowGroup(arguments[0]);
    if (verb == "AddItem" && arguments.size() == 2)
        return AddItem(arguments[0], arguments[1]);
    // Deleting an item goes straight to RemoveEntry with the title's file id and does not depend
    // on the current group.
    if (verb == "DeleteItem" && arguments.size() == 1)
        return RemoveEntry(files, dataHome, FileId(arguments[0]));
    if (verb == "DeleteGroup" && arguments.size() == 1)
        return DeleteGroup(arguments[0]);
    return false;
}

bool ProgramGroups::CreateGroup(const QString& name)
{
    // The menu file is written only after the directory entry. If it fails, the entry stays
    // written and currentGroup keeps its earlier value.
    if (!files.Write(DirectoryEntryPath(name), DirectoryEntry(name)) || !files.Write(MenuFilePath(name), MenuFile(name)))
        return false;
    currentGroup = name;
    return true;
}

bool ProgramGroups::ShowGroup(const QString& name)
{
    // Nothing is written here. The group becomes current only when both of CreateGroup's files
    // exist, so a failed CreateGroup makes this fail too.
    if (!QFileInfo::exists(DirectoryEntryPath(name)) || !QFileInfo::exists(MenuFilePath(name)))
        return false;
    currentGroup = name;
    return true;
}

bool ProgramGroups::AddItem(const QString& programPath, const QString& title)
{
    // With no current group no entry is written. The group's category goes into the entry so that
    // the menu file takes it in.
    return !currentGroup.isEmpty() && WriteEntry(files, dataHome, FileId(title), programPath, GroupCategory(currentGroup));
}

bool ProgramGroups::DeleteGroup(const QString& name)
{
    // The result is kept so that the menu file is still removed when this fails. Emptied folders
    // go up to, but not including, dataHome and configHome.
    const bool entryGone = files.Remove(DirectoryEntryPath(name), dataHome);
    // Clearing makes a later AddItem fail rather than write an entry for a deleted group.
    if (currentGroup == name)
        currentGroup.clear();
    return files.Remove(MenuFilePath(name), configHome) && entryGone;
}

QString ProgramGroups::DirectoryEntryPath(const QString& group) const
{
    return dataHome + "/desktop-directories/" + FileId(group) + ".directory";
}

QString ProgramGroups::MenuFilePath(const QString& group) const
{
    return configHome + "/menus/applications-merged/" + FileId(group) + ".menu";
}

QStringList SplitCommandArguments(const QString& arguments)
{
    QStringList parts;
    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < arguments.size() && arguments[i].isSpace())
            ++i;
    };
    for (;;) {
        skipSpaces();
        QString part;
        // Quoted part: it runs to the closing quote and keeps inner spaces. A doubled quote adds
        // one quote and reading goes on, so x""y inside quotes gives x"y.
        if (i < arguments.size() && arguments[i] == '"') {
            for (++i;; ++i) {
                // A quote that is never closed makes the whole result empty.
                if (i >= arguments.size())
                    return {};
                if (arguments[i] == '"' && (i + 1 >= arguments.size() || arguments[i + 1] != '"'))
                    break;
                if (arguments[i] == '"')
                    ++i;
                part += arguments[i];
            }
            ++i;
            // After the closing quote only spaces may come before the comma or the end; anything
            // else fails at the comma check below.
            skipSpaces();
        } else {
            // Unquoted part: it runs to the next comma and is trimmed, so it can hold no comma and
            // keeps no outer spaces.
            while (i < arguments.size() && arguments[i] != ',')
                part += arguments[i++];
            part = part.trimmed();
        }
        parts += part;
        // The list ends only here, after a part, so a trailing comma yields one more, empty, part.
        if (i >= arguments.size())
            return parts;
        if (arguments[i] != ',')
            return {};
        ++i;
    }
}

QString QuoteCommandArgument(const QString& argument)
{
    // Leading or trailing whitespace also forces quotes, since unquoted parts are trimmed. Inner
    // quotes are doubled, so a"b becomes "a""b".
    static const QRegularExpression special(QStringLiteral("[,()\\[\\]\"]|^\\s|\\s$"));
    if (!argument.contains(special))
        return argument;
    return '"' + QString(argument).replace('"', "\"\"") + '"';
}
