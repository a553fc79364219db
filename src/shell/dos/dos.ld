/* The DOS program's layout: one 64 KB segment shared by code, data and stack
 * (cs = ds = es = ss = the program's PSP), origin 100h as in a .COM program,
 * behind an MZ header that makes it an .EXE and asks DOS for just the memory
 * the program uses: the image, its zeroed data and the stack. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Bytes of stack above the zeroed data: twice the deepest the tests reach
 * (a run-time stop's report from the settlement of a hand, about 5 KB; see
 * bench/dos/start_bench.py). The stack grows down into the zeroed data. */
STACK_SIZE = DEFINED(STACK_SIZE) ? STACK_SIZE : 0x3000;

SECTIONS
{
    /* The 32-byte MZ header: in the file, never in memory. */
    .header 0 : AT(0) {
        SHORT(0x5A4D)                       /* "MZ" */
        SHORT(__file_size % 512)            /* bytes in the last page */
        SHORT((__file_size + 511) / 512)    /* 512-byte pages */
        SHORT(0)                            /* relocations */
        SHORT(2)                            /* header paragraphs */
        SHORT(__extra_paragraphs)           /* minimum memory beyond the image */
        SHORT(__extra_paragraphs)           /* maximum: no more than that */
        SHORT(0xFFF0)                       /* ss: the PSP */
        SHORT(__stack_top)                  /* sp */
        SHORT(0)                            /* checksum */
        SHORT(_start)                       /* ip */
        SHORT(0xFFF0)                       /* cs: the PSP, 10h paragraphs below the image */
        SHORT(0x1C)                         /* relocation table */
        SHORT(0)                            /* overlay */
        LONG(0)                             /* padding to 32 bytes */
    }

    . = 0x100;
    __image_start = .;
    .text : AT(0x20) {
        KEEP(*(.text.start))
        *(.text .text.*)
        *(.iplt)
    }
    .rodata : { *(.rodata .rodata.*) }
    . = ALIGN(4);
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    . = ALIGN(4);
    .data : { *(.data .data.*) *(.got .got.plt .igot.plt) }
    /* The routines' names of the run-time stop's report, last in the image
     * so that filling them in moves no code. */
    .routines : { KEEP(*(.routines .routines.*)) }
    __image_end = .;

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    . = ALIGN(16);
    __stack_bottom = .;
    . += STACK_SIZE;
    __stack_top = .;

    __file_size = 0x20 + (__image_end - __image_start);
    __extra_paragraphs = (__stack_top - __image_end + 15) / 16;

    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) *(.gnu.*)
        *(.rel.*) *(.interp) *(.dynamic) *(.dynsym) *(.dynstr) *(.hash)
    }
}

/* One segment: the stack's top must stay within 64 KB of the PSP. */
ASSERT(__stack_top <= 0xFFFE, "TORVANE.EXE no longer fits one 64 KB segment with its stack")
