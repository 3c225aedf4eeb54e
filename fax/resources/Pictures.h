// The program's pictures (toolbar, list and application icon) under ":/pictures/".
#pragma once

// Makes the pictures available; the program's parts that show them call it first.
void LoadPictures();
