# cmake -DINPUT=file -DOUTPUT=file -P crlf.cmake: a copy of a text with
# CR LF line ends (Notepad's and the player's), whatever ends it had.
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
