// The entry point of TONESCR.COM, called by _start in start.S.
#include "platform/core_calls.h"

extern "C" int main() { StartProgram(); }
