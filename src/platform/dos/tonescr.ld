/* TONESCR.COM: one segment, loaded at offset 100h, the start-up code first.
   .bss follows the stored image and is not part of the file; the start-up
   code clears it from BssStart to BssEnd. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The command tail in the program segment prefix: its length at 80h, the
   text from 81h. */
ProgramCommandTail = 0x80;

SECTIONS
{
  . = 0x100;
  .text : { *(.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : {
    BssStart = .;
    *(.bss .bss.*) *(COMMON)
    BssEnd = .;
  }
  /DISCARD/ : { *(.comment) *(.note .note.*) }
  /* Code, data and stack share the 64 KB segment; leave the stack room. */
  ASSERT(BssEnd <= 0xE000, "TONESCR.COM does not fit its segment")
}
