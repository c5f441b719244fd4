// NEARMID.COM: stays resident and makes the BIOS clock-tick count (the
// double word at 0040:006Ch) pass midnight about 1 s after it was started.
// A PC's BIOS sets the count back to 0 when it reaches 1,573,040 (1800B0h,
// a day of ticks); DOSBox's counts on, so the helper does it after DOSBox's
// timer interrupt, as the BIOS would, and sets the count 18 ticks short of
// it first.  The timing tests run the player across that wrap.
        .code16
        .text
        .globl _start
_start:
        jmp     install

old08:  .word   0, 0

timer:  pushf
        lcall   *%cs:old08
        push    %ds
        push    %ax
        mov     $0x40, %ax
        mov     %ax, %ds
        cmpw    $0x0018, 0x6E
        jb      1f
        ja      2f
        cmpw    $0x00B0, 0x6C
        jb      1f
2:      movw    $0, 0x6C
        movw    $0, 0x6E
        movb    $1, 0x70        // the BIOS's "midnight passed" flag
1:      pop     %ax
        pop     %ds
        iret

install:
        mov     $0x3508, %ax
        int     $0x21
        mov     %bx, old08
        mov     %es, old08+2
        mov     $0x40, %ax
        mov     %ax, %es
        cli
        movw    $0x00B0 - 18, %es:0x6C
        movw    $0x0018, %es:0x6E
        mov     $0x2508, %ax
        mov     $timer, %dx
        int     $0x21
        sti
        mov     $install+15, %dx
        shr     $4, %dx
        mov     $0x3100, %ax
        int     $0x21
