#include "StringTable.h"

#include <map>

namespace {

const std::map<int, const char*>& table()
{
    static const std::map<int, const char*> strings = {
        {IDS_CANNOT_DETECT_MODEM, "Cannot detect modem"},
        {IDS_NO_NEW_FAXES, "No new faxes"},
        {IDS_HEADER_DATE_TIME, "Date & Time"},
        {IDS_HEADER_FAX_NUMBER, "Fax Number"},
        {IDS_HEADER_STATUS, "Status"},
        {IDS_HEADER_PAGES, "Pages"},
        {IDS_HEADER_DURATION, "Duration"},
        {IDS_STATUS_OK, "OK"},
        {IDS_STATUS_ERROR, "Error %d"},
        {ID_RECEIVE, "Download faxes from modem\nDownload"},
        {ID_VIEW, "View this fax\nView"},
        {ID_DELETE, "Delete this fax\nDelete"},
        {ID_PRINT, "Print this fax\nPrint"},
        {ID_SETUP, "Set up configuration\nSetup"},
        {IDR_MAINFRAME_TITLE, "Quenmar"},
    };
    return strings;
}

} // namespace

const char* LoadResString(int id)
{
    auto it = table().find(id);
    return it == table().end() ? "" : it->second;
}
