// The program's texts, loaded by their resource numbers.
#pragma once

enum StringId {
    IDS_BAD_PASSWORD = 1,
    IDS_COMMAS_ILLEGAL = 2,
    IDS_FORWARDING_TOO_LONG = 3,
    IDS_PAGER_ILLEGAL_CHARS = 4,
    IDS_SETUP_STRING_TOO_LONG = 5,
    IDS_MODEM_IN_USE = 6,
    IDS_SETUP_COMPLETES = 7,
    IDS_SETUP_FAILS = 8,
    IDS_BAD_RINGS = 9,
    IDS_BAD_START_AFTER = 10,
    IDS_DETECTING_MODEM_ON = 11,
    IDS_SETUP_NO_MODEM = 12,
    IDS_BAD_PAGER_DELAY = 13,
    IDS_CANNOT_DETECT_MODEM = 105,
    IDS_NO_NEW_FAXES = 106,
    IDS_HEADER_DATE_TIME = 107,
    IDS_HEADER_FAX_NUMBER = 108,
    IDS_HEADER_STATUS = 109,
    IDS_HEADER_PAGES = 110,
    IDS_HEADER_DURATION = 111,
    IDS_STATUS_OK = 112,
    IDS_STATUS_ERROR = 113,
    IDS_LOG_NOT_REWRITTEN = 150,
    ID_RECEIVE = 32782,
    ID_VIEW = 32783,
    ID_DELETE = 32784,
    ID_PRINT = 32785,
    ID_SETUP = 32786,
    IDR_MAINFRAME_TITLE = 57344,
};

// The text of string `id`, or "" when the table has none.
const char* LoadResString(int id);
