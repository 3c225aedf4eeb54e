/*
 * Maps each string id to its constant text in one ordered map built on first use, and
 * LoadResString looks an id up there. Texts holding %d, %s, %u or %zu are printf formats the
 * callers fill. Texts holding a newline carry two parts, such as "Download faxes from modem" and
 * "Download" for ID_RECEIVE. IDS_SETUP_NO_MODEM and IDS_CANNOT_DETECT_MODEM share one text under
 * two ids.
 */
#include "StringTable.h"

#include <map>

namespace {

// A function-local static is built once, on the first call, and C++ makes that initialisation
// thread-safe; every call returns a reference to the same map, never a copy.
const std::map<int, const char*>& table()
{
    // Each id must appear once: if an id is repeated in the initializer list, std::map keeps only
    // one of its entries. Each format text must match what its callers pass, e.g.
    // IDS_PAGE_OVER_LIMIT takes an int, an int and a size_t for its %d, %d and %zu, and
    // IDS_NOT_READ_BACK has no specifier at all.
    static const std::map<int, const char*> strings = {
        {IDS_BAD_PASSWORD, "Password must be 3 numeric digits."},
        {IDS_COMMAS_ILLEGAL, "Commas are illegal."},
        {IDS_FORWARDING_TOO_LONG, "Total length of characters is over 31."},
        {IDS_PAGER_ILLEGAL_CHARS, "Pager number contains illegal characters."},
        {IDS_SETUP_STRING_TOO_LONG, "The length of setup string is over 31."},
        {IDS_MODEM_IN_USE, "Modem may be in use by other applications."},
        {IDS_SETUP_COMPLETES, "Modem setup completes."},
        {IDS_SETUP_FAILS, "Setup fails. Check the modem."},
        {IDS_BAD_RINGS, "Specify number of rings before answering [1-9]."},
        {IDS_BAD_START_AFTER, "Specify number of messages to start delivering [1-9]."},
        {IDS_DETECTING_MODEM_ON, "Detecting modem on COM%d..."},
        {IDS_SETUP_NO_MODEM, "Cannot detect modem"},
        {IDS_BAD_PAGER_DELAY, "Specify Pager Delay Time [2-20]."},
        {IDS_CANNOT_DETECT_MODEM, "Cannot detect modem"},
        {IDS_NO_NEW_FAXES, "No new faxes"},
        {IDS_HEADER_DATE_TIME, "Date & Time"},
        {IDS_HEADER_FAX_NUMBER, "Fax Number"},
        {IDS_HEADER_STATUS, "Status"},
        {IDS_HEADER_PAGES, "Pages"},
        {IDS_HEADER_DURATION, "Duration"},
        {IDS_STATUS_OK, "OK"},
        {IDS_STATUS_ERROR, "Error %d"},
        {IDS_LOG_NOT_REWRITTEN, "The fax could not be deleted: the fax log could not be rewritten (%s)."},
        {IDS_NO_PAGES, "This call has no pages to show."},
        {IDS_NO_VIEWER, "The viewer pagora could not be started: %s."},
        {IDS_NO_FAX_FILE, "The fax file %s cannot be opened: %s."},
        {IDS_STATUS_INCOMPLETE, "Incomplete"},
        {IDS_FAXES_STORED, "%d new fax(es) stored."},
        {IDS_DOWNLOAD_FAILED, "The download failed after %d fax(es); the faxes not stored are still in the modem."},
        {IDS_DOWNLOAD_INCOMPLETE, "Not every fax could be stored (%d stored); all faxes are still in the modem."},
        {IDS_MODEM_SILENT, "The modem did not say how many faxes it holds; the faxes are still in the modem."},
        {IDS_LOG_NOT_APPENDED, "The fax log %s cannot take the fax (%s); the fax stays in the modem."},
        {IDS_PAGE_TOO_LONG,
         "Page %d of fax %d has %u lines, more than a fax file can hold. The page was not stored; the fax "
         "stays in the modem."},
        {IDS_UNPRINTABLE_VALUE,
         "Only letters, digits, spaces and punctuation of plain ASCII can be stored in the modem: no control "
         "characters and no accented or other characters."},
        {IDS_NOT_READ_BACK,
         "The modem could not give this value back unchanged (a comma or part of the pager string's pattern in it, "
         "a space at its end, or too long). Please change it."},
        {IDS_LISTING_INCOMPLETE,
         "The modem's configuration could not be read completely. Fields it did not give show default values."},
        {IDS_CUT_BY_LISTING,
         "A space followed by a digit and \"=\" (or by \"&Z\", a digit and \"=\") cannot be stored in the modem: "
         "its listing would show it as the start of another stored string. Please change it."},
        {IDS_REPLACE_UNREAD,
         "The modem's configuration could not be read completely. OK replaces these of its stored settings with "
         "the values shown here, which are defaults where nothing was read:\n%s\nReplace them?"},
        {IDS_SETTINGS_UNREADABLE, "The settings file %s cannot be read (%s), so the ports named in it are not used."},
        {IDS_COUNT_UNKNOWN,
         "Could not ask the modem how many faxes it holds: it answered ERROR or no number. The faxes are still in "
         "the modem."},
        {IDS_COUNT_CHANGED,
         "The modem now holds %d fax(es), but %d were stored, so none was deleted from the modem: a fax that came "
         "in meanwhile or was not counted stays there. Receive again to fetch it; the faxes stored now are "
         "recognised and not stored twice."},
        {IDS_DELETE_REFUSED,
         "All %d faxes are stored; the modem refused to delete them, so they are still in the modem and will be "
         "recognised next time."},
        {IDS_FAX_NOT_WRITTEN, "The fax file %s could not be written (%s); the fax stays in the modem."},
        {IDS_PAGE_OVER_LIMIT,
         "Page %d of fax %d did not end within %zu bytes, the most a page may hold; the download stopped."},
        {IDS_DATA_FOLDER_NOT_WRITABLE, "The data folder %s cannot take new faxes (%s); nothing was downloaded."},
        {IDS_LOG_UNREADABLE, "The fax log %s cannot be read (%s); nothing was downloaded."},
        {IDS_ALREADY_STORED, "%d fax(es) had been stored by an earlier, interrupted download and were not stored again."},
        {ID_RECEIVE, "Download faxes from modem\nDownload"},
        {ID_VIEW, "View this fax\nView"},
        {ID_DELETE, "Delete this fax\nDelete"},
        {ID_PRINT, "Print this fax\nPrint"},
        {ID_SETUP, "Set up configuration\nSetup"},
        {IDR_MAINFRAME_TITLE, "Quenmar"},
    };
    // The texts are string literals and the map is static, so every pointer handed out stays valid
    // for the program's whole life.
    return strings;
}

} // namespace

// Never returns null: an unknown id gives an empty text, so a caller can show or format the result
// without checking it, though a format text that is missing then produces nothing.
const char* LoadResString(int id)
{
    // The two calls to table() return the same static map, so comparing the iterator with that
    // map's end() is valid.
    auto it = table().find(id);
    return it == table().end() ? "" : it->second;
}
