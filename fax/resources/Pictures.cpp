#include "Pictures.h"

#include <QtGlobal>

// The pictures are compiled into a static library, which keeps them only when referenced.
void LoadPictures()
{
    Q_INIT_RESOURCE(pictures);
}
