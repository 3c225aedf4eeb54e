/*
 * Does nothing but give the process exit status 1.
 */
#include "ReceiveCommand.h"

int RunReceiveCommand()
{
    return 1;
}
