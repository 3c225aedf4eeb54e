#include "FaxDoc.h"

int CFaxDoc::DownloadFaxes(const std::function<void(const FaxRecord&)>&)
{
    return 0;
}
