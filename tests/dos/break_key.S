// BRKKEY.COM: stays resident and, 27 clock ticks (about 1.5 s) after it
// was started, does what a PC's BIOS does when the break key is pressed:
// empties the keyboard queue, queues the entry with both codes 0 and raises
// interrupt 1Bh.  DOSBox does not turn any key into the break key, so the
// tests press it this way.
        .code16
        .text
        .globl _start
_start:
        jmp     install

ticks:  .word   27
old08:  .word   0, 0

timer:  pushf
        lcall   *%cs:old08
        cmpw    $0, %cs:ticks
        je      1f
        decw    %cs:ticks
        jnz     1f
        push    %ax
        push    %cx
        push    %ds
        mov     $0x40, %ax
        mov     %ax, %ds
        mov     0x1C, %ax
        mov     %ax, 0x1A       // the queue is empty
        mov     $0x0500, %ax
        xor     %cx, %cx
        int     $0x16           // the entry with both codes 0
        int     $0x1B
        pop     %ds
        pop     %cx
        pop     %ax
1:      iret

install:
        mov     $0x3508, %ax
        int     $0x21
        mov     %bx, old08
        mov     %es, old08+2
        mov     $0x2508, %ax
        mov     $timer, %dx
        int     $0x21
        mov     $install+15, %dx
        shr     $4, %dx
        mov     $0x3100, %ax
        int     $0x21
