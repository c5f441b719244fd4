// NEARMID.COM: sets the BIOS clock-tick count (the double word at
// 0040:006Ch) to 18 ticks, about 1 s, before midnight, when the BIOS sets it
// back to 0.  The timing tests run the player across that wrap.
        .code16
        .text
        .globl _start
_start:
        mov     $0x40, %ax
        mov     %ax, %es
        cli
        movw    $0x00B0 - 18, %es:0x6C
        movw    $0x0018, %es:0x6E
        sti
        mov     $0x4C00, %ax
        int     $0x21
