// SCRDUMP.COM: writes the characters of the 80x25 colour text screen,
// one line of 80 a row with CR LF, into SCREEN.TXT.  The player writes its
// "^C" straight to the screen, where redirection cannot catch it.
        .code16
        .text
        .globl _start
_start:
        mov     $0x3C00, %ax
        xor     %cx, %cx
        mov     $name, %dx
        int     $0x21           // create SCREEN.TXT
        jc      3f
        mov     %ax, %bx
        push    %ds
        mov     $0xB800, %ax
        mov     %ax, %ds
        xor     %si, %si
        mov     $line, %di      // ES still is the program's segment
        mov     $25, %bp
1:      mov     $80, %cx
2:      lodsw
        stosb
        loop    2b
        mov     $0x0A0D, %ax
        stosw
        pop     %ds
        push    %ds
        push    %es
        pop     %ds
        mov     $0x4000, %ax
        mov     $82, %cx
        mov     $line, %dx
        int     $0x21           // one row
        pop     %ds
        push    %ds
        mov     $0xB800, %ax
        mov     %ax, %ds
        mov     $line, %di
        dec     %bp
        jnz     1b
        pop     %ds
        mov     $0x3E00, %ax
        int     $0x21
3:      mov     $0x4C00, %ax
        int     $0x21
name:   .asciz  "SCREEN.TXT"
line:   .fill   82
