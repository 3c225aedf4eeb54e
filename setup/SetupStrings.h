// The installer's texts: message caption, messages, the group and the item it creates.
#pragma once

inline constexpr char kCaption[] = "Quenmar Installation";
inline constexpr char kInstalledMessage[] = "Quenmar is successfully installed.";
inline constexpr char kItemTitle[] = "Quenmar";
inline constexpr char kCopyFailedMessage[] = "Copy file %1 failed!";
inline constexpr char kGroupName[] = "Ostavo";

inline constexpr char kCreateGroupFailed[] = "CreateGroup() failed!";
inline constexpr char kShowGroupFailed[] = "ShowGroup() failed";
inline constexpr char kAddItemFailed[] = "AddItem() failed!";
inline constexpr char kViewerEntryFailed[] = "The viewer's desktop entry could not be written.";
