/*
 * Turns the image library's negative result codes into sentences for a user. Each known code gets
 * a fixed text, and codes that share a cause share one text. Any other code gets a general text
 * that carries its number. Every text goes through QCoreApplication::translate under the "pagora"
 * context, so a translation replaces it at run time.
 */
#include "ErrorText.h"

#include <QCoreApplication>

#include "lumetra.h"

QString ErrorText(int32_t code)
{
    switch (code) {
    case LIB_ERR_OPEN:
        return QCoreApplication::translate("pagora", "The file cannot be opened.");
    case LIB_ERR_UNKNOWN_TYPE:
        return QCoreApplication::translate("pagora", "The file is not a TIFF, PCX or DCX picture.");
    case LIB_ERR_UNSUPPORTED:
        return QCoreApplication::translate("pagora", "The file's kind of picture cannot be shown.");
    case LIB_ERR_PAGE:
        return QCoreApplication::translate("pagora", "The page is missing or damaged.");
    // These four codes all yield the same memory sentence, so a user sees one message however the
    // library ran short.
    case LIB_ERR_MEMORY:
    case LIB_ERR_NO_BLOCK:
    case LIB_ERR_CACHE:
    case LIB_ERR_NO_XMS:
        return QCoreApplication::translate("pagora", "There is not enough memory for the page.");
    case LIB_ERR_SPILL_OPEN:
    case LIB_ERR_SPILL_WRITE:
        return QCoreApplication::translate("pagora", "The temporary file cannot be written (is the disk full?).");
    case LIB_ERR_NO_SOLUTION:
        return QCoreApplication::translate("pagora", "The page cannot be shown at this size.");
    case LIB_ERR_SAVE_HEADER:
        return QCoreApplication::translate("pagora", "The file cannot be written.");
    case LIB_ERR_NO_PRINTER:
        return QCoreApplication::translate("pagora", "The printer cannot be reached.");
    case LIB_ERR_PRINT:
        return QCoreApplication::translate("pagora", "Printing failed.");
    case LIB_ERR_PRINT_CANCELLED:
        return QCoreApplication::translate("pagora", "Printing was cancelled.");
    case LIB_ERR_ARGUMENT:
        return QCoreApplication::translate("pagora", "The image library refused the request.");
    default:
        // A code with no case of its own keeps its number in the text, so an unexpected failure
        // can still be told apart from the others; -7 gives "The image library failed (code -7)."
        return QCoreApplication::translate("pagora", "The image library failed (code %1).").arg(code);
    }
}
