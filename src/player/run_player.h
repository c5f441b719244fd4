// The main routine: open the script, then play it line by line, over and
// over, until a stop request.
#pragma once

[[noreturn]] void RunPlayer();
