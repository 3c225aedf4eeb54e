// Entry point of the fax program: the window, or a command-line mode.
#include <cstdio>

int FaxMain(int, char**)
{
    std::puts("fax: not built yet");
    return 0;
}
