// The installer's texts: message caption, messages, the group and the item it creates.
#pragma once

// Window title of every box ShowSetupMessage opens.
inline constexpr char kCaption[] = "Quenmar Installation";
// Also heads the closing report. The tests compare this and the other message texts literally, so
// wording changes must be made there too.
inline constexpr char kInstalledMessage[] = "Quenmar is successfully installed.";
// Its file id names the item's desktop entry, which DeleteItem finds through it.
inline constexpr char kItemTitle[] = "Quenmar";
// %1 becomes the source path that could not be copied.
inline constexpr char kCopyFailedMessage[] = "Copy file %1 failed!";
// Its file id names the directory entry, the menu file and the items' category.
inline constexpr char kGroupName[] = "Ostavo";

inline constexpr char kCreateGroupFailed[] = "CreateGroup() failed!";
inline constexpr char kShowGroupFailed[] = "ShowGroup() failed";
inline constexpr char kAddItemFailed[] = "AddItem() failed!";
inline constexpr char kViewerEntryFailed[] = "The viewer's desktop entry could not be written.";
inline constexpr char kUnitsFailed[] = "The background check's systemd units could not be written.";

inline constexpr char kUninstalledMessage[] = "Quenmar is successfully uninstalled.";
inline constexpr char kUninstallIncompleteMessage[] = "Quenmar could not be uninstalled completely.";
inline constexpr char kRemoveFailedMessage[] = "Remove file %1 failed!";
inline constexpr char kDeleteItemFailed[] = "DeleteItem() failed!";
inline constexpr char kDeleteGroupFailed[] = "DeleteGroup() failed!";
inline constexpr char kViewerEntryNotRemoved[] = "The viewer's desktop entry could not be removed.";
inline constexpr char kUnitsNotRemoved[] = "The background check's systemd units could not be removed.";

// main prints this and exits with 2 for any arguments other than a single --uninstall.
inline constexpr char kUsage[] = "Usage: setup [--uninstall]\n"
                                 "Installs fax, pagora and liblumetra.so from setup's own folder into ~/Pelorin and\n"
                                 "puts them into the application menu; --uninstall removes them again.";
