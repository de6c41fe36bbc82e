/* The layout of the DOS .COM programs (see startup.S).
 *
 *   code segment = PSP:  100h  start-up, code
 *   data segment:         10h  constant data, initialised data
 *                              zeroed data
 *                              stack (DOS_STACK_SIZE bytes)
 *                              the advert's data block (assets/advert_data.h)
 *                              heap, from the next paragraph to the end of
 *                              the program's memory (at most FFF0h)
 *
 * The file holds the code, then the data image from the next paragraph on,
 * then the advert's data block. The block is last so that a writer can put
 * another one of a different size in its place without moving anything;
 * the start-up moves it from where it was loaded (__data_end) to its place
 * above the stack (__advert_block) and starts the heap after its end.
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
        *(EXCLUDE_FILE(*assets_default_advert_cpp.o) .rodata
          EXCLUDE_FILE(*assets_default_advert_cpp.o) .rodata.*)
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
    /* The compiler aligns a large object to 32 bytes: so is its place,
     * and nothing pads it in the file. */
    .advert ALIGN(__stack_top, 32) : AT(__data_load + (__data_end - 0x10)) {
        __advert_block = .;
        KEEP(*assets_default_advert_cpp.o(.rodata .rodata.*))
    }
    /* Where the block lies in the file, and its size in this file. */
    __advert_file_offset = __data_load - 0x100 + (__data_end - 0x10);
    __advert_template_size = SIZEOF(.advert);
    /* The heap of this file's block; another block moves its start. */
    __heap_start = ALIGN(__advert_block + SIZEOF(.advert), 16);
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
