#include "ProgramGroups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr char kVendor[] = "halvane";
constexpr char kIconPicture[] = ":/setup/quenmar.png";

// The file-name form of a group name or item title: lower-case letters and digits, other
// characters turned into hyphens, prefixed with the vendor.
QString FileId(const QString& name)
{
    QString id;
    for (const QChar c : name.toLower())
        id += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : QChar('-');
    return QString(kVendor) + '-' + id;
}

// The category that places an item in a group's submenu.
QString GroupCategory(const QString& group)
{
    return "X-" + FileId(group);
}

// A value of a desktop entry key, escaped as the desktop entry format requires.
QString EntryValue(QString value)
{
    value.replace('\\', "\\\\").replace('\n', "\\n").replace('\t', "\\t").replace('\r', "\\r");
    if (value.startsWith(' '))
        value.replace(0, 1, "\\s");
    return value;
}

// A program path as the Exec key's single argument: quoted when it holds a reserved
// character, with quote, backquote, dollar and backslash escaped inside the quotes, and
// percent signs doubled so that none reads as a field code.
QString ExecArgument(const QString& path)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool quoted = std::any_of(path.begin(), path.end(), [](QChar c) { return reserved.contains(c); });
    QString argument;
    for (const QChar c : path) {
        if (quoted && QStringLiteral("\"`$\\").contains(c))
            argument += '\\';
        argument += c == '%' ? QStringLiteral("%%") : QString(c);
    }
    return quoted ? '"' + argument + '"' : argument;
}

// Writes a whole file through a temporary copy, so that a failure leaves the old one.
bool WriteFile(const QString& path, const QByteArray& content)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

QByteArray DirectoryEntry(const QString& group)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Directory\n"
                          "Name=%1\n"
                          "Icon=folder\n")
        .arg(EntryValue(group))
        .toUtf8();
}

QByteArray MenuFile(const QString& group)
{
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

QByteArray ItemEntry(const QString& programPath, const QString& title, const QString& iconPath,
                     const QString& group)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "Icon=%3\n"
                          "Terminal=false\n"
                          "Categories=%4;\n")
        .arg(EntryValue(title), EntryValue(ExecArgument(programPath)), EntryValue(iconPath), GroupCategory(group))
        .toUtf8();
}

QByteArray IconPicture()
{
    QFile picture(kIconPicture);
    return picture.open(QIODevice::ReadOnly) ? picture.readAll() : QByteArray();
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
    static const QRegularExpression form(QStringLiteral("^\\[(\\w+)\\((.*)\\)\\]$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(command);
    if (!match.hasMatch())
        return false;
    const QString verb = match.captured(1);
    const QStringList arguments = SplitCommandArguments(match.captured(2));
    if (arguments.contains(QString()))
        return false;
    if (verb == "CreateGroup" && arguments.size() == 1)
        return CreateGroup(arguments[0]);
    if (verb == "ShowGroup" && arguments.size() == 2)
        return ShowGroup(arguments[0]);
    if (verb == "AddItem" && arguments.size() == 2)
        return AddItem(arguments[0], arguments[1]);
    return false;
}

bool ProgramGroups::CreateGroup(const QString& name)
{
    if (!WriteFile(DirectoryEntryPath(name), DirectoryEntry(name)) || !WriteFile(MenuFilePath(name), MenuFile(name)))
        return false;
    currentGroup = name;
    return true;
}

bool ProgramGroups::ShowGroup(const QString& name)
{
    if (!QFileInfo::exists(DirectoryEntryPath(name)) || !QFileInfo::exists(MenuFilePath(name)))
        return false;
    currentGroup = name;
    return true;
}

bool ProgramGroups::AddItem(const QString& programPath, const QString& title)
{
    if (currentGroup.isEmpty())
        return false;
    const QString id = FileId(title);
    const QString iconPath = dataHome + "/icons/hicolor/64x64/apps/" + id + ".png";
    return WriteFile(iconPath, IconPicture())
        && WriteFile(dataHome + "/applications/" + id + ".desktop", ItemEntry(programPath, title, iconPath, currentGroup));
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
        if (i < arguments.size() && arguments[i] == '"') {
            for (++i;; ++i) {
                if (i >= arguments.size())
                    return {};
                if (arguments[i] == '"' && (i + 1 >= arguments.size() || arguments[i + 1] != '"'))
                    break;
                if (arguments[i] == '"')
                    ++i;
                part += arguments[i];
            }
            ++i;
            skipSpaces();
        } else {
            while (i < arguments.size() && arguments[i] != ',')
                part += arguments[i++];
            part = part.trimmed();
        }
        parts += part;
        if (i >= arguments.size())
            return parts;
        if (arguments[i] != ',')
            return {};
        ++i;
    }
}

QString QuoteCommandArgument(const QString& argument)
{
    static const QRegularExpression special(QStringLiteral("[,()\\[\\]\"]|^\\s|\\s$"));
    if (!argument.contains(special))
        return argument;
    return '"' + QString(argument).replace('"', "\"\"") + '"';
}
