#include "FaxMain.h"

// FaxMain's result becomes the process exit status.
int main(int argc, char** argv)
{
    return FaxMain(argc, argv);
}
