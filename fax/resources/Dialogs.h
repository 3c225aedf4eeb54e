// Dialog templates: each dialog of the program as a table of its controls, positions and
// sizes in dialog units, the way a resource script declares them.
#pragma once

#include <span>

enum DialogId {
    IDD_SETUP = 101,
    IDD_PAGER = 102,
    IDD_DETECT = 103,
    IDD_FAX_FORWARD = 104,
};

enum ControlId {
    IDC_STATIC = -1,
    IDOK = 1,
    IDCANCEL = 2,
    IDC_TOLL_SAVER = 1000,
    IDC_RINGS = 1001,
    IDC_REMOTE_RETRIEVAL = 1002,
    IDC_PASSWORD = 1003,
    IDC_VOICE_NOTIFY = 1004,
    IDC_PAGER_NUMBER_LABEL = 1005,
    IDC_PAGER_NUMBER = 1006,
    IDC_PAGER_DISPLAY_LABEL = 1007,
    IDC_PAGER_DISPLAY = 1008,
    IDC_START_AFTER_LABEL = 1009,
    IDC_START_AFTER = 1010,
    IDC_MESSAGES_LABEL = 1011,
    IDC_SETUP_STRING = 1012,
    IDC_ADVANCED = 1013,
    IDC_SETUP_STRING_LENGTH = 1014,
    IDC_PORT = 1015,
    IDC_FAX_FORWARDING = 1016,
    IDC_LOCAL_FAX_NUMBER = 1017,
    IDC_ENABLE_FORWARDING = 1018,
    IDC_TARGET_FAX_NUMBER_LABEL = 1019,
    IDC_TARGET_FAX_NUMBER = 1020,
    IDC_PAGER_PREFIX = 1024,
    IDC_PAGER_SUFFIX = 1025,
    IDC_PAGER_DELIMITER = 1026,
    IDC_PAGER_DELAY = 1028,
    IDC_PAGER_PREVIEW = 1029,
    IDC_DETECT_STATUS = 1030,
};

enum class ControlKind { Label, CentredText, Edit, CheckBox, GroupBox, HorizontalLine, Button, DefaultButton };

struct DialogControl {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, width, height;
    int inputLimit; // characters an edit accepts; 0 for other controls
};

struct DialogTemplate {
    int id;
    const char* caption; // nullptr: no caption bar
    int width, height;
    const char* fontFamily;
    int fontPointSize;
    std::span<const DialogControl> controls;
};

// The template of dialog `id` (one of DialogId).
const DialogTemplate& LoadDialogTemplate(int id);
