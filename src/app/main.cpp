// keytune - the Velkor TX20 keyboard configuration utility.
#include <malloc.h>

#include "CKeytuneApp.h"

int main(int argc, char** argv) {
    // Decoded pictures are large blocks that windows drop again (a sheet of
    // which only the buttons' pieces are kept). A fixed threshold keeps every
    // such block in its own mapping, returned to the system when freed;
    // glibc would otherwise raise the threshold after the first free and
    // keep later pictures in the heap, where freed memory stays resident.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    return app::CKeytuneApp().run(argc, argv);
}
