// The status panel: the window class "zelstat32", a sunken panel that shows one line of text.
#pragma once

#include "WindowLayer.h"

// The class, for registering when the library loads.
WindowClass StatusWindowClass();
