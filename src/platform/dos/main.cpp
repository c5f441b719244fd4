// The entry point of TONESCR.COM, called by _start in start.S.
#include "player/startup.h"

extern "C" int main() { StartProgram(); }
