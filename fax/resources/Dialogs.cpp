/*
 * Declares each dialog's controls as constant tables and finds a template by its dialog id. Each
 * row gives a control's id, kind, text, position and size in dialog units, and input limit. The
 * templates table ties each control table to its dialog's id, caption, size and font, and
 * LoadDialogTemplate scans that table.
 */
#include "Dialogs.h"

namespace {

using enum ControlKind;

// Rows with IDC_STATIC are labels, lines and boxes that share one id. The edit limits match the
// checks' texts: 1 character for rings and start-after (1 to 9) and 3 for the three-digit
// password.
const DialogControl setupControls[] = {
    {IDC_STATIC, Label, "&Rings Before Answering:", 7, 6, 85, 10, 0},
    {IDC_RINGS, Edit, "", 98, 4, 32, 13, 1},
    {IDC_TOLL_SAVER, CheckBox, "Enable Toll Saver", 155, 5, 72, 11, 0},
    {IDC_REMOTE_RETRIEVAL, CheckBox, "&Enable Remote Voice Retrieval", 7, 22, 118, 10, 0},
    {IDC_STATIC, Label, "&Password:", 135, 22, 40, 8, 0},
    {IDC_PASSWORD, Edit, "", 180, 21, 44, 13, 3},
    {IDC_STATIC, HorizontalLine, "", 6, 39, 218, 1, 0},
    {IDC_VOICE_NOTIFY, CheckBox, "Enable Voice &Notification", 7, 47, 95, 10, 0},
    {IDC_PAGER_NUMBER_LABEL, Label, "Pager Num&ber:", 7, 66, 55, 8, 0},
    {IDC_PAGER_NUMBER, Edit, "", 66, 63, 83, 13, 15},
    {IDC_PAGER_DISPLAY_LABEL, Label, "Pager &Display:", 7, 81, 55, 8, 0},
    {IDC_PAGER_DISPLAY, Edit, "", 66, 78, 83, 13, 19},
    {IDC_START_AFTER_LABEL, Label, "Start Delivering After", 7, 96, 70, 8, 0},
    {IDC_START_AFTER, Edit, "", 81, 93, 29, 13, 1},
    {IDC_MESSAGES_LABEL, Label, "Messages", 115, 96, 36, 8, 0},
    {IDC_STATIC, GroupBox, "Setup String", 8, 111, 141, 25, 0},
    {IDC_SETUP_STRING, CentredText, "", 13, 124, 130, 8, 0},
    {IDOK, DefaultButton, "OK", 159, 45, 65, 14, 0},
    {IDCANCEL, Button, "Cancel", 159, 61, 65, 14, 0},
    {IDC_ADVANCED, Button, "&Advanced...", 159, 78, 65, 14, 0},
    {IDC_FAX_FORWARDING, Button, "&Fax Forwarding...", 159, 95, 65, 14, 0},
    {IDC_SETUP_STRING_LENGTH, Label, "", 5, 140, 21, 8, 0},
    {IDC_PORT, Label, "", 205, 140, 22, 8, 0},
};

// The delay edit takes 2 characters, enough for the 2 to 20 seconds that IDS_BAD_PAGER_DELAY asks
// for; the delimiter takes up to 5.
const DialogControl pagerControls[] = {
    {IDC_STATIC, Label, "Pager &Prefix:", 5, 10, 46, 8, 0},
    {IDC_PAGER_PREFIX, Edit, "", 55, 8, 25, 13, 1},
    {IDC_STATIC, Label, "Pager &Suffix:", 95, 10, 46, 8, 0},
    {IDC_PAGER_SUFFIX, Edit, "", 145, 8, 25, 13, 1},
    {IDC_STATIC, Label, "Pager &Delimiter:", 5, 30, 60, 8, 0},
    {IDC_PAGER_DELIMITER, Edit, "", 75, 27, 40, 13, 5},
    {IDC_STATIC, Label, "Pager Delay &Time:", 5, 49, 65, 8, 0},
    {IDC_PAGER_DELAY, Edit, "", 75, 46, 30, 13, 2},
    {IDC_STATIC, Label, "seconds", 110, 48, 30, 8, 0},
    {IDC_STATIC, GroupBox, "Setup String", 9, 68, 166, 28, 0},
    {IDC_PAGER_PREVIEW, CentredText, "", 35, 82, 112, 8, 0},
    {IDOK, DefaultButton, "OK", 35, 103, 50, 14, 0},
    {IDCANCEL, Button, "Cancel", 98, 103, 50, 14, 0},
};

// A single centred text, and a null caption in its template, so this dialog has no caption bar.
const DialogControl detectControls[] = {
    {IDC_DETECT_STATUS, CentredText, "Detecting COM Ports...", 9, 8, 102, 8, 0},
};

// Both fax-number edits take up to 19 characters.
const DialogControl faxForwardControls[] = {
    {IDC_STATIC, Label, "&Local Fax Number:", 7, 6, 77, 8, 0},
    {IDC_LOCAL_FAX_NUMBER, Edit, "", 89, 4, 75, 13, 19},
    {IDC_STATIC, HorizontalLine, "", 6, 23, 159, 1, 0},
    {IDC_ENABLE_FORWARDING, CheckBox, "&Enable Fax Forwarding", 7, 30, 85, 10, 0},
    {IDC_TARGET_FAX_NUMBER_LABEL, Label, "&Target Fax Number:", 7, 46, 77, 8, 0},
    {IDC_TARGET_FAX_NUMBER, Edit, "", 89, 43, 75, 13, 19},
    {IDOK, DefaultButton, "OK", 176, 7, 50, 14, 0},
    {IDCANCEL, Button, "Cancel", 176, 27, 50, 14, 0},
};

// The order matters for the fallback: the first row, the setup dialog, is what an unknown id gets.
const DialogTemplate templates[] = {
    {IDD_SETUP, "Set up Configuration", 232, 155, "System", 12, setupControls},
    {IDD_PAGER, "Advanced Pager Setup", 185, 120, "System", 12, pagerControls},
    {IDD_DETECT, nullptr, 123, 26, "System", 12, detectControls},
    {IDD_FAX_FORWARD, "Fax Forwarding Setup", 230, 64, "System", 12, faxForwardControls},
};

} // namespace

// Never fails: an id missing from the table, such as 105, gives the setup dialog's template.
const DialogTemplate& LoadDialogTemplate(int id)
{
    // A linear scan; with four dialogs a map would gain nothing.
    for (const DialogTemplate& dialog : templates)
        if (dialog.id == id)
            return dialog;
    return templates[0];
}
