/* The layout of the DOS .COM programs (see startup.S).
 *
 *   code segment = PSP:  100h  start-up, code
 *   data segment:         10h  constant data, initialised data
 *                              zeroed data
 *                              stack (DOS_STACK_SIZE bytes)
 *                              heap, to the end of the program's memory
 *                              (at most FFF0h)
 *
 * The file holds the code, then the data image from the next paragraph on.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

DOS_STACK_SIZE = 3072;
/* The heap that the show needs at its peak: the two logo buffers and the
 * seven text lines at once, with a block header each. Only checked when
 * the program is the show (the build passes it with --defsym). */
PROVIDE(DOS_HEAP_NEEDED = 0);

SECTIONS
{
    . = 0x100;
    .text : {
        *(.startup)
        *(.text .text.*)
    }
    __code_end = .;
    __data_load = ALIGN(16);
    __data_paragraph = (__data_load - 0x10) / 16;

    .data 0x10 : AT(__data_load) {
        *(.rodata .rodata.*)
        *(.data .data.*)
        __constructors_start = .;
        *(.init_array .init_array.* .ctors .ctors.*)
        __constructors_end = .;
        . = ALIGN(2);
    }
    __data_end = .;
    .bss __data_end (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(2);
        __bss_end = .;
    }
    . = ALIGN(16);
    __stack_bottom = .;
    . = . + DOS_STACK_SIZE;
    __stack_top = .;
    __heap_start = .;
    __data_paragraphs_needed = __heap_start / 16;
    __heap_capacity = 0xFFF0 - __heap_start;

    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.gcc_except_table*)
        *(.iplt) *(.rel.*) *(.got) *(.got.plt) *(.igot.plt)
    }
}

ASSERT(__constructors_end == __constructors_start,
       "static constructors are not run by this start-up")
ASSERT(__code_end <= 0xFFFF, "the code does not fit its segment")
ASSERT(__heap_start < 0xFFF0, "the data and the stack do not fit their segment")
ASSERT(__heap_capacity >= DOS_HEAP_NEEDED, "the heap cannot hold what the show needs at its peak")
