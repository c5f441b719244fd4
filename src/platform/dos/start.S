// The start of TONESCR.COM and the entries of its interrupt handlers.
//
// DOS loads a .COM at offset 100h of one segment with CS = DS = ES = SS and
// jumps to its first byte, which the linker script makes _start.  The C++
// code is gcc's -m16 output: real-mode code with 32-bit operands and
// 32-bit return addresses, which needs a 386 and a stack pointer whose upper
// half is zero.
//
// So the first thing it does, in code that an 8086 runs (no 32-bit operand
// or address, no instruction newer than the 8086), is to make sure it runs
// on a 386 or later and under DOS 3.0 or later (the "fail" answer to a
// device error, see DeviceErrorEntry, exists from DOS 3.0).  Otherwise it
// writes one line and ends with status 254.
        .code16

        .section .start, "ax"
        .globl _start
_start:
        // Bits 12 to 15 of the flags: an 8086, 8088, 80186 or V20 keeps them
        // all set; a 286 in real mode keeps them all clear; a 386 lets a
        // program set bits 12 to 14 (the I/O privilege level and the nested
        // task flag).
        pushf
        popw    %bx                     // the flags as found
        movw    %bx, %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      .Lnot386
        movw    %bx, %ax
        orw     $0x7000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        pushw   %bx
        popf
        testw   $0x7000, %ax
        jz      .Lnot386
        // DOS version: the major number in AL; DOS 1 gives 0.
        movb    $0x30, %ah
        int     $0x21
        cmpb    $3, %al
        jb      .LoldDos
        jmp     .Lstart386
.Lnot386:
        movw    $.LneedsA386, %dx
        jmp     .Lrefuse
.LoldDos:
        movw    $.LneedsDos3, %dx
.Lrefuse:
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4CFE, %ax
        int     $0x21
        // DOS 1 has no function 4Ch and returns: end without a status.
        int     $0x20
.LneedsA386:
        .ascii  "TONESCR needs a 386 or later.\r\n$"
.LneedsDos3:
        .ascii  "TONESCR needs DOS 3.0 or later.\r\n$"

// From here on the 386 code of the compiler.
.Lstart386:
        cld
        movzwl  %sp, %esp
        // .bss is not stored in the file and DOS leaves whatever was in
        // memory there: clear it, so that every global starts at zero.
        movw    $BssStart, %di
        movw    $BssEnd, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   main
        // main never returns; should it, its low byte is the return code.
        movb    $0x4c, %ah
        int     $0x21

        .text

// Interrupt 1Bh, raised by the BIOS when the break key is pressed (the BIOS
// has already queued the key entry with both codes 0).  It may interrupt
// any code, DOS and the BIOS included, on any stack, so it touches nothing
// but the one byte that OnBreakKey would set, through CS.  The previous
// handler is not called.
        .globl  BreakKeyEntry
BreakKeyEntry:
        movb    $1, %cs:BreakPending
        iret

// Interrupt 24h, called by DOS when a device fails during one of its
// services.  Answers "fail" at once, so that the service returns with carry
// set, and leaves the device error code (the low byte of DI) for the file
// services to turn into 150 plus that code.  DOS expects AL to carry the
// answer and every other register kept but AH.
        .globl  DeviceErrorEntry
DeviceErrorEntry:
        movw    %di, %ax
        movb    %al, %cs:DeviceErrorCode
        movb    $1, %cs:DeviceErrorRaised
        movb    $3, %al
        iret

// Interrupt 23h, called by DOS when it sees the break signal during one of
// its services, with the registers of the program's call.  The program ends
// here: the C++ side never returns into DOS.
        .globl  SystemBreakEntry
SystemBreakEntry:
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
        movzwl  %sp, %esp
        calll   SystemBreakFromInterrupt
