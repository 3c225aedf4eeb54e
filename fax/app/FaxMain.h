// Entry point of the fax program: the window, or a command-line mode.
#pragma once

int FaxMain(int argc, char** argv);
