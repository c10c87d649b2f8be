// Preloaded into the program by a test of its end: sends the program SIGTERM
// from a library's initialiser, while the shared libraries start and before
// any code of the program's own runs but what runs before them. The
// processes the program starts later do not preload it again.

#include <csignal>
#include <cstdlib>

#include <unistd.h>

__attribute__((constructor)) static void SendSigtermWhileTheLibrariesStart() {
    unsetenv("LD_PRELOAD");
    kill(getpid(), SIGTERM);
}
